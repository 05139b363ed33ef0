#pragma once
// The PDF export of a prepared report as the windows run it: a progress
// window counts the pages, the other windows wait behind it and stay painted,
// and its Storno stops the export leaving an existing file as it was.

#include <QString>

class TPreparedReport;

namespace ReportPdfExport {

// False when the user's Storno stopped it; raises EReportExportError as
// exportToFile does.
bool exportShowingProgress(const TPreparedReport &report, const QString &fileName);

} // namespace ReportPdfExport
