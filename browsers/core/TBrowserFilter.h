#pragma once
// The named filters of one list: filter containers kept in a filter table
// (SYS_FLT for list windows, the report manager's own table for its
// categories), one row per filter, owned by the user who made it and visible
// to everybody when published. The object tells which filters the user may
// see, remembers the current one in the list's "\FilterSettings", turns a
// filter into an SQL condition over the list's data set, and does the row work
// of the filter list window and of ".flt" files.
//
// Every name and value reaches the table as a bound parameter.

#include "FilterConditions.h"
#include "OwnConditionColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;
class TGConfigurationContainer;

class TBrowserFilter {
public:
    struct Row {
        QString userName;
        QString filterName;
        bool isPublic = false;
    };

    TBrowserFilter(const QString &tableName, int typeNumber, const QString &listKey, TDataSet *dataSet,
                   TGConfigurationContainer *settings);

    const QString &tableName() const { return m_table; }
    const QString &listKey() const { return m_listKey; }
    int typeNumber() const { return m_typeNumber; }
    TDataSet *dataSet() const { return m_dataSet; }

    // The trimmed names of the filters the user sees, ordered by name; answers
    // the index of the current filter among them (-1 when none).
    int GetFilterNames(QStringList &names) const;
    QString GetActualFilterName() const;
    void SetActualFilterName(const QString &name);
    // "Jen vlastní": the filter list shows only the user's own filters.
    bool onlyUserFilters() const;
    void setOnlyUserFilters(bool on);

    // Whose own SQL conditions a filter's condition carries.
    struct OwnConditionSource {
        bool holdsOwnCondition = false;
        QString owner; // the filter's owner
    };
    // The condition of the named filter in parentheses; empty for no name, a
    // filter the user does not see, or one without conditions. Raises for a filter
    // with an own SQL condition that neither the user nor its owner may define.
    // The source, when asked for, tells whether the filter holds an own condition
    // and whose it is (a condition kept for later is checked again then).
    QString GetFilterCondition(const QString &name, const TGConfigurationContainer *parameters,
                               OwnConditionSource *source = nullptr) const;
    // Whether own SQL conditions of a filter of the owner count for the user:
    // the user or the owner may define them.
    static bool ownConditionsCountOf(const QString &owner);
    // The columns an own condition over the data set may not name: those of its
    // tables (its statement's and its fields') that the user may not read, and
    // its fields the user may not read, in upper case.
    static QSet<QString> unreadableColumns(TDataSet &dataSet);
    // What the names of an own condition over the data set stand for.
    static TOwnConditionColumns ownConditionColumns(TDataSet &dataSet);
    // The container of a filter the user sees (and its owner); false when there
    // is none.
    bool loadFilter(const QString &name, TGConfigurationContainer &filter, QString *owner = nullptr) const;

    // The rows of the filter list window (its own visibility rules).
    QList<Row> windowRows() const;
    // The container of a row (any owner).
    void loadRow(const Row &row, TGConfigurationContainer &filter) const;
    // Whether the logged-in user has a filter of the name in this list.
    bool nameTaken(const QString &name) const;
    // Whether the logged-in user may rename, delete and publish the row.
    bool mayChange(const Row &row) const;
    bool mayPublish(const Row &row) const;
    bool maySave(const Row &row) const;

    // Raises unless the user may store the filter: own SQL conditions need the
    // right to define them, wherever the filter comes from (the editor, a copy, a
    // file).
    void checkOwnConditionRight(const TGConfigurationContainer &filter) const;
    void insertFilter(const QString &name, const TGConfigurationContainer &filter, bool isPublic);
    void updateFilter(const Row &row, const TGConfigurationContainer &filter);
    void renameFilter(const Row &row, const QString &newName);
    void deleteFilter(const Row &row);
    void setPublic(const Row &row, bool isPublic);

    // A ".flt" file: the filter with "BrowserClassName", "GPublic" (when not
    // 0) and "FileType" "FILTER" at its root.
    void saveToFile(const Row &row, const QString &fileName) const;
    // Reads a ".flt" file of this list and stores it as the user's filter of
    // the name. A published filter stays published only with the right to
    // publish. Raises "Neplatný formát souboru!" or "Filtr nepatří k této
    // kategorii dat !" for a foreign file, and refuses own SQL conditions
    // without the right to define them; nothing is stored then.
    void loadFromFile(const QString &fileName, const QString &name);

    // What turning a filter into SQL takes from the program.
    TFilterSQLContext sqlContext() const;

private:
    QString commonCondition() const;
    QVariantList commonValues() const;
    // The visibility of the filter menu and conditions, with its values.
    QString visibility(QVariantList &values) const;

    QString m_table;
    int m_typeNumber;
    QString m_listKey;
    TDataSet *m_dataSet;
    TGConfigurationContainer *m_settings;
};
