#pragma once
// The report generator: given a data set, a report name, the report's body (a
// configuration container) and the report variables, it designs, prints or
// previews a designed report (a template under "ReportContents_FR3") or a
// columnar report (a columnar definition). This abstract generator fixes the
// six operations; its own versions do nothing. Callers that work through the
// report manager create a generator through a class reference
// (TReportGeneratorClass), so an application that binds no generator gets this one.

#include "TGConfigurationContainer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QTableView;
class TBandReport;
class TDataSet;

// Called after every save in the designer, once the body holds the saved template.
using TSavedCallback = std::function<void()>;

class TAbstractReportGenerator {
public:
    virtual ~TAbstractReportGenerator() = default;

    // True when the template was saved at least once.
    virtual bool designReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                              QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables,
                              bool canSave, TSavedCallback saved);
    // Printer index 0 to 3: that entry of the system's printer list; any other value: the current printer.
    virtual void printReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                             QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables,
                             bool showPrintDialog, int printerIndex, int copies);
    virtual void previewReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                               QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables);
    // True when the definition was confirmed.
    virtual bool designColumnarReport(TDataSet &dataSet, const QString &reportName,
                                      TGConfigurationContainer &definition, QTableView *grid, bool onlySelected,
                                      bool fieldRights, const TGConfigurationContainer *variables, bool canSave,
                                      TSavedCallback saved);
    // Grouping fields: plain field names joined by ",", empty for none.
    virtual void printColumnarReport(TDataSet &dataSet, const QString &reportName,
                                     TGConfigurationContainer &definition, QTableView *grid, bool onlySelected,
                                     bool fieldRights, const TGConfigurationContainer *variables,
                                     const QString &groupingFields, bool printOnlySums, bool showPrintDialog,
                                     int printerIndex, int copies);
    virtual void previewColumnarReport(TDataSet &dataSet, const QString &reportName,
                                       TGConfigurationContainer &definition, QTableView *grid, bool onlySelected,
                                       bool fieldRights, const TGConfigurationContainer *variables,
                                       const QString &groupingFields, bool printOnlySums);

    // A new columnar definition with one field column per column of the grid
    // (its width in pixels) and the title; none without a grid.
    static TGConfigurationContainer::Ptr createReportCCFFromGrid(const QString &reportTitle, QTableView *grid);

    // The report variables of a designed report: the heading " APP General" with
    // the data module's values, the heading " APP" with the caller's, then
    // "S_ReportName" and "I_DatabaseType" (typed by prefix: B_, I_, F_, S_).
    // Binary values are pictures the template shows by name (the firm's logo);
    // they answer through pictures.
    static void setReportVariables(TBandReport &report, const TGConfigurationContainer *general,
                                   const TGConfigurationContainer *variables, const QString &reportName,
                                   int databaseType, QHash<QString, QByteArray> *pictures = nullptr);
    // A text as a string literal of report expressions.
    static QString stringLiteral(const QString &text);
};

// A class reference: how a report creates its generator.
using TReportGeneratorClass = std::function<std::unique_ptr<TAbstractReportGenerator>()>;
TReportGeneratorClass abstractReportGeneratorClass();
