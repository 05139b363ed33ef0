#pragma once
// What the program and its print module (modules/libkvorix_print.so, opened by
// windows/ReportPrintModule.cpp) hand each other. The module holds all that
// needs Qt Print Support (the printer list, QPrinter, the print dialog), so
// that Qt Print Support and the print system's libraries are loaded at the
// first print, not at the program's start. Only types here: the module calls
// back into the program through the abstract painter, never by symbol.

#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QWidget;

namespace ReportPrintJob {

struct Job {
    QString printerName; // empty: the printer QPrinter chooses
    int copies = 1;
    QString docName;
    QPageLayout firstPageLayout;
    bool showPrintDialog = true;
    int pageCount = 0;
    QWidget *parent = nullptr;
};

// Paints the pages from to to (from 0) on the printer, set up and chosen;
// false when it failed (the painter keeps why).
class PagePainter {
public:
    virtual bool paint(QPagedPaintDevice &printer, int resolution, const QString &printerName, int from,
                       int to) noexcept = 0;

protected:
    ~PagePainter() = default;
};

// The results of the module's entries.
enum Result : int { Failed = -1, Cancelled = 0, Done = 1, NoPrinter = 2 };

// The module's entries:
//   void kvorixPrinters(QStringList *names, QString *defaultName) noexcept
//   int kvorixPrintReport(const Job *job, PagePainter *painter) noexcept
//       Done, Cancelled (the dialog), Failed (the painter failed)
//   int kvorixChoosePrinter(QWidget *parent, QString *printerName) noexcept
//       Done, Cancelled, NoPrinter (none installed); PrintToFile not offered
using PrintersEntry = void(QStringList *, QString *) noexcept;
using PrintReportEntry = int(const Job *, PagePainter *) noexcept;
using ChoosePrinterEntry = int(QWidget *, QString *) noexcept;

} // namespace ReportPrintJob
