#pragma once
// A prepared report written as a PDF file: every page at its paper size, text
// as text. The file is written whole or not at all (a failure leaves an
// existing file as it was).

#include "TGException.h"

#include <QString>

class TPreparedReport;

KVORIX_EXCEPTION(EReportExportError, TGException)

namespace ReportPdfExport {

// Raises EReportExportError when the file cannot be written or the report has no page.
void exportToFile(const TPreparedReport &report, const QString &fileName);

} // namespace ReportPdfExport
