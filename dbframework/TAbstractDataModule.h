#pragma once
// The one data module of an application: it owns the database connection, the
// security object and the structure object, keeps the application
// configuration loaded from the .CCF file beside the program, decides at the
// start whether the program may run at all (application identifier,
// maintenance block, connection, login), and offers what every other part of
// the program reaches through the global pointer AbstractDataModule: the
// application identifier, the connection and its settings, the event and
// change logs, reference-counted opening of shared data sets, copying and
// deleting the current record, the report and script variables and the
// maintenance dialogs.
//
// A descendant (the family data module, then the application's own) overrides
// the virtual operations. C++ runs no override from a constructor, so the start
// is a call of its own: construct, then create() (or createInLibrary() in a
// module made for a library), which runs the overrides.
//
// The configuration file holds the connection string of a server database,
// scrambled without a key: it is written with mode 0600 (owner only), never
// partially (written beside and renamed), and the password is never logged or
// shown.
//
// Questions and messages go through the message handler (MessageRequests.h,
// replaceable by tests); the dialogs of the administration are reached through
// dataModuleDialogs().

#include "DBSecurity.h"
#include "TGException.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TConnection;
class TDataSet;
class TDBStructure;
class TExpressionEvaluator;
class TGConfigurationContainer;
class TProcessedFirm;
class TRestructuringUI;

// The windows of the administration that the data modules open. Each slot is
// installed by the program: the administration registers its dialogs, and the
// framework's windows (dbframework/windows/DataModuleWindows.cpp) the file
// choice, the viewer, the processed firm's dialog and the restructuring's
// windows as the program starts. A slot left empty makes its call report that
// the function is not available (a program without windows). Every dialog
// receives its settings part of the application configuration, which it reads
// and updates, and answers whether it ended with OK.
struct TDataModuleDialogs {
    enum class Maintenance {
        BackupDatabase,            // "Zálohování databáze", part "BackupDatabaseSetting"
        RestoreDatabase,           // "Obnova databáze ze zálohy", part "RestoreDatabaseSetting"
        CreateReplica,             // "Vytvoření repliky databáze", part "CreateDatabaseReplicaSetting"
        SynchronizeWithReplica,    // "Synchronizace databáze s replikou", part "SynchronizeDatabaseWithReplicaSetting"
        Backup,                    // "Zálohování dat", part "BackupSetting"
        Restore,                   // "Obnova dat ze zálohy", part "RestoreSetting"
    };
    std::function<bool(Maintenance dialog, TGConfigurationContainer &settings)> maintenance;
    // "Výběr akt. databáze" over the database list: offers to create a missing
    // file when asked; fileMode for a SQLite file. On a connect it has written
    // the database's path (setMDBDatabasePath) or connection string
    // (setConnectionString) and the chosen name (setSelectedDatabaseName).
    std::function<bool(TGConfigurationContainer &databaseList, bool offerToCreateFile, bool fileMode)>
        databaseSelector;
    // The editor of a server database's connection string; nothing when cancelled.
    std::function<std::optional<QString>(const QString &connectionString)> connectionStringEditor;
    // A database file to open (existing or new) or to create: the full path,
    // nothing when cancelled.
    std::function<std::optional<QString>(const QString &proposedFile, bool forCreating)> databaseFile;
    // The lines of a text file shown in a viewer.
    std::function<void(const QString &caption, const QStringList &lines)> stringListViewer;
    // The processed firm edited in its dialog and stored when the user confirms.
    std::function<bool(TProcessedFirm &firm)> processedFirmDialog;
    // The display of an exception that ends an operation.
    std::function<void(const TGException &exception)> exceptionDisplay;
    // What the login asks; the security object's own prompts when left empty.
    TLoginPrompts loginPrompts;
    // The questions and windows of the restructuring and the restore; none
    // answers without a user.
    TRestructuringUI *restructuringUI = nullptr;
};
// The dialogs in use; the exception display is the error message by default.
TDataModuleDialogs &dataModuleDialogs();

// How the start of the program ends.
struct TStartResult {
    bool terminate = false; // the application is asked to end
    int exitCode = 0;
};

class TAbstractDataModule : public QObject {
    Q_OBJECT
public:
    explicit TAbstractDataModule(QObject *owner = nullptr);
    ~TAbstractDataModule() override;

    // --- class-level state ---
    // Raises for an identifier longer than 15 characters.
    static void setApplicationID(const QString &id);
    static QString getApplicationID();
    static TGConfigurationContainer &getConfigurationContainer();
    // The file beside the program named like it, with the extension ".CCF".
    static QString applicationCCFFileName();
    // Any failure empties the container and answers False; "Temp" is dropped.
    static bool loadApplicationCCF();
    // Saves without "UserSettings" and "Temp" unless kept; the file is written
    // whole or not at all, readable by its owner only.
    static bool saveApplicationCCF(bool keepUserSettings = false, bool keepTemp = false, bool raiseOnError = false);
    // Reference-counted opening of data sets that several windows share.
    static void openDataSet(TDataSet &dataSet);
    static void closeDataSet(TDataSet &dataSet);
    static void openDataSetWithLookups(TDataSet &dataSet);
    static void closeDataSetWithLookups(TDataSet &dataSet);

    // --- the start ---
    // The start in a program: the application identifier, the structure and
    // security objects, the maintenance block, the connection and the login,
    // the purge of the logs.
    virtual TStartResult create();
    // A module in a library: takes the handed-over container and connects
    // without a login; raises when the connection fails.
    virtual void createInLibrary(TGConfigurationContainer *container, const QString &connectionString);
    virtual TGConfigurationContainer &prepareContainerForLibrary();

