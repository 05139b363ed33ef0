#pragma once
// A band report: pages, each with bands laid out from top to bottom, each band
// with its objects; the report's variables (named expressions, grouped under
// category entries), the queries it runs itself and its script. This is the
// template a user designs and the XML file stores (ReportTemplateXml); the
// engine (TReportEngine) turns it and its data into prepared pages.

#include "TDateTime.h"
#include "TReportObjects.h"

#include <QString>
#include <memory>
#include <vector>

enum class TBandKind {
    ReportTitle,   // once, at the start of the report
    PageHeader,    // at the top of every page
    ColumnHeader,  // at the top of every page column
    GroupHeader,   // when the value of its condition changes
    MasterData,    // once for every row of its data set
    GroupFooter,   // after the rows of a group (pairs with the group headers, innermost first)
    ReportSummary, // once, at the end of the report
    PageFooter,    // at the bottom of every page
};

class TReportBand {
public:
    TReportBand() = default;
    TReportBand(const TReportBand &other);
    TReportBand &operator=(const TReportBand &) = delete;

    static QString kindName(TBandKind kind);
    // False for a name that is no band kind.
    static bool kindOfName(const QString &name, TBandKind &kind);

    TBandKind kind = TBandKind::MasterData;
    QString name;
    double top = 0;    // where the designer shows it on the page
    double height = 50;
    // The band grows to show its stretching objects whole.
    bool stretched = false;
    bool visible = true;
    // Group header: the expression whose change starts a new group, and the
    // name of the group footer that closes the group (empty: the footers that
    // follow the data band close the groups, innermost first).
    QString condition;
    QString footer;
    // Master data: the data set whose rows it prints ("MainDataSet").
    QString dataSet;
    // Master data: every row starts a new page; group header: every group
    // after the first starts one.
    bool startNewPage = false;
    QString onBeforePrint;
    std::vector<std::unique_ptr<TReportObject>> objects;

    TReportObject *findObject(const QString &name) const;
    template <class T>
    T &add(std::unique_ptr<T> object)
    {
        T &ref = *object;
        objects.push_back(std::move(object));
        return ref;
    }
};

class TReportPage {
public:
    TReportPage() = default;
    TReportPage(const TReportPage &other);
    TReportPage &operator=(const TReportPage &) = delete;

    QString name = QStringLiteral("Page1");
    int paperSize = 9;                           // the printing system's paper code (9 A4)
    double paperWidth = 210, paperHeight = 297;  // millimetres, portrait
    bool portrait = true;
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10; // millimetres
    int columns = 1;
    std::vector<std::unique_ptr<TReportBand>> bands;

    // Sets the paper from its code; an unknown code leaves the paper as it is.
    void setPaperSize(int code);
    // Width and height of the sheet as it lies (orientation applied), millimetres.
    double sheetWidthMm() const { return portrait ? paperWidth : paperHeight; }
    double sheetHeightMm() const { return portrait ? paperHeight : paperWidth; }
    // The area inside the margins, in report units.
    double printableWidth() const;
    double printableHeight() const;
    double columnWidth() const { return printableWidth() / qMax(1, columns); }

    TReportBand &addBand(TBandKind kind, const QString &name);
    TReportBand *findBand(const QString &name) const;
    // The bands in the order of their top, as the designer shows them.
    std::vector<TReportBand *> bandsInOrder() const;
};

// A variable: a name and an expression. An entry with an empty name stands for
// nothing; a category heading is an entry whose value is empty and whose name
// starts with a blank (" APP").
struct TReportVariable {
    QString name;
    QString value;
    bool operator==(const TReportVariable &) const = default;
};

// A query the template runs itself, under a name that data bands and
// expressions use like "MainDataSet".
struct TReportQuery {
    QString name;
    QString sql;
    bool operator==(const TReportQuery &) const = default;
};

class TBandReport {
public:
    TBandReport();
    TBandReport(const TBandReport &other);
    TBandReport &operator=(const TBandReport &) = delete;

    // A new report: one A4 page, no bands, the empty script.
    static QString emptyScript();

    QString name;
    QString scriptText;
    QString scriptLanguage = QStringLiteral("PascalScript");
    TDateTime createDate = 0;
    TDateTime lastChangeDate = 0;
    std::vector<TReportVariable> variables;
    std::vector<TReportQuery> queries;
    std::vector<std::unique_ptr<TReportPage>> pages;

    // Adds the variable at the end, or replaces the value of the one of that
    // name (compared without regard to case), which keeps its place.
    void setVariable(const QString &name, const QString &value);
    const TReportVariable *findVariable(const QString &name) const;
    void clearVariables() { variables.clear(); }

    TReportPage &addPage();
    // The object of that name on any page and band (compared without regard to case).
    TReportObject *findObject(const QString &name) const;
    TReportBand *findBand(const QString &name) const;
    // A name "<prefix><n>" that no band or object has yet, n from 1.
    QString uniqueName(const QString &prefix) const;
    // Whether the script does anything (not only "begin end.").
    bool hasScript() const;
};
