#pragma once
// A favourite report: a report of the report manager kept by one user under a
// name of its own in a named favourite list (a row of SYS_RMFR), with the
// filter condition, ordering, grouping, print-only-sums choice, number of
// copies and note that were current when it was added. It prints over a query
// of its own, built from the category's statement, so printing it leaves the
// category's current choices alone. The filter is kept as its condition, so a
// favourite prints the same rows after the named filter was changed.
//
// A kept condition is user SQL like any other: each time the favourite runs it
// is read as the database reads it, its values put in and checked as it will
// run, and an own SQL condition in it counts only while the user or the
// filter's owner may still define own conditions.
//
// Every value reaches the table as a bound parameter; names are compared as
// they are stored (trimmed, exactly).

#include "RowAsRead.h"
#include "TGConfigurationContainer.h"

#include <QString>
#include <memory>

class TDataSet;
class TReport;

// The choices of the category a favourite keeps.
struct TFavouriteChoice {
    QString filterName, filter;
    QString orderName, order;
    QString groupingName, grouping;
    // Whether the filter holds an own SQL condition, and whose filter it is.
    bool filterHoldsOwnCondition = false;
    QString filterOwner;
};

class TFavouriteReport {
public:
    static constexpr int kNameLength = 40;

    TFavouriteReport(const QString &name, const QString &listName, TReport *report, const TFavouriteChoice &choice,
                     bool printOnlySums, int numberOfCopies);
    ~TFavouriteReport();
    TFavouriteReport(const TFavouriteReport &) = delete;
    TFavouriteReport &operator=(const TFavouriteReport &) = delete;

    // A favourite from the current SYS_RMFR row, of the report the caller found.
    static std::unique_ptr<TFavouriteReport> LoadFromDataSetRecord(TReport *report, TDataSet &dataSet);
    static bool existsInDatabase(int managerNumber, const QString &listName, const QString &name);

    // Refused with rowNotLocatedMessage() when another user changed or
    // deleted the favourite since it was read (or made it since this one was
    // made here).
    void storeToDatabase();
    // "<name>  -  [2x  ][Fl: <filter> / ][Sk: <grouping> / ][Řz: <order> / ]Sest:<report>]".
    QString getDisplayCaption() const;
    // CATEGORY_NAME, FILTER_NAME, FILTER, ORDERING_NAME and ORDERING of the favourite.
    void setReportVariables(TGConfigurationContainer &variables) const;
    // Builds the favourite's query (reopened only when its statement changed).
    void prepareQuery(const TGConfigurationContainer &variables);
    void preview(const TGConfigurationContainer &variables);
    void print(const TGConfigurationContainer &variables, bool showPrintDialog, int printerIndex, int copies);

    // The user's operations; true when something changed.
    bool rename();
    bool editProperties();
    bool deleteFromDatabase();

    const QString &favouriteReportName() const { return m_name; }
    const QString &listName() const { return m_listName; }
    TReport *report() const { return m_report; }
    int managerNumber() const;
    TGConfigurationContainer &settings() { return m_settings; }
    // The prepared query, none before the first preparation.
    TDataSet *query() const { return m_query.get(); }

    QString filterName() const { return text(QStringLiteral("FilterName")); }
    QString filter() const { return text(QStringLiteral("Filter")); }
    // As told when the favourite was added; one kept by an older version,
    // which does not tell, is taken to hold an own condition when it has a
    // filter at all.
    bool filterHoldsOwnCondition() const;
    QString filterOwner() const { return text(QStringLiteral("FilterOwner")); }
    QString orderName() const { return text(QStringLiteral("OrderName")); }
    QString order() const { return text(QStringLiteral("Order")); }
    QString groupingName() const { return text(QStringLiteral("GroupingName")); }
    QString grouping() const { return text(QStringLiteral("Grouping")); }
    bool printOnlySums() const;
    void setPrintOnlySums(bool on);
    int numberOfCopies() const;
    // At least one copy: "Chybně zadaný počet kopií!" for less.
    void setNumberOfCopies(int copies);
    QString description() const { return text(QStringLiteral("Description")); }
    void setDescription(const QString &text);

private:
    QString text(const QString &key) const;
    void setText(const QString &key, const QString &value);
    QString groupingFields() const;

    QString m_name;
    QString m_listName;
    TReport *m_report;
    TGConfigurationContainer m_settings;
    // The row as the manager read it (nothing for a favourite not stored yet).
    TRowAsRead m_asRead;
    std::unique_ptr<TDataSet> m_query;
};
