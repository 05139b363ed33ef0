#pragma once
// What list windows, record forms and filters ask of the running program: the
// database connection, the logged-in user and his settings, the structure
// definition, the rights and row restrictions of the security object, the
// data module's record operations, and the script events of windows.
//
// The program installs services built on its data module; until then (and in
// tests of the parts that need no program) the base class answers: everything
// is granted but own SQL conditions in filters, nothing is restricted, no
// script runs.

#include "DBPlatform.h"
#include "RestrictedTableCopies.h"
#include "TDBStructure.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class TConnection;
class TDataSet;
class TField;
class TGConfigurationContainer;

// The script events of one window (its class name is the event source).
class TBrowserScriptEvents {
public:
    virtual ~TBrowserScriptEvents() = default;
    // Runs the event's scripts while enabled; an exception of a script passes
    // on (and so stops the operation the event was fired before).
    virtual void fireEvent(const QString &code, TDataSet *dataSet) = 0;
    bool enabled = true;
};

class TBrowserServices {
public:
    TBrowserServices();
    virtual ~TBrowserServices();

    // The installed services, or the base ones.
    static TBrowserServices &instance();
    // Installs services (not owned); none goes back to the base ones.
    static void install(TBrowserServices *services);

    virtual TConnection *connection() const { return nullptr; }
    virtual QString applicationID() const { return QStringLiteral("KVORIX"); }
    // Upper case; "¤" is the implicit user.
    virtual QString userName() const { return QStringLiteral("¤"); }
    virtual QString userFirstName() const { return {}; }
    virtual QString userLastName() const { return {}; }
    virtual const TDBStructure *structure() const { return nullptr; }
    // The logged-in user's settings (the part "UserSettings" of the
    // application's configuration container).
    virtual TGConfigurationContainer *userSettings();

    // 0 none, 1 one password, 2 named users, groups and rights.
    virtual int securityType() const { return 0; }
    virtual bool isAdministrator() const { return true; }
    virtual bool customRight(const QString &name) const;
    // Whether the user (the logged-in one or another) may define own SQL
    // conditions in filters: an administrator, or a user with the custom right.
    // None may without a security object that says so: a set-up that installs
    // no services runs no SQL of a filter's own.
    virtual bool mayDefineOwnConditions(const QString &userName) const { return false; }
    virtual bool tableReadRight(const QString &table) const;
    virtual bool tableInsertRight(const QString &table) const;
    virtual bool tableDeleteRight(const QString &table) const;
    virtual bool fieldReadRight(const TField &field) const;
    virtual bool fieldEditRight(const TField &field) const;
    virtual bool effectiveFieldReadRight(const QString &table, const QString &column) const;
    // The user's row restriction of every column of a table as one SQL
    // condition on "table.column" in parentheses; empty when none. For the
    // statements that read a table without a list window (look-ups).
    virtual QString tableRestrictionCondition(const QString &table) const;
    // The user's restriction table by table, whatever a statement reads
    // (TSecurity::getRestrictedTables); none when he has none. A data set
    // that reads under it (TDataSet::setRestrictedTables) meets on SQLite
    // only the rows inside it, however its statement names the tables.
    virtual std::shared_ptr<const TRestrictedTables> restrictedTables() const;
    // Raises when the current record lies outside the user's restrictions.
    virtual void checkRecordRestrictions(TDataSet &dataSet) const;
    // The same for the columns of the named tables, whatever table the data
    // set posts to (a window that writes the other tables of a joined row).
    virtual void checkRecordRestrictionsOfTables(TDataSet &dataSet, const QStringList &tables) const;
    // A restriction text ("1;5..9;NULL") as an SQL condition on a column.
    virtual QString restrictionToSQLCondition(const QString &column, const QString &restriction,
                                              TDBFieldKind kind) const;
    // Whether the field's value matches one restriction item.
    virtual bool isFieldValueInRestriction(const TField &field, const QString &item) const;

    // The table's title from the structure definition (the name without one).
    virtual QString tableTitle(const QString &table) const;
    virtual QStringList primaryKeyFields(const QString &table) const;
    // The definition's default values into the current new record.
    virtual void setDefaultValuesToRecord(TDataSet &dataSet, bool onlyEmptyFields) const;

    // The data module's record operations.
    virtual void copyCurrentRecord(TDataSet &dataSet, bool append);
    // Asks, checks the delete right, deletes; whether a record was deleted.
    virtual bool deleteCurrentRecord(TDataSet &dataSet, bool checkRights, const QString &sourceDescription,
                                     bool log);
    // Counted: a data set opened twice is closed by the second close. The
    // data set and its look-ups read under restrictedTables. `open` opens the
    // data set itself when given (its rows read beside the window thread);
    // one that leaves it closed (given up) counts nothing.
    virtual void openDataSetWithLookups(TDataSet &dataSet, const std::function<void(TDataSet &)> &open = {});
    virtual void closeDataSetWithLookups(TDataSet &dataSet);
    virtual void refreshDatabaseCache() {}
    virtual bool isDBLogEnabled() const { return false; }
    // The values the program supplies to user-defined statements under its own
    // parameter names (the data module's); none in the base.
    virtual void getUserSQLParameters(TGConfigurationContainer &parameters) {}

    // Registers the window class as an event source with its codes and makes
    // its events; the base runs no scripts.
    virtual std::unique_ptr<TBrowserScriptEvents> createScriptEvents(const QString &source,
                                                                      const QStringList &codes);

    // The platform of the connection, for SQL texts.
    TDBConnectionInfo dialect() const;

private:
    std::unique_ptr<TGConfigurationContainer> m_ownSettings;
    QHash<const TDataSet *, int> m_openCounts;
};
