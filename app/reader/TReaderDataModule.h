#pragma once
// The data module of the unattended reader: the program's family data module,
// so that the database is chosen, connected and logged in to as the program
// does it (the configuration kvorix.CCF, a firm of the user's database list
// by name as /ML: chooses it, or a connection text of its own), with what no
// reader may do left out: it asks nobody anything (a question is answered No),
// builds and upgrades no database, and works only with a database whose
// structure is as new as the definition shipped beside the program.
//
// The login of the security types 1 and 2 takes the password the reader was
// given (never from the command line); a user name comes from --user.

#include "ReaderOptions.h"
#include "TQORAbstractDataModule.h"

class TReaderJournal;

class TReaderDataModule : public TQORAbstractDataModule {
    Q_OBJECT
public:
    // The application's identifier must be set and its configuration loaded.
    TReaderDataModule(const TReaderOptions &options, TReaderJournal &journal);
    ~TReaderDataModule() override;

    // Connects and logs in; raises EReaderSetup saying why it could not.
    void start();
    // Connects again after the connection was lost (a new login).
    void reconnect();
    // Whether maintenance.txt stops the programs on this computer now; the
    // journal hears of it when it begins and when it ends.
    bool maintenanceBlocks();

    // The firm of --firm, never a switch of the command line.
    bool getSelectedDatabaseFromCommandLine(QString &name) override;
    // Never writes the user's settings back: the user may be a clerk's (one
    // password, or none, is one user for all) whose program saved newer ones.
    void disconnectFromDatabase(bool storeUserSettings) override;
    // The database as the journal names it (without a password).
    QString databaseText();

private:
    void connectAndLogIn();
    void checkStructureVersion();

    TReaderOptions m_options;
    TReaderJournal &m_journal;
    std::optional<QString> m_password;
    std::optional<QString> m_databasePassword;
    // The login asked for the password (or the name) and had none to give.
    QString m_missingForLogin;
    bool m_passwordGiven = false;
    bool m_maintenance = false;
};
