#pragma once
// The program's data module: the family data module (connection, login,
// database check, processed firm) with the terminal task runner, through which
// the main window starts the terminal tasks.

#include "TQORAbstractDataModule.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class TTerminalTaskRunner;
struct TTaskTerminal;

class TMainDataModule : public TQORAbstractDataModule {
    Q_OBJECT
public:
    explicit TMainDataModule(QObject *owner = nullptr);
    ~TMainDataModule() override;

    // The runner over the connection and the logged-in user; made at first
    // use, and made again for another user when no task runs.
    TTerminalTaskRunner &terminalTaskRunner();
    // Runs a terminal task (0 read the history, 1 generate the settings, 3 set
    // the date and time) and answers its result, -1 when one already runs.
    // With several master terminals the chooser says on which (the first
    // without one; TTerminalTaskRunner::runTask).
    int RunTerminalTask(int mode, const std::function<QStringList(const QList<TTaskTerminal> &)> &choose = {});
    bool terminalTaskRunning() const;

    // The database file and the server connection string of an entry of the
    // database list (the string unscrambled; empty on any error).
    static QString listedDatabasePath(const TGConfigurationContainer *entry) { return readDatabasePathOf(entry); }
    static QString listedConnectionString(const TGConfigurationContainer *entry)
    {
        return readConnectionStringOf(entry);
    }

private:
    std::unique_ptr<TTerminalTaskRunner> m_runner;
    QString m_runnerUser;
};

// The program's data module; none before its creation.
extern TMainDataModule *MainDataModule;
