/*
 * Prints a prepared report on a chosen printer. print() picks the printer's name, fills in a job
 * and gives it to the print module together with a function that calls printPages(). That one sets
 * each page's own size and paints it, either directly or fitted to the paper it got.
 */
#include "ReportPrinting.h"

#include "ReportPdfExport.h"
#include "ReportPrintModule.h"
#include "ReportUnits.h"
#include "TPreparedReport.h"
#include "TReportRenderer.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPagedPaintDevice>

namespace ReportPrinting {

namespace {

QPageLayout layoutOf(const TPreparedPage &page)
{
    // Portrait even for a landscape page: its width and height, such as 297 x 210, are already
    // swapped, and Landscape would swap them back.
    return QPageLayout(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

QString printerNameForIndex(int index, const QStringList &printers, const QString &current)
{
    if (index >= 0 && index <= 3 && index < printers.size())
        return printers.at(index);
    return current;
}

// from and to count from 0, both are printed, and both must be pages of the report.
void printPages(QPagedPaintDevice &printer, int resolution, const QString &printerName,
                const TPreparedReport &report, int from, int to)
{
    // The first layout has to be set before begin(), which starts the first page.
    printer.setPageLayout(layoutOf(report.pages.at(size_t(from))));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportExportError(
            QCoreApplication::translate("ReportPrinting", "Tiskárnu \"%1\" nelze použít.").arg(printerName));
    for (int i = from; i <= to; ++i) {
        const TPreparedPage &page = report.pages[size_t(i)];
        if (i > from) {
            // Set before the new page starts; a printer that keeps its paper
            // within a job refuses, and the page is fitted on that paper.
            printer.setPageLayout(layoutOf(page));
            printer.newPage();
        }
        const QSizeF sheet = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        // Half a millimetre absorbs rounding: A4 in whole points, 595 x 842, is 209.9 x 297.04 mm.
        if (qAbs(sheet.width() - page.widthMm) < 0.5 && qAbs(sheet.height() - page.heightMm) < 0.5)
            TReportRenderer::paintPage(painter, report, i, resolution / ReportUnits::kDpi);
        else
            TReportRenderer::paintPageOnSheet(painter, report, i,
                                              printer.pageLayout().fullRectPixels(resolution).size(), resolution);
    }
    painter.end();
}

bool print(const TPreparedReport &report, const Options &options)
{
    // Nothing to print counts as success; front() below needs a page.
    if (report.pages.empty())
        return true;
    QStringList printers;
    QString current;
    ReportPrintModule::printers(printers, current);
    ReportPrintJob::Job job;
    job.printerName = printerNameForIndex(options.printerIndex, printers, current);
    job.copies = options.copies;
    job.docName = report.name;
    job.firstPageLayout = layoutOf(report.pages.front());
    job.showPrintDialog = options.showPrintDialog;
    job.pageCount = report.pageCount();
    job.parent = options.parent;
    return ReportPrintModule::print(job, [&report](QPagedPaintDevice &printer, int resolution,
                                                   const QString &printerName, int from, int to) {
        printPages(printer, resolution, printerName, report, from, to);
    });
}

} // namespace ReportPrinting
