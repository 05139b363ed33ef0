/*
 * Builds the modal preview dialog: a tool bar over a page view, with the page label between the
 * navigation buttons. The buttons call the form's slots, which pass page and zoom changes to the
 * view; the view's signal brings page changes made by scrolling back to the label. Printing and
 * export work on the same shared report and show failures as messages, while mayWrite asks before
 * a file is overwritten.
 */
#include "TReportPreviewForm.h"

#include "GMessags.h"
#include "ReportPdfExport.h"
#include "ReportPdfExportWindow.h"
#include "ReportPrinting.h"
#include "ReportUnits.h"
#include "TPreparedReport.h"
#include "TReportPageView.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace ReportExportQuestions {

// exportPdf relies on this as the one overwrite question, since the file dialog's own is switched
// off.
bool mayWrite(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return true;
    return QuestMsg(QCoreApplication::translate("TReportPreviewForm",
                                                "Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?")
                        .arg(fileName),
                    false);
}

} // namespace ReportExportQuestions

// The report must not be null: its name is read at once, from the member, as the parameter has
// been moved from.
TReportPreviewForm::TReportPreviewForm(std::shared_ptr<const TPreparedReport> report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report))
{
    setWindowTitle(tr("Náhled sestavy: %1").arg(m_report->name));
    setObjectName(QStringLiteral("TReportPreviewForm"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    m_view = new TReportPageView(this);
    m_view->setObjectName(QStringLiteral("PreviewWidget"));
    layout->addWidget(m_view, 1);
    // The label does not exist yet; that does no harm, because the view has no pages, and so emits
    // nothing, until setReport at the end of the constructor.
    connect(m_view, &TReportPageView::currentPageChanged, this, &TReportPreviewForm::updatePageLabel);

    const auto add = [&](const QString &text, const QString &name, auto slot, QKeySequence key = {}) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    add(tr("Tisk"), QStringLiteral("A_Print"), &TReportPreviewForm::printReport, QKeySequence::Print);
    add(tr("Export do PDF"), QStringLiteral("A_ExportPDF"), &TReportPreviewForm::exportPdf);
    bar->addSeparator();
    add(tr("|<"), QStringLiteral("A_First"), &TReportPreviewForm::firstPage, Qt::CTRL | Qt::Key_Home);
    // As shortcuts these keys reach the form before the view, so they turn whole pages instead of
    // scrolling by a viewport height.
    add(tr("<"), QStringLiteral("A_Prior"), &TReportPreviewForm::previousPage, Qt::Key_PageUp);
    m_pageLabel = new QLabel(bar);
    bar->addWidget(m_pageLabel);
    add(tr(">"), QStringLiteral("A_Next"), &TReportPreviewForm::nextPage, Qt::Key_PageDown);
    add(tr(">|"), QStringLiteral("A_Last"), &TReportPreviewForm::lastPage, Qt::CTRL | Qt::Key_End);
    bar->addSeparator();
    add(tr("Zvětšit"), QStringLiteral("A_ZoomIn"), &TReportPreviewForm::zoomIn, QKeySequence::ZoomIn);
    add(tr("Zmenšit"), QStringLiteral("A_ZoomOut"), &TReportPreviewForm::zoomOut, QKeySequence::ZoomOut);
    add(tr("Na šířku"), QStringLiteral("A_FitWidth"), &TReportPreviewForm::fitWidth);
    add(tr("Celá stránka"), QStringLiteral("A_FitPage"), &TReportPreviewForm::fitPage);
    bar->addSeparator();
    // Escape closes through accept here, ahead of the dialog's own reject; showReport ignores the
    // result.
    add(tr("Zavřít"), QStringLiteral("A_Close"), &QDialog::accept, Qt::Key_Escape);

    chooseExportFile = [this](const QString &suggested) {
        QFileDialog dialog(this, tr("Export sestavy do PDF"), suggested, tr("Soubory PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true); // asked below, as every export asks
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    m_view->setReport(m_report);
    // setReport itself reports no change for the first page, so the label is filled by hand.
    updatePageLabel();
}

TReportPreviewForm::~TReportPreviewForm() = default;

void TReportPreviewForm::showReport(std::shared_ptr<const TPreparedReport> report, QWidget *parent)
{
    // Lives on the stack; exec returns when the form is closed, and the form's hold on the report
    // ends with it.
    TReportPreviewForm form(std::move(report), parent);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

int TReportPreviewForm::currentPage() const { return m_view->currentPage(); }
int TReportPreviewForm::pageCount() const { return m_view->pageCount(); }
void TReportPreviewForm::setCurrentPage(int page) { m_view->setCurrentPage(page); updatePageLabel(); }
double TReportPreviewForm::zoomFactor() const { return m_view->zoomFactor(); }
void TReportPreviewForm::setZoomFactor(double factor) { m_view->setZoomFactor(factor); }
void TReportPreviewForm::firstPage() { setCurrentPage(1); }
void TReportPreviewForm::previousPage() { setCurrentPage(qMax(1, currentPage() - 1)); }
// Without pages this asks for page 0, which the view ignores.
void TReportPreviewForm::nextPage() { setCurrentPage(qMin(pageCount(), currentPage() + 1)); }
void TReportPreviewForm::lastPage() { setCurrentPage(pageCount()); }
void TReportPreviewForm::zoomIn() { m_view->zoomIn(); }
void TReportPreviewForm::zoomOut() { m_view->zoomOut(); }
void TReportPreviewForm::fitWidth() { m_view->fitToWidth(); }
void TReportPreviewForm::fitPage() { m_view->fitInView(); }


void TReportPreviewForm::updatePageLabel()
{
    // Both numbers are read from the view, so the signal's argument is not needed; a report
    // without pages shows 0 / 0.
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(currentPage()).arg(pageCount()));
}

void TReportPreviewForm::printReport()
{
    try {
        ReportPrinting::Options options;
        options.parent = this;
        // The other options keep their defaults: dialog shown, current printer, one copy. A
        // cancelled dialog returns false, which needs no message.
        ReportPrinting::print(*m_report, options);
    } catch (const TGException &e) {
        FailureMsg(e);
    }
}

void TReportPreviewForm::exportPdf()
{
    const QString file = chooseExportFile(m_report->name + QStringLiteral(".pdf"));
    if (file.isEmpty() || !ReportExportQuestions::mayWrite(file))
        return;
    try {
        // The report stays whole if the window goes meanwhile.
        const std::shared_ptr<const TPreparedReport> report = m_report;
        ReportPdfExport::exportShowingProgress(*report, file);
    } catch (const TGException &e) {
        FailureMsg(e);
    }
}
