/*
 * Shows a progress object captioned with the report's name and page count, then runs
 * exportToFile() on it and returns its result.
 */
#include "ReportPdfExportWindow.h"

#include "ReportPdfExport.h"
#include "TPreparedReport.h"
#include "TProgressObject.h"

#include <QCoreApplication>

namespace ReportPdfExport {

bool exportShowingProgress(const TPreparedReport &report, const QString &fileName)
{
    auto progress = TProgressObject::CreateProgressBar(
        QCoreApplication::translate("ReportPdfExport", "Export do PDF"), true, true);
    progress->SetDetailLabelCaption(QCoreApplication::translate("ReportPdfExport", "Sestava %1: %2 stran")
                                        .arg(report.name)
                                        .arg(report.pageCount()));
    progress->Show();
    // The export gets a bare pointer; progress keeps ownership and closes the scope after it.
    return exportToFile(report, fileName, progress.get());
}

} // namespace ReportPdfExport
