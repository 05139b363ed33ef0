#pragma once
// The database creator: turns a structure definition (TDBStructure.h) into the
// data-definition statements of the connection's platform and runs them, one
// at a time, outside any transaction of its own (SQLite excepted: a table's
// rebuild there is one transaction). It keeps each application's definition
// in its SYS_DDEF row, merges the definitions of all applications that share
// a database, creates or rebuilds tables keeping their rows, writes the
// default records, drops and creates foreign keys, triggers and database
// objects, and writes the shipped reports and scripts.
//
// A rebuild never loses a row: the rows go into "tmp_" and the table name,
// the table is made anew and the rows come back; a tmp_ table left by an
// interrupted rebuild is recovered before anything drops it (see
// recoverInterruptedRebuild).
//
// Platforms: SQLite (5) and Firebird (2) run here; the statements of Jet (0),
// SQL Server (1), Oracle (3) and Sybase ASA (4) are produced the same way and
// can be collected instead of run (forPlatform), for tests and for the SQL
// terminal.
//
// The creator is made by the structure object (TDBStructure::restructureDatabase,
// restoreReportsAndScripts); the questions and windows it needs come through a
// TRestructuringUI (headless when none is given).

#include "DBPlatform.h"
#include "TDateTime.h"
#include "TGException.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TAbstractProgress;
class TConnection;
class TDataSet;
class TGConfigurationContainer;
class TRestructuringUI;

// Every error the creator makes itself (the name is spelled so).
KVORIX_EXCEPTION(EDatabseCreator, TGException)

// The steps of a table's rebuild, in the order they run. The rebuild hook is
// called before each (fault injection in tests).
enum class TRebuildStep {
    CreateTemporary, // tmp_T made after the new definition
    CopyToTemporary, // the rows of T copied into tmp_T
    DropTable,       // T dropped (only once tmp_T holds every row)
    CreateTable,     // T made after the new definition, with its indexes
    CopyBack,        // the rows of tmp_T copied into T
    DropTemporary,   // tmp_T dropped (only once T holds every row)
};

class TDatabaseCreator {
public:
    TDatabaseCreator(TConnection *connection, const QString &applicationID, TRestructuringUI *ui = nullptr);
    // A creator that runs nothing: each statement goes to the sink, for the
    // given platform (statement texts of platforms that cannot run here).
    static std::unique_ptr<TDatabaseCreator> forPlatform(TDBPlatformCode platform, const QString &applicationID,
                                                         std::function<void(const QString &)> sink);
    ~TDatabaseCreator();
    TDatabaseCreator(const TDatabaseCreator &) = delete;
    TDatabaseCreator &operator=(const TDatabaseCreator &) = delete;

    TConnection *connection() const { return m_connection; }
    const QString &applicationID() const { return m_applicationID; }
    TDBPlatformCode platform() const;
    TRestructuringUI &ui() const { return *m_ui; }

    // Called before each step of a rebuild; what it throws ends the rebuild as a
    // refused statement would.
    std::function<void(const QString &table, TRebuildStep step)> onRebuildStep;

    // ---- tables, columns, keys and indexes -------------------------------
    // The Oracle server's version; empty on the other platforms.
    QString getOracleVersion();
    // "PK", the number, "_" and the name with "." made "_", cut to 25 characters.
    static QString getPrimaryKeyName(int tableNumber, const QString &tableName);
    // "I", the number, "_" and the index name, cut to 25 characters.
    static QString getIndexName(int tableNumber, const QString &indexName);
    // The column text of a field; primary gets the field's Primary flag.
    QString getFieldDefinitionSQL(const QString &table, const QString &field, const TGConfigurationContainer &definition,
                                  bool &primary) const;
    // Runs CREATE TABLE (on SQLite with the foreign keys inside) and, when
    // asked, the indexes; true when a primary key was written.
    bool createTable(const QString &table, const TGConfigurationContainer &definition, bool withIndexes);
    // The CREATE TABLE statement itself.
    QString getCreateTableSQL(const QString &table, const TGConfigurationContainer &definition, bool withForeignKeys,
                              bool *hasPrimaryKey = nullptr) const;
    void createTableIndexes(const QString &table, const TGConfigurationContainer &definition);
    QString getCreateIndexSQL(const QString &table, const QString &indexName,
                              const TGConfigurationContainer &definition) const;
    void dropTable(const QString &table, bool raiseErrors);
    void renameTable(int tableNumber, const QString &oldName, bool renamePrimaryKey, const QString &newName);
    void copyTableRows(const QString &source, const QString &target);
    // The names the platform gives a definition's keys, indexes and triggers
    // must stay distinct once cut to 25 (35) characters: raises with every
    // collision named, before anything runs.
    static void checkObjectNames(const TGConfigurationContainer &structure, TDBPlatformCode platform);

