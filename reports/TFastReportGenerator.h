#pragma once
// The working report generator: designed reports are band templates (XML)
// kept in the report body under "ReportContents_FR3", prepared by the report
// engine with the rows of "MainDataSet" and the report variables, shown in the
// preview, printed or written to PDF; columnar reports go to the columnar
// editor and builder. While a report runs, windows repaint but take no input
// (no action can start inside another), and template queries run on the
// session's read-only connection.

#include "ReportPrinting.h"
#include "TAbstractReportGenerator.h"

#include <functional>
#include <memory>

class TPreparedReport;
struct TColumnarPaperFit;
class TReportDesignerForm;
class TTabReport_Editor_Form;

class TFastReportGenerator : public TAbstractReportGenerator {
public:
    TFastReportGenerator();

    bool designReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body, QTableView *grid,
                      bool onlySelected, const TGConfigurationContainer *variables, bool canSave,
                      TSavedCallback saved) override;
    void printReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body, QTableView *grid,
                     bool onlySelected, const TGConfigurationContainer *variables, bool showPrintDialog,
                     int printerIndex, int copies) override;
    void previewReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                       QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables) override;
    bool designColumnarReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &definition,
                              QTableView *grid, bool onlySelected, bool fieldRights,
                              const TGConfigurationContainer *variables, bool canSave, TSavedCallback saved) override;
    void printColumnarReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &definition,
                             QTableView *grid, bool onlySelected, bool fieldRights,
                             const TGConfigurationContainer *variables, const QString &groupingFields,
                             bool printOnlySums, bool showPrintDialog, int printerIndex, int copies) override;
    void previewColumnarReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &definition,
                               QTableView *grid, bool onlySelected, bool fieldRights,
                               const TGConfigurationContainer *variables, const QString &groupingFields,
                               bool printOnlySums) override;

    // Prepares the designed report and writes it as PDF, without a dialog. A
    // report that fails to prepare raises and writes nothing; an existing file
    // is replaced only when the user agrees (false otherwise).
    bool exportReportToPDF(const QString &fileName, TDataSet &dataSet, const QString &reportName,
                           TGConfigurationContainer &body, QTableView *grid, bool onlySelected,
                           const TGConfigurationContainer *variables);
    // The columnar report written as PDF, as the designed one above.
    bool exportColumnarReportToPDF(const QString &fileName, TDataSet &dataSet, const QString &reportName,
                                   TGConfigurationContainer &definition, QTableView *grid, bool onlySelected,
                                   const TGConfigurationContainer *variables);
    // The designed report prepared with its translation for the current language.
    std::shared_ptr<TPreparedReport> prepareReport(TDataSet &dataSet, const QString &reportName,
                                                   TGConfigurationContainer &body, QTableView *grid,
                                                   bool onlySelected, const TGConfigurationContainer *variables);
    // A template prepared with the rows and variables (the designer's preview).
    std::shared_ptr<TPreparedReport> prepareTemplate(const TBandReport &report, TDataSet &dataSet, QTableView *grid,
                                                     bool onlySelected);

    // The class reference of this generator.
    static TReportGeneratorClass generatorClass();

    // What to do with columns wider than the paper.
    enum class TColumnsTooWide { Landscape, Narrow, AsIs, Cancel };

    // Where the windows open (replaced by tests that run without a user).
    struct Windows {
        std::function<void(std::shared_ptr<TPreparedReport>)> preview;
        std::function<bool(const TPreparedReport &, const ReportPrinting::Options &)> print;
        std::function<int(TReportDesignerForm &)> designer;
        std::function<int(TTabReport_Editor_Form &)> columnarEditor;
        // Asked before a columnar report whose columns do not fit the paper is prepared.
        std::function<TColumnsTooWide(const TColumnarPaperFit &)> columnsTooWide;
        // Writes the PDF file showing its progress; false when the user stopped it.
        std::function<bool(const TPreparedReport &, const QString &fileName)> exportPdf;
    };
    static Windows &windows();

private:
    // The definition a columnar report is built from: the given one, or, when
    // its columns are wider than the paper, a copy on landscape paper or with
    // narrower columns, as the user chooses; none when the user cancels.
    static TGConfigurationContainer *fittedDefinition(TGConfigurationContainer &definition,
                                                      std::unique_ptr<TGConfigurationContainer> &copy);
    std::unique_ptr<TBandReport> loadTemplate(const TGConfigurationContainer &body, const QString &reportName,
                                              bool translated) const;
    void addVariables(TBandReport &report, const TGConfigurationContainer *variables, const QString &reportName,
                      TDataSet &dataSet, QHash<QString, QByteArray> &pictures) const;
};
