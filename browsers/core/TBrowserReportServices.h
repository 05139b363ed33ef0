#pragma once
// What list windows and record forms ask of the reports subsystem: the list's
// saved reports (names, preview, print), the automatic report built from the
// grid's columns, the list-report window "Tiskové sestavy" and the export
// window "Seznam sestav pro export". The reports library implements it over
// its generator and installs it when the program starts; until then instance()
// is null and the windows leave their report and export actions disabled.
//
// The grid is the list's grid (any QTableView over the data set; none from a
// record form). Only-selected walks the grid's selected rows, or without a
// grid the current row alone. Errors are raised as the system's exceptions.

#include <QString>
#include <QStringList>
#include <memory>

class QTableView;
class QWidget;
class TDataSet;
class TGConfigurationContainer;

class TBrowserReportServices {
public:
    virtual ~TBrowserReportServices() = default;

    // The installed services, or nullptr.
    static TBrowserReportServices *instance() { return installed(); }
    // Installs services (not owned); nullptr uninstalls them.
    static void install(TBrowserReportServices *services) { installed() = services; }

    // A new columnar report definition with one column per visible grid column
    // (its field and width, in the grid's order) and the report title; nullptr
    // without a grid.
    virtual std::unique_ptr<TGConfigurationContainer> createReportCCFFromGrid(const QString &reportTitle,
                                                                              QTableView *grid) = 0;
    // Previews a columnar report built from a definition over the data set.
    virtual void previewColumnarReport(TDataSet &dataSet, const QString &reportName,
                                       const TGConfigurationContainer *variables, QTableView *grid,
                                       bool onlySelected, TGConfigurationContainer &definition) = 0;

    // The export window "Seznam sestav pro export" of a list, shown modally.
    virtual void showListExports(QWidget *owner, QTableView *grid, TDataSet &dataSet,
                                 const QString &browserClassName) = 0;
    // The list-report window "Tiskové sestavy", shown modally: settings is the
    // list's "Reports" sub-container; formReportsOnly (a record form, no grid)
    // lists designed reports only and prints the current record.
    virtual void showListReports(QWidget *owner, TGConfigurationContainer &settings,
                                 const QString &browserClassName, TDataSet &dataSet, QTableView *grid,
                                 bool formReportsOnly, const TGConfigurationContainer *variables) = 0;

    // Appends the names of the list's saved reports the user may see (designed
    // ones only when asked).
    virtual void getReportNames(const QString &browserClassName, QStringList &names, bool designedOnly) = 0;
    // Load the saved report and preview or print it over the data set; an
    // unknown report type raises "Nelze rozeznat typ sestavy !".
    virtual void previewReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                               QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables) = 0;
    virtual void printReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                             QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables,
                             bool showPrintDialog, int printerIndex, int copies) = 0;

private:
    static TBrowserReportServices *&installed()
    {
        static TBrowserReportServices *services = nullptr;
        return services;
    }
};
