#pragma once
// The columnar report builder: it lays out a band report from a columnar
// definition every time the report is printed or previewed: the report title
// with the record count, page header and footer with the page number and the
// print time, the column titles, one group level from the grouping fields,
// a data row per record with row numbers, and the sums in the group footers
// and at the end. The report is never stored.
//
// The layout is a pure function of the definition, the fields of the data set
// and the record count (TColumnarReportLayout), so it is checked as numbers;
// TTab_FastReport_Generator adds the data set, the walker of the rows and
// printing or previewing through the report engine.

#include "TBandReport.h"
#include "TDbTypes.h"
#include "TGException.h"

#include "TColumnarDefinition.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTableView;
class QWidget;
class TDataSet;
class TGConfigurationContainer;
class TPreparedReport;
class TReportRowWalker;

// A field of the reported data set as the layout needs it.
struct TColumnarField {
    QString name;
    QString displayLabel;
    QString displayFormat;
    QString origin;
    TFieldType type = TFieldType::String;
    // A column of a field the user may not read is left out of the report.
    bool readable = true;
};

// The lines of one band while it is laid out: each line the cells of one row, left to right.
class TBandPrintablesList {
public:
    std::vector<TReportObject *> &AddLine();
    int Count() const { return int(m_lines.size()); }
    // Line n, counting from 1; raises when the band has fewer lines.
    std::vector<TReportObject *> &GetLineList(int n);

private:
    std::vector<std::vector<TReportObject *>> m_lines;
};

// How a band's lines are laid out.
struct TBandLayoutOptions {
    bool centred = false;
    bool verticalRules = false;
    double verticalThickness = 1;
    bool upperRule = false;
    bool lowerRule = false;
    double upperThickness = 1;
    double lowerThickness = 1;
};

class TColumnarReportLayout {
public:
    TColumnarReportLayout(const TGConfigurationContainer &definition, const QString &reportName,
                          const std::vector<TColumnarField> &fields, const QString &groupingFields,
                          bool printOnlySums, int recordCount);
    // Raises TGException with the messages of the builder and of the container.
    std::unique_ptr<TBandReport> build();

    // The fields of the data set, each readable as the session's user may read it.
    static std::vector<TColumnarField> fieldsOf(const TDataSet &dataSet);
    // The expressions of a field by its type, as the builder writes them.
    static QString groupExpression(const TColumnarField &field);
    static QString dataCellText(const TColumnarField *field, const QString &name);
    static QString sumCellText(const TColumnarField *field, const QString &name);
    // A text between apostrophes in an expression; a name between double quotes.
    static QString quoted(const QString &text);
    static QString fieldReference(const QString &name);

private:
    TReportBand &newBand(TBandKind kind, const QString &name);
    void setBandHeight(TReportBand &band, double height);
    TReportMemo &newCell(TReportBand &band, const QString &name);
    void applyFont(TReportMemo &memo, const QString &prefix, const struct ColumnarFontDefaults &d) const;
    void layoutLines(TReportBand &band, TBandPrintablesList &lines, const TBandLayoutOptions &options);
    // One cell a column of the definition, a line break starting the next
    // line, after the record's index cell when the records are numbered. The
    // callbacks make and dress the cells; each then gets the column's width
    // (the index's width for the index cell) and, last, its text's height.
    void fillColumnLines(TBandPrintablesList &lines, const std::function<TReportMemo &()> &indexCell,
                         const std::function<TReportMemo &(const QString &name, const TGConfigurationContainer &item,
                                                           ColumnarDefinition::ItemType type)> &columnCell);
    // The vertical rules between the columns, drawn on a band of one line.
    TBandLayoutOptions ruledOptions(const TBandPrintablesList &lines) const;
    TReportMemo &recordCountCell(TReportBand &band, int code);
    TReportMemo &pageNumberCell(TReportBand &band, int code);
    TReportMemo &timeCell(TReportBand &band, int code);
    void buildTitle();
    void buildPageFurniture(bool header);
    void buildColumnHeaderBand();
    void buildGroup();
    void buildDetail();
    void buildSummary();
    // The sums row; the label names the sums in the first free cell wide enough.
    void fillSumsRow(TReportBand &band, TBandPrintablesList &lines, const QString &label = {});
    bool anySum() const;
    const TColumnarField *findField(const QString &name) const;
    // Whether the column of the field may be printed (a field the data set lacks is the engine's error).
    bool mayRead(const QString &name) const;
    const TColumnarField *findFieldOrOrigin(const QString &name) const;
    static void setAlignment(TReportMemo &memo, int code, bool reportTitle = false);

    const TGConfigurationContainer &m_def;
    QString m_reportName;
    std::vector<TColumnarField> m_fields;
    QStringList m_grouping;
    bool m_printOnlySums;
    int m_recordCount;
    std::unique_ptr<TBandReport> m_report;
    TReportPage *m_page = nullptr;
    TReportBand *m_title = nullptr;
    TReportBand *m_groupHeader = nullptr;
    TReportBand *m_summary = nullptr;
    int m_cells = 0;
};

class TTab_FastReport_Generator {
public:
    // Builds the report at once. The variables container is not used.
    TTab_FastReport_Generator(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &definition,
                              QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables,
                              const QString &groupingFields, bool printOnlySums);
    ~TTab_FastReport_Generator();

    const TBandReport &report() const { return *m_report; }
    // Prepares the report: the engine walks the rows of the walker, with the
    // progress window of a long report (none for benchmarks).
    std::shared_ptr<TPreparedReport> prepare(bool showProgress = true);
    // Prints; nothing when the print dialog was cancelled.
    void print(bool showPrintDialog, int printerIndex, int copies, QWidget *parent = nullptr);
    void preview(QWidget *parent = nullptr);

private:
    TDataSet &m_dataSet;
    std::unique_ptr<TReportRowWalker> m_walker;
    std::unique_ptr<TBandReport> m_report;
};