    TConnection &connection() const { return *m_connection; }
    TSecurity *security() const { return m_security.get(); }
    TDBStructure *structure() const { return m_structure.get(); }
    // The configuration in use (the application's, or the one handed to a library).
    TGConfigurationContainer &configuration() const { return *m_configuration; }

    // --- virtual operations ---
    virtual std::unique_ptr<TSecurity> createSecurity(TConnection *connection, TGConfigurationContainer *userSettings,
                                                      TDBStructure *structure);
    virtual std::unique_ptr<TDBStructure> createDBStructure(TConnection *connection, const QString &applicationID);
    // "maintenance.txt" beside the program: its first line names the computers
    // that may start, the further lines are the message for all others.
    virtual bool isSystemMaintenanceInProgress();
    virtual void doBeforeCreate() {}
    virtual void setReportVariables(TGConfigurationContainer &container);
    virtual void setScriptVariables(TGConfigurationContainer &container);
    virtual void getUserSQLParameters(TGConfigurationContainer &container) {}
    virtual void addExpressionVariables(TExpressionEvaluator &evaluator) {}
    virtual bool isDBLogEnabled() { return true; }
    // The SQLite file of the database (file mode); empty on any container error.
    virtual QString getMDBDatabasePath();
    virtual void setMDBDatabasePath(const QString &path);
    // The connection string of a server database (never shown or logged).
    virtual QString getConnectionString();
    virtual void setConnectionString(const QString &text);
    virtual QString getDatabasePassword() { return {}; }
    // Seconds: /CT:n of the command line, else 15 (in a library: what was handed over).
    virtual int getConnectionTimeout();
    // 0 not connected, 1 connected but the login was refused, 2 connected (and
    // logged in when asked).
    virtual int connectToDatabase(bool login, bool allowCommandLine);
    virtual void disconnectFromDatabase(bool storeUserSettings);
    virtual void refreshDatabaseCache();

    // --- services ---
    void temporaryCloseAllDataSets();
    void openAllTemporaryClosedDataSets();
    void addRecordToLog(const QString &description, const QString &category, const QString &comment = QString());
    void logRecordDeletion(TDataSet &dataSet, const QString &sourceDescription);
    void logSQLCommand(const QString &sql, const QString &sourceDescription);
    void logSQLError(const QString &sql, const QString &errorText, const QString &sourceDescription);
    void executeLoggedSQLCommand(const QString &sql, const QString &sourceDescription, bool reraise);
    void createQueryFields(TDataSet &query);
    void setFieldsDisplayLabels(TDataSet &dataSet);
    void copyCurrentRecord(TDataSet &dataSet, bool append);
    // Asks, checks the delete right, deletes, and then (with writeLog) writes
    // the deletion to the change log. False when the user says No.
    bool deleteCurrentRecord(TDataSet &dataSet, bool checkRight, bool writeLog, const QString &sourceDescription);
    int getDBPlatform() const;
    QString dateTimeToSQLConst(double value) const;
    QString dateToSQLConst(double value) const;
    bool selectMDBDatabaseFile();
    virtual bool editConnectionString();
    void compactDatabase();
    bool showBackupDatabaseDialog();
    bool showRestoreDatabaseDialog();
    bool showCreateReplicaDialog();
    bool showSynchronizeWithReplicaDialog();

    // Whether the program runs inside a library (a data module made there is
    // created by createInLibrary only).
    static void setInsideLibrary(bool inside);

protected:
    // The connection string a SQLite file is opened with.
    static QString sqliteConnectionString(const QString &file);
    // The path and the connection string kept in a part of the configuration
    // ("\Database" or an entry of the database list): "MDBDatabasePath";
    // "ConnectionStr" unscrambled, else the older "ConnectionString". Empty on
    // any error.
    static QString readDatabasePathOf(const TGConfigurationContainer *part);
    static QString readConnectionStringOf(const TGConfigurationContainer *part);
    // Whether the connection's provider stands for a database file (SQLite).
    bool isFileMode() const;
    // Why the database on the connection cannot be worked with, in words the
    // user can act on (a file that is no database or a damaged one, another
    // program's database; the database named so); empty when it can.
    QString unusableDatabase(TConnection &connection, const QString &name);
    // The login on the open connection (steps after the connection):
    // 1 refused, 2 logged in and logged.
    int logInToDatabase(bool allowCommandLine);
    // Whether the module was made by createInLibrary.
    bool inLibrary() const { return m_inLibrary; }
    // "UserName", "DecimalSeparator" and "DateSeparator".
    void setCommonVariables(TGConfigurationContainer &container);
    // Shows the maintenance dialog and saves the configuration on OK.
    bool showMaintenanceDialog(TDataModuleDialogs::Maintenance dialog, const QString &part);
    // Creates the structure and security objects (both constructors).
    void createObjects();

private:
    std::unique_ptr<TConnection> m_connection;
    std::unique_ptr<TDBStructure> m_structure;
    std::unique_ptr<TSecurity> m_security;
    TGConfigurationContainer *m_configuration = nullptr;
    bool m_inLibrary = false;
    std::optional<QList<QPointer<TDataSet>>> m_temporarilyClosed;
};

// The data module of the program; none before its creation.
extern TAbstractDataModule *AbstractDataModule;
