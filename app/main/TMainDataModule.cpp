/*
 * Keeps the global pointer to the data module and builds the terminal task runner on demand for
 * the logged-in user; the calls that start or query a task share that one runner.
 */
#include "TMainDataModule.h"

#include "DBSecurity.h"
#include "TTerminalTaskRunner.h"

TMainDataModule *MainDataModule = nullptr;

TMainDataModule::TMainDataModule(QObject *owner) : TQORAbstractDataModule(owner)
{
    setObjectName(QStringLiteral("MainDataModule"));
    MainDataModule = this;
}

TMainDataModule::~TMainDataModule()
{
    m_runner.reset();
    if (MainDataModule == this)
        MainDataModule = nullptr;
}

TTerminalTaskRunner &TMainDataModule::terminalTaskRunner()
{
    const QString user = security() ? security()->userName() : QString();
    // A running task keeps its runner even when the user has changed; the runner is replaced at
    // the first call after the task ends.
    if (!m_runner || (m_runnerUser != user && !m_runner->isTaskRunning())) {
        m_runner = std::make_unique<TTerminalTaskRunner>(connection(), getApplicationID(), user);
        m_runnerUser = user;
    }
    return *m_runner;
}

int TMainDataModule::RunTerminalTask(int mode, const std::function<QStringList(const QList<TTaskTerminal> &)> &choose)
{
    return terminalTaskRunner().runTask(mode, choose);
}

bool TMainDataModule::terminalTaskRunning() const
{
    return m_runner && m_runner->isTaskRunning();
}
