#pragma once
// A prepared report written as a PDF file: every page at its paper size, text
// as text. The file is written whole or not at all (a failure or a Storno
// leaves an existing file as it was). The pages are counted on a progress,
// which lets the windows handle their events as the pages go.

#include "TGException.h"

#include <QString>

class TAbstractProgress;
class TPreparedReport;

KVORIX_EXCEPTION(EReportExportError, TGException)

namespace ReportPdfExport {

// Raises EReportExportError when the file cannot be written or the report has
// no page. False when the progress's Storno stopped it (nothing written).
bool exportToFile(const TPreparedReport &report, const QString &fileName, TAbstractProgress *progress = nullptr);

} // namespace ReportPdfExport
