#pragma once
// Printing a prepared report: the printer chosen by index from the system's
// list (0 to 3) or the current one, the print dialog when asked, copies. The
// printer and its dialog come from the print module (ReportPrintModule.h).

#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QWidget;
class TPreparedReport;

namespace ReportPrinting {

struct Options {
    bool showPrintDialog = true;
    // 0 to 3: that entry of the system's printer list; any other value: the current printer.
    int printerIndex = -1;
    int copies = 1;
    QWidget *parent = nullptr;
};

// The printer an index names: the entry of the list for 0 to 3 (when the list
// has it), the current printer otherwise.
QString printerNameForIndex(int index, const QStringList &printers, const QString &current);

// Prints the pages from to to (from 0) on a printer that is set up (its
// resolution and name given): each page on its own paper size, or fitted on
// the printer's paper where the printer cannot change it within a job. Raises
// EReportExportError when the printer cannot be used.
void printPages(QPagedPaintDevice &printer, int resolution, const QString &printerName,
                const TPreparedReport &report, int from, int to);

// Prints; false when the user cancelled the print dialog. Raises
// EReportExportError when printing fails.
bool print(const TPreparedReport &report, const Options &options);

} // namespace ReportPrinting
