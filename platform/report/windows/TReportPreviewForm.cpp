#include "TReportPreviewForm.h"

#include "GMessags.h"
#include "ReportPdfExport.h"
#include "ReportPrinting.h"
#include "ReportUnits.h"
#include "TPreparedReport.h"
#include "TReportRenderer.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace ReportExportQuestions {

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

TReportPreviewForm::TReportPreviewForm(std::shared_ptr<const TPreparedReport> report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    setWindowTitle(tr("Náhled sestavy: %1").arg(m_report->name));
    setObjectName(QStringLiteral("TReportPreviewForm"));
    m_printer->setFullPage(true);
    m_printer->setOutputFormat(QPrinter::PdfFormat); // the preview paints; nothing reaches a printer
    if (!m_report->pages.empty()) {
        const TPreparedPage &page = m_report->pages.front();
        m_printer->setPageLayout(QPageLayout(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter),
                                             QPageLayout::Portrait, QMarginsF()));
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("PreviewWidget"));
    layout->addWidget(m_view, 1);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &TReportPreviewForm::paintPages);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &TReportPreviewForm::updatePageLabel);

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
    add(tr("Zavřít"), QStringLiteral("A_Close"), &QDialog::accept, Qt::Key_Escape);

    chooseExportFile = [this](const QString &suggested) {
        QFileDialog dialog(this, tr("Export sestavy do PDF"), suggested, tr("Soubory PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true); // asked below, as every export asks
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    m_view->updatePreview();
    m_view->fitToWidth();
    updatePageLabel();
}

TReportPreviewForm::~TReportPreviewForm() = default;

void TReportPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Once the window has its size: the width fitted then, and the view at the
    // page's top left (centred on the page it showed the blank middle of it).
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_view->fitToWidth();
            if (auto *view = m_view->findChild<QGraphicsView *>()) {
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
                view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
            }
            updatePageLabel();
        },
        Qt::QueuedConnection);
}

void TReportPreviewForm::showReport(std::shared_ptr<const TPreparedReport> report, QWidget *parent)
{
    TReportPreviewForm form(std::move(report), parent);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

void TReportPreviewForm::paintPages(QPrinter *printer)
{
    QPainter painter(printer);
    const double scale = printer->resolution() / ReportUnits::kDpi;
    for (int i = 0; i < m_report->pageCount(); ++i) {
        if (i > 0) {
            const TPreparedPage &page = m_report->pages[size_t(i)];
            printer->setPageLayout(QPageLayout(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter),
                                               QPageLayout::Portrait, QMarginsF()));
            printer->newPage();
        }
        TReportRenderer::paintPage(painter, *m_report, i, scale);
    }
}

int TReportPreviewForm::currentPage() const { return m_view->currentPage(); }
int TReportPreviewForm::pageCount() const { return m_view->pageCount(); }
void TReportPreviewForm::setCurrentPage(int page) { m_view->setCurrentPage(page); updatePageLabel(); }
double TReportPreviewForm::zoomFactor() const { return m_view->zoomFactor(); }
void TReportPreviewForm::setZoomFactor(double factor) { m_view->setZoomFactor(factor); }
void TReportPreviewForm::firstPage() { setCurrentPage(1); }
void TReportPreviewForm::previousPage() { setCurrentPage(qMax(1, currentPage() - 1)); }
void TReportPreviewForm::nextPage() { setCurrentPage(qMin(pageCount(), currentPage() + 1)); }
void TReportPreviewForm::lastPage() { setCurrentPage(pageCount()); }
void TReportPreviewForm::zoomIn() { m_view->zoomIn(); }
void TReportPreviewForm::zoomOut() { m_view->zoomOut(); }
void TReportPreviewForm::fitWidth() { m_view->fitToWidth(); }
void TReportPreviewForm::fitPage() { m_view->fitInView(); }

void TReportPreviewForm::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(currentPage()).arg(pageCount()));
}

void TReportPreviewForm::printReport()
{
    try {
        ReportPrinting::Options options;
        options.parent = this;
        ReportPrinting::print(*m_report, options);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
}

void TReportPreviewForm::exportPdf()
{
    const QString file = chooseExportFile(m_report->name + QStringLiteral(".pdf"));
    if (file.isEmpty() || !ReportExportQuestions::mayWrite(file))
        return;
    try {
        ReportPdfExport::exportToFile(*m_report, file);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
}
