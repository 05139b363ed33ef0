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
    // The database list (read at first use) and the name chosen last.
    TGConfigurationContainer &databaseList();
    // Writes the list to the user's file; false after the error shown.
    bool saveDatabaseList();
    void setSelectedDatabaseName(const QString &name);

    void setReportVariables(TGConfigurationContainer &container) override;
    void setScriptVariables(TGConfigurationContainer &container) override;
    QString getMDBDatabasePath() override;
    QString getConnectionString() override;
    int connectToDatabase(bool login, bool allowCommandLine) override;
    void disconnectFromDatabase(bool storeUserSettings) override;

    // The row of this computer in SYS_VAR_CONTEXT ("CONNECTION", the
    // computer's name); failures are ignored.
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

private:
    TGConfigurationContainer *listedDatabase(const QString &name);
    // "COMPANY_NAME1" to "COMPANY_DIC" from the processed firm.
    void setFirmVariables(TGConfigurationContainer &container);

    TProcessedFirm m_processedFirm;
    std::unique_ptr<TGConfigurationContainer> m_databaseList;
};

// The report variable "COMPANY_LOGO_POINTER" holds this handle of the firm's
// logo (a 32-bit Integer cannot hold an address); the report engine resolves it.
inline constexpr qint32 kCompanyLogoHandle = 1;
const TGPicture *companyLogoOfHandle(qint32 handle);

// The family data module of the program; none before its creation.
extern TQORAbstractDataModule *QORAbstractDataModule;
