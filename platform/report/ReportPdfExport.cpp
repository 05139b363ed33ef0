/*
 * Paints the pages of a prepared report one after another onto a PDF writer that sits on a save
 * file, and puts that file in place as the last step. Control runs page by page through one
 * painter, with the progress asked after each page whether to go on. Leaving before the commit, by
 * an exception or a Storno, discards what was written.
 */
#include "ReportPdfExport.h"

#include "ReportUnits.h"
#include "TPacedProgress.h"
#include "TPreparedReport.h"
#include "TReportRenderer.h"
#include "WholeSaveFile.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ReportPdfExport {

namespace {

QString trPdfExport(const char *text)
{
    return QCoreApplication::translate("ReportPdfExport", text);
}

// The width and height are passed as they stand with Portrait, because Landscape would swap them:
// a page of 297 x 210 mm stays wide. Zero margins give the painter the whole sheet.
QPageLayout layoutOf(const TPreparedPage &page)
{
    return QPageLayout(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

bool exportToFile(const TPreparedReport &report, const QString &fileName, TAbstractProgress *progress)
{
    if (report.pages.empty())
        throw EReportExportError(trPdfExport("Sestava nemá žádnou stránku k exportu."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportExportError(trPdfExport("Soubor \"%1\" nelze zapsat: %2").arg(fileName, file.errorString()));
    {
        // The inner block ends the writer's life before commitWhole(), so nothing still writes to
        // the file when it is committed.
        QPdfWriter writer(&file);
        constexpr int kResolution = 600;
        writer.setResolution(kResolution);
        writer.setTitle(report.name);
        writer.setCreator(QStringLiteral("Kvorix"));
        writer.setPageLayout(layoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportExportError(trPdfExport("Soubor \"%1\" nelze zapsat.").arg(fileName));
        TPacedProgress pages(progress, report.pageCount());
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                // A layout applies to the page started after it, so it is set before newPage();
                // the first page got its layout before painter.begin().
                writer.setPageLayout(layoutOf(report.pages[size_t(i)]));
                writer.newPage();
            }
            TReportRenderer::paintPage(painter, report, i, kResolution / ReportUnits::kDpi);
            // A Storno drops the save file: an existing file stays as it was.
            if (!pages.advanceTo(i + 1)) {
                painter.end();
                return false;
            }
        }
        painter.end();
        // A stop reported here, after the last page, still prevents the commit.
        if (!pages.finish())
            return false;
    }
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw EReportExportError(trPdfExport("Soubor \"%1\" nelze zapsat: %2").arg(fileName, failure));
    return true;
}

} // namespace ReportPdfExport