    // ---- foreign keys, triggers, database objects ------------------------
    // The constraint clause; empty on SQL Server when triggers enforce the key.
    QString getForeignKeySQL(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                             const QString &keyName) const;
    static QString getForeignKeyName(int tableNumber, const QString &keyName);
    void createTableForeignKeys(const QString &table, const TGConfigurationContainer &definition);
    void dropTableForeignKeys(const QString &table, const TGConfigurationContainer &definition);
    void createOracleUpdateTrigger(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                                   const QString &keyName);
    void dropOracleUpdateTrigger(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                                 const QString &keyName);
    void createSQLServerTriggers(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                                 const QString &keyName);
    void dropSQLServerTriggers(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                               const QString &keyName);
    void addIdentityColumn(const QString &table);
    void dropAllForeignKeys(const TGConfigurationContainer &structure);
    void createAllForeignKeys(const TGConfigurationContainer &structure);
    void dropDatabaseObjects(const TGConfigurationContainer &objects);
    void createDatabaseObjects(const TGConfigurationContainer &objects);
    // The order key of a database object: create_order padded to 8 digits, "_", the name.
    static QString databaseObjectOrderKey(int createOrder, const QString &name);

    // ---- the stored definition and the other applications ----------------
    // Writes this application's SYS_DDEF row (structure and objects each when given).
    void storeDBStructureAndRefIntegrityToDatabase(const TGConfigurationContainer *structure,
                                                   const TGConfigurationContainer *objects, TDateTime versionTimeStamp);
    // Fills the given containers from the row; the row's VersionTimeStamp.
    TDateTime loadDBStructureAndRefIntegrityFromDatabase(TGConfigurationContainer *structure,
                                                         TGConfigurationContainer *objects);
    std::unique_ptr<TGConfigurationContainer> addDBStructuresFromOtherApplications(
        QStringList &log, const TGConfigurationContainer &ownStructure, TDateTime ownTimeStamp);
    std::unique_ptr<TGConfigurationContainer> addDBObjectsFromOtherApplications(
        QStringList &log, const TGConfigurationContainer &ownObjects, TDateTime ownTimeStamp);
    static void mergeDefinitions(TGConfigurationContainer &target, const TGConfigurationContainer &source,
                                 TDateTime sourceTimeStamp, TDateTime previousTimeStamp);
    TDateTime getReportsTimestampFromDatabase();
    void setReportsTimestampFromDatabase(TDateTime reportsTimeStamp);

