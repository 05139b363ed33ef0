#pragma once
// The definition of the application's database: every table with its columns,
// primary key, indexes and foreign keys, kept as one configuration container.
// Forms, lists, the security model and the reports ask it for column types,
// titles, required flags, defaults and keys: the definition, not the database
// catalogue, is the authority on what a table holds.
//
// The same object brings a database to the definition shipped beside the
// program (restructureDatabase), creates a new one the same way, restores the
// shipped reports and scripts (restoreReportsAndScripts) and tells whether
// other users are connected (getConnectedUsers). How the program calls them:
//
//   TDBStructure structure(&connection, "KVORIX");
//   structure.setRestructuringUI(&dialogs);     // windows; headless when none
//   // first start: a new SQLite file (createMDBDatabase) or Firebird database
//   // (createFirebirdDatabaseFile), connected, then
//   structure.resetRestructuringState();
//   structure.restructureDatabase(&connection, user, 1, true, true, false);
//   structure.restoreReportsAndScripts(&connection, user, false);
//   // upgrade when the .sdf is newer than databaseVersionTimeStamp():
//   structure.restructureDatabase(&connection, user, 2, true, true, true);
//   structure.loadFromDatabase();
//
// The definition files are kvorix.sdf and kvorix.rdf beside the program unless
// setDefinitionFiles names others; the switches "maintenance" and "NCUR" are
// read from the command line (ProgramSwitches) unless they are set. The
// program gives a TRestructuringDialogs to setRestructuringUI; without one the
// questions get the answers of TRestructuringUI (no window).

#include "DBCreator.h"
#include "RestructuringUI.h"
#include "TDateTime.h"
#include "TGException.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TGConfigurationContainer;
class TConnection;
class TDataSet;
class TField;

// What a restructuring did, for its caller.
struct TRestructuringResult {
    // The user chose not to go on while other users were connected; nothing changed.
    bool cancelled = false;
    // Tables whose definition changed (created or rebuilt).
    QStringList changedTables;
    // Default records that updated existing rows, one entry each.
    QStringList overwrittenRecords;
    // Default records the database refused, with its reason: the run had errors.
    QStringList refusedRecords;
    // The log written to the event log.
    QStringList log;
    bool hasErrors() const { return !refusedRecords.isEmpty(); }
};

// Kinds of column the type texts of a definition stand for.
enum class TDBFieldKind {
    Unknown,
    Smallint,
    Integer,
    Largeint,
    BCD,
    Float,
    String,
    Date,
    Time,
    DateTime,
    Boolean,
    Currency,
    AutoInc,
    Bytes,
    Memo,
    Blob,
    FmtMemo,
    ParadoxOle,
    Graphic,
};

// A type text split into its kind and size.
struct TDBFieldTypeInfo {
    TDBFieldKind kind = TDBFieldKind::Unknown;
    int size = 0;
};

class TDBStructure {
public:
    TDBStructure(TConnection *connection, const QString &applicationID);
    virtual ~TDBStructure();
    TDBStructure(const TDBStructure &) = delete;
    TDBStructure &operator=(const TDBStructure &) = delete;

    TConnection *connection() const { return m_connection; }
    const QString &applicationID() const { return m_applicationID; }

    // The structure-definition container (tables by name).
    TGConfigurationContainer &definition() { return *m_definition; }
    const TGConfigurationContainer &definition() const { return *m_definition; }
    // Replaces the definition by a copy of the given table-definitions container.
    void setDefinition(const TGConfigurationContainer &tables);

    virtual void clear();
    virtual bool isLoaded() const;
    // Refreshes the replica kind: 0, or on an open SQLite database the kind its
    // header keeps (1 design master, 2 replica).
    virtual void readReplicaType();
    virtual void storeToContainer(TGConfigurationContainer &container) const;
    virtual void loadFromContainer(const TGConfigurationContainer &container);

