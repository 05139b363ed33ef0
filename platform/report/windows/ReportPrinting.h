#pragma once
// Printing a prepared report: the printer chosen by index from the system's
// list (0 to 3) or the current one, the print dialog when asked, copies.

#include <QString>
#include <QStringList>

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

// Prints; false when the user cancelled the print dialog. Raises
// EReportExportError when printing fails.
bool print(const TPreparedReport &report, const Options &options);

} // namespace ReportPrinting