    // ---- creating a database and default records -------------------------
    void createDatabase(const TGConfigurationContainer &structure, bool tryExisting, QStringList *changedTables,
                        const TGConfigurationContainer *originalStructure, bool quick);
    void createOrRestructureTable(TAbstractProgress *progress, const QString &table, bool tryExisting,
                                  const TGConfigurationContainer &definition);
    bool isTableChanged(const QString &table, const TGConfigurationContainer &newDefinition,
                        const TGConfigurationContainer &oldStructure) const;
    // A tmp_ copy of the table left by an interrupted rebuild: the rows that it
    // holds and the table lacks are put into the table (which is made after the
    // definition when it is missing), then the copy is dropped. False when there
    // was no copy. Raises, keeping both tables, when it cannot tell.
    bool recoverInterruptedRebuild(const QString &table, const TGConfigurationContainer &definition);
    // Every tmp_ table of the database whose table the structure (or else the
    // fallback) defines; the others are left and named in the log.
    void recoverInterruptedRebuilds(const TGConfigurationContainer &structure,
                                    const TGConfigurationContainer *fallback, QStringList &log);
    static void setFieldsRequiredAndDefaultExpressionProperties(TDataSet &dataSet,
                                                                const TGConfigurationContainer &definition);
    QString getDataSource() const;
    void addDefaultRecordsFromCCFFile(const TGConfigurationContainer *records, const TGConfigurationContainer &structure,
                                      QStringList &log, int addingType);
    static QString getPrimaryKeyFieldList(const QString &table, const TGConfigurationContainer &structure,
                                          QChar separator);
    static bool hasUpdateExistingRecordMarker(const TGConfigurationContainer &records);
    void addDefaultRecord(const QString &table, TDataSet &query, QStringList &log, const TGConfigurationContainer &record,
                          const QString &keyFields, int addingType);
    // The default records the database refused, one entry each (table, key or
    // values, the database's reason), since the creator was made.
    const QStringList &refusedDefaultRecords() const { return m_refusedRecords; }

    // ---- shipped reports and scripts -------------------------------------
    void restoreReportManagerStructure(const TGConfigurationContainer &structure);
    void restoreFormReports(const TGConfigurationContainer &formReports);
    void restoreScripts(const TGConfigurationContainer &scripts);
    // What the restore left of the users' rows: renamed rows and shipped rows
    // skipped because a user changed them, one line each.
    const QStringList &restoreNotes() const { return m_restoreNotes; }

private:
    TDatabaseCreator(TDBPlatformCode platform, const QString &applicationID,
                     std::function<void(const QString &)> sink);
    // Runs one statement (or hands it to the sink).
    void execute(const QString &sql);
    // createTable, with the foreign keys declared inside or not (SQLite).
    bool createTableWith(const QString &table, const TGConfigurationContainer &definition, bool withIndexes,
                         bool withForeignKeys);
    // On Firebird, the trigger that keeps the Czech keys of the table's text
    // columns in the fields that name them by "OrderKeyOf" (DatabaseCollation.h).
    void createStoredNameKeys(const QString &table, const TGConfigurationContainer &definition);
    bool tableExists(const QString &table);
    int rowCount(const QString &table);
    // The SQLite road: one transaction for a rebuild.
    void rebuildTable(TAbstractProgress *progress, const QString &table, const TGConfigurationContainer &definition);
    void step(const QString &table, TRebuildStep step);
    // Copies rows of a query into a table by column names, through the
    // row-copy routine; answers the rows the user chose to leave out.
    int transferRows(TAbstractProgress *progress, const QString &sourceSQL, const QString &target,
                     const TGConfigurationContainer &definition);
    QString sysDdefRowSQL() const;
    // The merge of the other applications' column with the own definition; the
    // order of the merge goes to the log when asked (a failed opening always).
    std::unique_ptr<TGConfigurationContainer> mergeOtherApplications(QStringList &log, bool listApplications,
                                                                     const TGConfigurationContainer &own,
                                                                     TDateTime ownTimeStamp, const QString &column);
    struct ShippedRow;
    // Writes one shipped row; false when it was skipped, and whether a user's
    // row was renamed for it.
    bool writeShippedRow(const ShippedRow &row, bool *renamed = nullptr);
    // Shipped rows kept as groups of items (form reports under their form's
    // class, scripts under their category): each item one row of the table,
    // described by rowOf (its query and table are filled in here); the
    // progress steps by group.
    using ShippedItemRow =
        std::function<ShippedRow(const QString &group, const QString &name, const TGConfigurationContainer &item)>;
    void restoreShippedGroups(const TGConfigurationContainer &groups, const QString &table, const QString &caption,
                              const ShippedItemRow &rowOf);

    TConnection *m_connection = nullptr;
    QString m_applicationID;
    TRestructuringUI *m_ui;
    std::optional<TDBPlatformCode> m_platform;
    std::function<void(const QString &)> m_sink;
    QString m_oracleVersion;
    QStringList m_refusedRecords;
    QStringList m_restoreNotes;
};