    int replicaType() const { return m_replicaType; }
    TDateTime databaseVersionTimeStamp() const { return m_databaseVersionTimeStamp; }
    void setDatabaseVersionTimeStamp(TDateTime value) { m_databaseVersionTimeStamp = value; }
    TDateTime reportsVersionTimeStamp() const { return m_reportsVersionTimeStamp; }
    void setReportsVersionTimeStamp(TDateTime value) { m_reportsVersionTimeStamp = value; }
    int restructuringUncompleted() const { return m_restructuringUncompleted; }
    void setRestructuringUncompleted(int value) { m_restructuringUncompleted = value; }
    const QString &uncompleteRestructuringApplicationCode() const { return m_uncompleteRestructuringApplicationCode; }
    void setUncompleteRestructuringApplicationCode(const QString &value)
    {
        m_uncompleteRestructuringApplicationCode = value;
    }

    // The definition files beside the program: its own path with the extension
    // ".sdf" or ".rdf".
    static QString definitionFilePath(const QString &extension);
    // VersionTimeStamp of a definition file; 0 when it is missing, does not load
    // or lacks the key.
    static TDateTime getVersionTimeStampOfFile(const QString &fileName);
    static TDateTime getSDFVersionTimeStamp();
    static TDateTime getRDFVersionTimeStamp();

    // Queries (table and column names compare without regard to case).
    int getCountOfTables() const;
    void getTableByIndex(int index, QString &name, QString &title, int &number, bool &system) const;
    bool tableExists(const QString &table) const;
    bool isSystemTable(const QString &table) const;
    QString getTableTitle(const QString &table) const;
    QString getFieldTitle(const QString &table, const QString &field) const;
    int getCountOfFields(const QString &table) const;
    void getFieldByIndex(const QString &table, int index, QString &name, QString &title, TDBFieldKind &kind,
                         int &size, bool &required, bool &primary) const;
    void getTableFields(const QString &table, QStringList &fields, bool primaryOnly) const;
    void getPrimaryKeyFields(QStringList &fields, const QString &table) const;
    TDBFieldKind getFieldType(const QString &table, const QString &field) const;
    bool isFieldRequired(const QString &table, const QString &field) const;
    QString getFieldDefaultValue(const QString &table, const QString &field) const;

    // Queries about the fields of data sets.
    // The table and column behind a field, from its origin: "table.column"; an
    // alias of the query's FROM clause ("O.Jmeno" of "from Osoba O") gives its
    // table; the column alone is one of the data set's table.
    void getTableAndFieldNameFromField(const TField *field, QString &table, QString &column) const;
    QString getFieldTitleOfField(const TField *field) const;
    // Puts the definition's default values into the fields of the current record
    // (only into empty ones when asked); defaults are written "1,5", "24.12.2008",
    // "8:00" whatever the user's regional settings.
    void setDefaultValuesToRecord(TDataSet &dataSet, bool onlyEmptyFields) const;
    void setFieldsRequiredAndDefaultExpression(TDataSet &dataSet) const;
    // The table a data set reads: the first table of its FROM clause, or its table.
    static QString dataSetTableName(const TDataSet &dataSet);

    // The kind and size of a type text; raises with the type-text reasons.
    static TDBFieldTypeInfo parseFieldType(const QString &table, const QString &field, const QString &typeText);

    // ---- the stored definition, restructuring, restore --------------------
    // The questions and windows of the restructuring and the restore (not owned;
    // none: the headless answers).
    void setRestructuringUI(TRestructuringUI *ui) { m_ui = ui; }
    TRestructuringUI &restructuringUI() const { return m_ui ? *m_ui : headlessRestructuringUI(); }
    // The definition files read by the restructuring and the restore; empty
    // names go back to the files beside the program.
    void setDefinitionFiles(const QString &sdfFileName, const QString &rdfFileName);
    QString sdfFileName() const;
    QString rdfFileName() const;
    // The switch "maintenance": a restructuring may go on, after a warning,
    // while other users are connected. Read from the command line unless set.
    void setMaintenanceMode(bool on) { m_maintenanceMode = on; }
    bool maintenanceMode() const;
    // The switch "NCUR": an unfinished restructuring counts as none. Read from
    // the command line unless set.
    void setIgnoreUncompletedRestructuring(bool on) { m_ignoreUncompleted = on; }
    bool ignoreUncompletedRestructuring() const;
    // Called before each step of every table rebuild of a restructuring
    // (fault injection in tests).
    std::function<void(const QString &table, TRebuildStep step)> rebuildHook;

