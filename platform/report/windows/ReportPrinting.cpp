#include "ReportPrinting.h"

#include "ReportPdfExport.h"
#include "ReportUnits.h"
#include "TPreparedReport.h"
#include "TReportRenderer.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ReportPrinting {

namespace {

QPageLayout layoutOf(const TPreparedPage &page)
{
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

void printPages(QPrinter &printer, const TPreparedReport &report, int from, int to)
{
    printer.setPageLayout(layoutOf(report.pages.at(size_t(from))));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportExportError(QCoreApplication::translate("ReportPrinting", "Tiskárnu \"%1\" nelze použít.")
                                     .arg(printer.printerName()));
    for (int i = from; i <= to; ++i) {
        const TPreparedPage &page = report.pages[size_t(i)];
        if (i > from) {
            // Set before the new page starts; a printer that keeps its paper
            // within a job refuses, and the page is fitted on that paper.
            printer.setPageLayout(layoutOf(page));
            printer.newPage();
        }
        const QSizeF sheet = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        if (qAbs(sheet.width() - page.widthMm) < 0.5 && qAbs(sheet.height() - page.heightMm) < 0.5)
            TReportRenderer::paintPage(painter, report, i, printer.resolution() / ReportUnits::kDpi);
        else
            TReportRenderer::paintPageOnSheet(painter, report, i,
                                              printer.pageLayout().fullRectPixels(printer.resolution()).size(),
                                              printer.resolution());
    }
    painter.end();
}

bool print(const TPreparedReport &report, const Options &options)
{
    if (report.pages.empty())
        return true;
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerNameForIndex(options.printerIndex, QPrinterInfo::availablePrinterNames(),
                                             QPrinterInfo::defaultPrinterName());
    if (!name.isEmpty())
        printer.setPrinterName(name);
    printer.setFullPage(true);
    printer.setCopyCount(qMax(1, options.copies));
    printer.setCollateCopies(true);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDocName(report.name);
    printer.setPageLayout(layoutOf(report.pages.front()));
    if (options.showPrintDialog) {
        QPrintDialog dialog(&printer, options.parent);
        dialog.setMinMax(1, report.pageCount());
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    int from = 0, to = report.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() - 1, to);
    }
    printPages(printer, report, from, to);
    return true;
}

} // namespace ReportPrinting
