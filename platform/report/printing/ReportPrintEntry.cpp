// The print module's entries (ReportPrintJob.h).
#include "ReportPrintJob.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

using namespace ReportPrintJob;

#define KVORIX_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

KVORIX_MODULE_ENTRY void kvorixPrinters(QStringList *names, QString *defaultName) noexcept
{
    // An exception leaving a noexcept function would end the program, so it stops here and both
    // results come back empty, not half filled.
    try {
        *names = QPrinterInfo::availablePrinterNames();
        *defaultName = QPrinterInfo::defaultPrinterName();
    } catch (...) {
        names->clear();
        defaultName->clear();
    }
}

KVORIX_MODULE_ENTRY int kvorixPrintReport(const Job *job, PagePainter *painter) noexcept
{
    try {
        QPrinter printer(QPrinter::HighResolution);
        if (!job->printerName.isEmpty())
            printer.setPrinterName(job->printerName);
        // Positions then count from the paper's corner and not from inside the margins.
        printer.setFullPage(true);
        printer.setCopyCount(qMax(1, job->copies));
        printer.setCollateCopies(true);
        printer.setPrintRange(QPrinter::AllPages);
        printer.setDocName(job->docName);
        printer.setPageLayout(job->firstPageLayout);
        if (job->showPrintDialog) {
            QPrintDialog dialog(&printer, job->parent);
            dialog.setMinMax(1, job->pageCount);
            if (dialog.exec() != QDialog::Accepted)
                return Cancelled;
        }
        int from = 0, to = job->pageCount - 1;
        // The dialog counts pages from 1, the painter from 0. With 10 pages and a choice of 3 to
        // 20, from becomes 2 and to is cut from 19 to 9.
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            from = qBound(0, printer.fromPage() - 1, to);
            to = qBound(from, printer.toPage() - 1, to);
        }
        return painter->paint(printer, printer.resolution(), printer.printerName(), from, to) ? Done : Failed;
    } catch (...) {
        return Failed;
    }
}

KVORIX_MODULE_ENTRY int kvorixChoosePrinter(QWidget *parent, QString *printerName) noexcept
{
    try {
        // Looked up before the dialog opens, so that a computer without printers gets NoPrinter
        // and not an empty choice.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            return NoPrinter;
        QPrinter printer;
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        // On Cancelled the caller's printerName stays as it was; it is written after the user
        // accepts.
        if (dialog.exec() != QDialog::Accepted)
            return Cancelled;
        *printerName = printer.printerName();
        return Done;
    } catch (...) {
        return Failed;
    }
}