    // Fills the definition and both stamps from the database; never fails
    // (an empty definition and zero stamps then).
    virtual void loadFromDatabase();
    // Brings the database to the .sdf: addingType 0 no default records, 1 all,
    // 2 those meant for an upgrade; quick rebuilds only the tables whose
    // definition changed. Raises on failure (logged; the flag of an unfinished
    // restructuring stays set once anything was changed).
    virtual TRestructuringResult restructureDatabase(TConnection *connection, const QString &userName, int addingType,
                                                     bool storeDefinition, bool storeDescriptions, bool quick);
    virtual void doBeforeRestructuring(TConnection *connection, TDatabaseCreator &creator, TDateTime oldVersion,
                                       TDateTime newVersion, TGConfigurationContainer &oldDefinition,
                                       TGConfigurationContainer &newDefinition);
    // Databases from before 23 January 2007: the three report tables are
    // rebuilt first and their unchanged rows marked as system rows.
    virtual void doBeforeTablesRestructured(TConnection *connection, TDatabaseCreator &creator, TDateTime oldVersion,
                                            TDateTime newVersion, TGConfigurationContainer &oldDefinition,
                                            TGConfigurationContainer &newDefinition);
    virtual void doAfterDefaultRecords(TConnection *connection, TDatabaseCreator &creator, TDateTime oldVersion,
                                       TDateTime newVersion, TGConfigurationContainer &oldDefinition,
                                       TGConfigurationContainer &newDefinition);
    virtual void doAfterRestructuring(TConnection *connection, TDatabaseCreator &creator, TDateTime oldVersion,
                                      TDateTime newVersion, TGConfigurationContainer &oldDefinition,
                                      TGConfigurationContainer &newDefinition);
    // -1 not read, 0 none, 1 this application's restructuring is unfinished,
    // 2 only other applications' are (their identifiers in
    // uncompleteRestructuringApplicationCode).
    virtual int getRestructuringUncompletedState();
    void resetRestructuringState();
    // Whether the connected database is one whose first generation broke off
    // (the disk full, the program killed): no application's definition stored
    // in it yet, and every table of it one that the .sdf or the system tables
    // define. A database with a table of another program is never taken for one.
    // tables: the database's tables, as the connection lists them.
    bool generationBrokeOff(TConnection *connection, const QStringList &tables) const;
    bool isOnlyApplicationInDatabase();
    // Whether other computers (or, on Firebird, other programs) are connected.
    bool getConnectedUsers(TConnection *connection);
    // Restores the shipped reports and scripts of the .rdf; a missing file
    // raises when failWhenMissing, else nothing happens. Raises on failure
    // (logged). The users' rows it renamed or kept are in the answer.
    QStringList restoreReportsAndScripts(TConnection *connection, const QString &userName, bool failWhenMissing);

protected:
    // An alias of the field's query resolved to its table through the FROM clause.
    QString resolveAlias(const TField *field, const QString &table) const;
    const TGConfigurationContainer *findTable(const QString &table) const;
    const TGConfigurationContainer *findField(const QString &table, const QString &field) const;

private:
    TConnection *m_connection;
    QString m_applicationID;
    std::unique_ptr<TGConfigurationContainer> m_definition;
    int m_replicaType = 0;
    TDateTime m_databaseVersionTimeStamp = 0;
    TDateTime m_reportsVersionTimeStamp = 0;
    int m_restructuringUncompleted = -1;
    QString m_uncompleteRestructuringApplicationCode;
    TRestructuringUI *m_ui = nullptr;
    QString m_sdfFileName, m_rdfFileName;
    std::optional<bool> m_maintenanceMode;
    std::optional<bool> m_ignoreUncompleted;
};
