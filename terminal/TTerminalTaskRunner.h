#pragma once
// A terminal task from the main window's action to its event-log entry: the
// presence rows are seeded, the terminal list and the operation map built,
// and the first terminal (the first master of the list) is read (its log
// messages, its history) and then, by the mode, uploaded to:
//   0 read the history, 1 generate the settings, 2 generate the operations,
//   3 set the date and time.
// Failures of the task reach the user through the task-status reporter and
// the event log, not as exceptions, also those of the database as the task
// starts (the presence rows not seeded, the connection lost). One task
// at a time: a task asked for while one runs (through the event pumping of its
// progress window) is refused.
//
// A task holds its terminal (TTerminalLease) from before the driver is reached
// until the terminal is given back, so that no other copy of the program, on
// this computer or another, works with it meanwhile; a terminal held by
// another copy makes the task fail with a message that says who holds it and
// until when.
//
// The runner works on a connection, a user name and the application
// identifier; the application's data module owns it, and the unattended
// reader has one of its own.

#include "TAgentStatusNotificator.h"
#include "TDateTime.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TConnection;
class TOffLineTerminal;

class TTerminalTaskRunner {
public:
    enum TMode { tmReadHistory = 0, tmSettings = 1, tmOperations = 2, tmDateTime = 3 };

    TTerminalTaskRunner(TConnection &connection, const QString &applicationID, const QString &userName);

    // Runs the task and shows its result (with the user interface on). Answers
    // the task's result (0 success, 1 error, 2 aborted), or -1 when a task was
    // already running and this one was refused. The task works on the master
    // terminal of the code given, on the first one without a code.
    int RunTerminalTask(int mode, const QString &terminalCode = QString());
    bool isTaskRunning() const { return m_running; }
    // Asks the task running now (from any thread) to end between two records
    // of its history read: the records taken are stored but not confirmed to
    // the terminal, which delivers them again, and no upload follows; a
    // transfer the driver waits for gives up. Asked while no task runs, it
    // stops the next task so (a runner made for one task is never missed).
    void requestStop();

    void SeedMonitoringTable();
    // The code of the first master terminal in the order of codes; empty
    // when there is none.
    QString GetFirstTerminalCode();
    void LogTaskResult(const QString &terminalCode, TAgentStatusNotificator &reporter);

    // Whether the reporter shows windows and the result dialog (on by default).
    void setShowUI(bool on) { m_showUI = on; }
    // What the others are told works with a terminal during a task of this
    // runner ("Kvorix, uživatel NOVAK" by default).
    void setHolderName(const QString &who) { m_holderName = who; }
    // Off: a task that had nothing to do (a read of no record without an
    // upload, or a terminal that another copy held) writes no event-log entry.
    void setLogEveryTask(bool on) { m_logEveryTask = on; }
    // Told when a task begins and ends (to disable the actions that start tasks).
    void setRunningChanged(std::function<void(bool)> handler) { m_runningChanged = std::move(handler); }
    // For tests: the reporter's windows, the clock, and a look at each
    // off-line terminal before its reads.
    void setWindows(TAgentStatusNotificator::TWindows windows) { m_windows = std::move(windows); }
    void setClock(std::function<TDateTime()> clock) { m_clock = std::move(clock); }
    void setTerminalPrepared(std::function<void(TOffLineTerminal &)> handler) { m_terminalPrepared = std::move(handler); }
    // The reporter of the last task, until the next one begins.
    const TAgentStatusNotificator *lastReporter() const { return m_lastReporter.get(); }
    int lastRecordCount() const { return m_lastRecordCount; }
    // Whether the last task found its terminal held by another copy, and
    // whether its upload (of a mode 1 to 3) went without error.
    bool lastTerminalBusy() const { return m_lastBusy; }
    bool lastUploadDone() const { return m_lastUploadDone; }

private:
    QString finalMessage(int mode, int result, int records) const;

    TConnection &m_connection;
    QString m_applicationID;
    QString m_userName;
    bool m_running = false;
    bool m_showUI = true;
    std::function<void(bool)> m_runningChanged;
    std::optional<TAgentStatusNotificator::TWindows> m_windows;
    std::function<TDateTime()> m_clock;
    std::function<void(TOffLineTerminal &)> m_terminalPrepared;
    std::unique_ptr<TAgentStatusNotificator> m_lastReporter;
    int m_lastRecordCount = 0;
    QString m_holderName;
    bool m_logEveryTask = true;
    bool m_lastBusy = false;
    bool m_lastUploadDone = false;
    // The reporter of the running task, for requestStop.
    std::mutex m_stopLock;
    TAgentStatusNotificator *m_current = nullptr;
    bool m_stopPending = false;
};
