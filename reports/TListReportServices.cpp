/*
 * Hands each report request from list windows and record forms to the class that does the work.
 * Columnar previews and definitions built from a grid go to the generator, while choosing,
 * previewing and printing stored reports go to TUsrRepLs_Browser, which is given
 * TFastReportGenerator's class along with the caller's data set. The service object keeps no state
 * of its own, so one instance serves the whole program. installBrowserReportServices() must run
 * before callers reach these methods through TBrowserReportServices.
 */
#include "TListReportServices.h"

#include "TFastReportGenerator.h"
#include "TListExportForm.h"
#include "TUsrRepLs_Browser.h"

// A static call, so no generator object is made; the caller owns the definition it gets back.
std::unique_ptr<TGConfigurationContainer> TListReportServices::createReportCCFFromGrid(const QString &reportTitle,
                                                                                       QTableView *grid)
{
    return TAbstractReportGenerator::createReportCCFFromGrid(reportTitle, grid);
}

// The generator is a temporary that lives only for this call. The caller's definition is passed on
// by reference.
void TListReportServices::previewColumnarReport(TDataSet &dataSet, const QString &reportName,
                                                const TGConfigurationContainer *variables, QTableView *grid,
                                                bool onlySelected, TGConfigurationContainer &definition)
{
    // Columns the user may not read stay out of the report.
    TFastReportGenerator().previewColumnarReport(dataSet, reportName, definition, grid, onlySelected, true, variables,
                                                 QString(), false);
}

void TListReportServices::showListExports(QWidget *owner, QTableView *grid, TDataSet &dataSet,
                                          const QString &browserClassName)
{
    // The form lives on the stack and exec() blocks, so the borrowed data set and grid need to
    // stay valid only until this call returns.
    TListExportForm form(owner, browserClassName, dataSet, grid);
    form.exec();
}

void TListReportServices::showListReports(QWidget *owner, TGConfigurationContainer &settings,
                                          const QString &browserClassName, TDataSet &dataSet, QTableView *grid,
                                          bool formReportsOnly, const TGConfigurationContainer *variables)
{
    // In form-reports mode the window gets no grid, even when the caller passed one.
    TUsrRepLs_Browser form(owner, settings, browserClassName, dataSet, formReportsOnly ? nullptr : grid,
                           TFastReportGenerator::generatorClass(), formReportsOnly, variables);
    form.exec();
}

void TListReportServices::getReportNames(const QString &browserClassName, QStringList &names, bool designedOnly)
{
    TUsrRepLs_Browser::getReportNames(browserClassName, names, designedOnly);
}

// Unlike showListReports(), this passes the grid on as it is, together with onlySelected.
void TListReportServices::previewReport(const QString &browserClassName, const QString &reportName,
                                        TDataSet &dataSet, QTableView *grid, bool onlySelected,
                                        const TGConfigurationContainer *variables)
{
    TUsrRepLs_Browser::previewReport(browserClassName, reportName, dataSet, grid, onlySelected,
                                     TFastReportGenerator::generatorClass(), variables);
}

void TListReportServices::printReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                                      QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables,
                                      bool showPrintDialog, int printerIndex, int copies)
{
    TUsrRepLs_Browser::printReport(browserClassName, reportName, dataSet, grid, onlySelected,
                                   TFastReportGenerator::generatorClass(), variables, showPrintDialog, printerIndex,
                                   copies);
}

void installBrowserReportServices()
{
    // Static because install() is given its address: the object must outlive this function. A
    // second call installs the same object again.
    static TListReportServices services;
    TBrowserReportServices::install(&services);
}
