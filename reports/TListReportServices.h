#pragma once
// The reports that list windows and record forms call up (TBrowserReportServices)
// over the working generator, the list-report window and the export window.
// The program installs them once at start-up.

#include "TBrowserReportServices.h"

class TListReportServices : public TBrowserReportServices {
public:
    std::unique_ptr<TGConfigurationContainer> createReportCCFFromGrid(const QString &reportTitle,
                                                                      QTableView *grid) override;
    void previewColumnarReport(TDataSet &dataSet, const QString &reportName, const TGConfigurationContainer *variables,
                               QTableView *grid, bool onlySelected, TGConfigurationContainer &definition) override;
    void showListExports(QWidget *owner, QTableView *grid, TDataSet &dataSet,
                         const QString &browserClassName) override;
    void showListReports(QWidget *owner, TGConfigurationContainer &settings, const QString &browserClassName,
                         TDataSet &dataSet, QTableView *grid, bool formReportsOnly,
                         const TGConfigurationContainer *variables) override;
    void getReportNames(const QString &browserClassName, QStringList &names, bool designedOnly) override;
    void previewReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                       QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables) override;
    void printReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet, QTableView *grid,
                     bool onlySelected, const TGConfigurationContainer *variables, bool showPrintDialog,
                     int printerIndex, int copies) override;
};

// Installs the services for the windows (TBrowserReportServices::instance());
// TBrowserReportServices::install(nullptr) takes them back.
void installBrowserReportServices();
