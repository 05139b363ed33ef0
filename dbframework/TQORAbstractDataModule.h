#pragma once
// The data module of the product family, over the application data module: the
// choice between a SQLite file and a server database (Firebird), a list of
// named databases of which one is chosen on the command line (/ML:name) or in
// the selector, a row in the database for each connected computer, the first
// start that creates data.db beside the program, the check of the database
// against the definition files shipped beside the program with the upgrade
// that follows, and the processed firm with its report and script variables.
//
// Where the application configuration keeps what this module uses:
//   "\Database" "Provider"       String: "SQLite" (the default, a database file)
//                                or the provider of a server database
//                                ("Firebird"), whose connection string is
//                                "ConnectionStr";
// The database list is kept in the user's own file (DatabaseListFile.h):
//   "ListOfDatabases"            one container per named database, holding
//                                "MDBDatabasePath" or "ConnectionStr" as
//                                "\Database" does;
//   "selectedDatabase"           String: the name chosen last.
// An older list in the configuration's part "DatabaseList" moves there.

#include "QorProcessedFirm.h"
#include "TAbstractDataModule.h"

class TQORAbstractDataModule : public TAbstractDataModule {
    Q_OBJECT
public:
    explicit TQORAbstractDataModule(QObject *owner = nullptr);
    ~TQORAbstractDataModule() override;

    // The inherited start, then, unless /NCD is given, the version check of a
    // connected database or the first start without one.
    TStartResult create() override;

    TProcessedFirm &processedFirm() { return m_processedFirm; }

    // The provider of the installation's database: "SQLite" or a server's.
    QString databaseProvider() const;
    void setDatabaseProvider(const QString &provider);
    // The provider of the database this run works with: that of the entry
    // /ML:name chooses, else the installation's.
    QString providerInUse();
    // Makes the database of a connection string the installation's: a SQLite
    // file by its path, a server database by its provider and string.
    void useConnectionString(const QString &connectionString);
    // The connection string of the installation's database as the connection
    // dialog edits it (a SQLite file's too).
    QString installationConnectionString();
    // The database list (read at first use; a damaged file is reported and
    // kept aside) and the name chosen last.
    TGConfigurationContainer &databaseList();
    // Writes the list to the user's file; false after the error shown, or
    // when the user would not have an unreadable list written over.
    bool saveDatabaseList();
    void setSelectedDatabaseName(const QString &name);
    // The connection string as the program keeps it (the configuration's
    // "\Database" or an entry of the database list) for the same database
    // (provider, data source and user) as the one given without a password;
    // the given one when none is kept. What must hold no password (the record
    // a backup leaves for the next start) finds the password again here.
    static QString withStoredPassword(const QString &connectionString);

    void setReportVariables(TGConfigurationContainer &container) override;
    void setScriptVariables(TGConfigurationContainer &container) override;
    QString getMDBDatabasePath() override;
    QString getConnectionString() override;
    // Connects to the database in use (the selector of /ML: runs first); a
    // database without any table gets the structure, default records, reports
    // and scripts of the shipped definition before the login (not with /NCD).
    int connectToDatabase(bool login, bool allowCommandLine) override;
    void disconnectFromDatabase(bool storeUserSettings) override;
    // The connection dialog over the installation's database, on SQLite too,
    // so that the program can move to a server database (and back).
    bool editConnectionString() override;

    // The row of this copy of the program in SYS_VAR_CONTEXT (see
    // ConnectionRows.h); failures are ignored.
    virtual void registerConnection();
    virtual void unregisterConnection();
    // The database named by /ML:name when it is in the list.
    virtual bool getSelectedDatabaseFromCommandLine(QString &name);
    virtual bool createDatabaseOnFirstStart();
    virtual bool checkDatabaseVersion();
    virtual void showVersionChangeLog();
    virtual void doAfterDatabaseUpgrade() {}
    virtual bool showDatabaseSelector();
    virtual QString getSelectedDatabase();
    virtual void showProcessedFirmDialog();
    virtual void showBackupDialog();
    virtual bool showRestoreDialog();
    // /ML: without a name opens the selector.
    void selectDatabaseFromCommandLine();

    // The fixed footer line of reports.
    static QString commonFooterText();

protected:
    // Builds the open, empty database from the shipped definition: every
    // table, the default records, the reports and scripts.
    void generateDatabase();

private:
    TGConfigurationContainer *listedDatabase(const QString &name);
    // A list never written starts, when the selector first shows it, with the
    // database the program made at its first start (when its file is there):
    // the way back to it is a choice in the list, not a path typed by hand.
    void listProgramDatabase(TGConfigurationContainer &databases);
    // Whether the open database is to be generated: it holds no table at all,
    // or only tables of a generation that broke off.
    bool databaseIsEmpty();
    // "COMPANY_NAME1" to "COMPANY_DIC" from the processed firm.
    void setFirmVariables(TGConfigurationContainer &container);

    TProcessedFirm m_processedFirm;
    std::unique_ptr<TGConfigurationContainer> m_databaseList;
    // The list's file could not be read and stays where it was: it is written
    // over only when the user agrees (asked once).
    bool m_unreadListInPlace = false;
    bool m_overwriteUnreadList = false;
    bool m_listSaveRefused = false;
    bool m_listNeverWritten = false;
    // An /ML: name missing from the list is reported once a run.
    bool m_commandLineErrorShown = false;
    // The last connection built an empty database.
    bool m_generatedOnConnect = false;
};

// The report variable "COMPANY_LOGO_POINTER" holds this handle of the firm's
// logo (a 32-bit Integer cannot hold an address); the report engine resolves it.
inline constexpr qint32 kCompanyLogoHandle = 1;
const TGPicture *companyLogoOfHandle(qint32 handle);

// The family data module of the program; none before its creation.
extern TQORAbstractDataModule *QORAbstractDataModule;
