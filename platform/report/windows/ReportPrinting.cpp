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

QString printerNameForIndex(int index, const QStringList &printers, const QString &current)
{
    if (index >= 0 && index <= 3 && index < printers.size())
        return printers.at(index);
    return current;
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
    const auto layoutOf = [](const TPreparedPage &page) {
        return QPageLayout(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter),
                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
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
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportExportError(QCoreApplication::translate("ReportPrinting", "Tiskárnu \"%1\" nelze použít.")
                                     .arg(printer.printerName()));
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            printer.setPageLayout(layoutOf(report.pages[size_t(i)]));
            printer.newPage();
        }
        TReportRenderer::paintPage(painter, report, i, printer.resolution() / ReportUnits::kDpi);
    }
    painter.end();
    return true;
}

} // namespace ReportPrinting
