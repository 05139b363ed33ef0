#pragma once
// A terminal task from the main window's action to its event-log entry: the
// presence rows are seeded, the terminal list and the operation map built,
// and a master terminal (the first of the list unless one is named) is read
// (its log messages, its history) and then, by the mode, uploaded to:
//   0 read the history, 1 generate the settings, 2 generate the operations,
//   3 set the date and time.
// Where there are several master terminals, the result names the terminal;
// a task may also run on several terminals one after another, with one
// result at the end.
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
// Every task, before its own terminal is read, stores what this account's
// spools hold for the other terminals (SpoolReplay.h): a read that took
// records and could not commit them does not leave them waiting for that
// terminal's next read.
//
// The runner works on a connection, a user name and the application
// identifier; the application's data module owns it, and the unattended
// reader has one of its own.

#include "TAgentStatusNotificator.h"
#include "TDateTime.h"
#include "THistoryReception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TConnection;
class TOffLineTerminal;
class TOperationIDMappingList;
class TTerminalSettingsList;

// A master terminal a task may work on.
struct TTaskTerminal {
    QString code;
    QString description;
    // "A1 (Vrátnice)", the code alone without a description.
    QString label() const;
};

class TTerminalTaskRunner {
public:
    enum TMode { tmReadHistory = 0, tmSettings = 1, tmOperations = 2, tmDateTime = 3 };
    // Asked which terminals a task works on, given two or more: the codes in
    // the order of work (every code for all of them), none for Storno.
    using TChooser = std::function<QStringList(const QList<TTaskTerminal> &terminals)>;
    // What runTask answers when the chooser gave no terminal.
    static constexpr int kNotChosen = -2;

    TTerminalTaskRunner(TConnection &connection, const QString &applicationID, const QString &userName);

    // Runs the task and shows its result (with the user interface on). Answers
    // the task's result (0 success, 1 error, 2 aborted), or -1 when a task was
    // already running and this one was refused. The task works on the master
    // terminal of the code given, on the first one without a code.
    int RunTerminalTask(int mode, const QString &terminalCode = QString());
    // The task of the main window's menu: on the only master terminal as
    // RunTerminalTask does; with several, on those the chooser gives, one
    // after another (a Storno in one ends the rest), shown as one result.
    // Answers the worst result (error before abort before success), -1 when
    // a task was already running, kNotChosen after a Storno of the choice.
    int runTask(int mode, const TChooser &choose);
    bool isTaskRunning() const { return m_running; }
    // Why a task is asked to stop from outside its window, as the event log says it.
    enum class TStopReason {
        ProgramEnds, // the program is ended (SIGTERM)
        TooLong,     // it ran past the time it is given
    };
    // Asks the task running now (from any thread) to end between two records
    // of its history read: the records taken are stored but not confirmed to
    // the terminal, which delivers them again, and no upload follows; a
    // transfer the driver waits for gives up. Asked while no task runs, it
    // stops the next task so (a runner made for one task is never missed).
    void requestStop(TStopReason reason = TStopReason::ProgramEnds);

    void SeedMonitoringTable();
    // The code of the first master terminal in the order of codes; empty
    // when there is none.
    QString GetFirstTerminalCode();
    // The master terminals in the order of their codes.
    QList<TTaskTerminal> taskTerminals();
    // The name of a task of the mode, as its windows are titled.
    static QString taskName(int mode);
    void LogTaskResult(const QString &terminalCode, TAgentStatusNotificator &reporter);

    // Whether the reporter shows windows and the result dialog (on by default).
    void setShowUI(bool on) { m_showUI = on; }
    // What the others are told works with a terminal during a task of this
    // runner ("Kvorix, uživatel NOVAK" by default).
    void setHolderName(const QString &who) { m_holderName = who; }
    // Off: a task that had nothing to do (a read of no record without an
    // upload, or a terminal that another copy held) writes no event-log entry.
    void setLogEveryTask(bool on) { m_logEveryTask = on; }
    // Off: the other terminals' spools are left to the caller (the
    // unattended reader stores them in its rounds).
    void setReplaysOtherSpools(bool on) { m_replaysOtherSpools = on; }
    // Told when a task begins and ends (to disable the actions that start tasks).
    void setRunningChanged(std::function<void(bool)> handler) { m_runningChanged = std::move(handler); }
    // For tests: the reporter's windows, the clock, and a look at each
    // off-line terminal before its reads.
    void setWindows(TAgentStatusNotificator::TWindows windows) { m_windows = std::move(windows); }
    void setClock(std::function<TDateTime()> clock) { m_clock = std::move(clock); }
    // For tests beside setClock: the database server's clock (TOffLineTerminal::setServerClock).
    void setServerClock(std::function<std::optional<TDateTime>()> clock) { m_serverClock = std::move(clock); }
    void setTerminalPrepared(std::function<void(TOffLineTerminal &)> handler) { m_terminalPrepared = std::move(handler); }
    // The reporter of the last task, until the next one begins.
    const TAgentStatusNotificator *lastReporter() const { return m_lastReporter.get(); }
    int lastRecordCount() const { return m_lastRecordCount; }
    // Of the last read's records, what is not in the attendance as a punch.
    const THistoryReception::TOutsideAttendance &lastOutsideAttendance() const { return m_lastOutside; }
    // The records the last read took that wait in its spool, not stored.
    int lastKeptInSpool() const { return m_lastKeptInSpool; }
    // Whether the last task found its terminal held by another copy, and
    // whether its upload (of a mode 1 to 3) went without error.
    bool lastTerminalBusy() const { return m_lastBusy; }
    bool lastUploadDone() const { return m_lastUploadDone; }

private:
    struct Running;
    QString finalMessage(int mode, int result, int records) const;
    // A task the user stopped: what was stored, and what stays in the
    // terminal or was not sent.
    QString stoppedMessage(int mode, int records, bool uploadBegun, const QString &stopReason) const;
    // One task on one terminal, the runner already marked running; shows its
    // result when showResult is on (and the user interface too).
    int runOne(int mode, const QString &terminalCode, bool showResult);
    // The spools of the terminals but code into the database; what they
    // stored counts among the task's records.
    void replayOtherSpools(const TTerminalSettingsList &terminals, const TOperationIDMappingList &operations,
                           const QString &code, TAgentStatusNotificator &reporter, int &records,
                           THistoryReception::TOutsideAttendance &outside);
    // The tasks of the terminals one after another, and one result of them all.
    int runEach(int mode, const QList<TTaskTerminal> &terminals);

    TConnection &m_connection;
    QString m_applicationID;
    QString m_userName;
    bool m_running = false;
    bool m_showUI = true;
    std::function<void(bool)> m_runningChanged;
    std::optional<TAgentStatusNotificator::TWindows> m_windows;
    std::function<TDateTime()> m_clock;
    std::function<std::optional<TDateTime>()> m_serverClock;
    std::function<void(TOffLineTerminal &)> m_terminalPrepared;
    std::unique_ptr<TAgentStatusNotificator> m_lastReporter;
    int m_lastRecordCount = 0;
    int m_lastKeptInSpool = 0;
    THistoryReception::TOutsideAttendance m_lastOutside;
    QString m_holderName;
    bool m_logEveryTask = true;
    bool m_replaysOtherSpools = true;
    bool m_lastBusy = false;
    bool m_lastUploadDone = false;
    // The reporter of the running task, for requestStop; whether a stop was
    // asked for during the tasks of several terminals, and one asked while no
    // task ran, for the next task.
    std::mutex m_stopLock;
    TAgentStatusNotificator *m_current = nullptr;
    bool m_stopAsked = false;
    bool m_stopPending = false;
    std::optional<TStopReason> m_stopReason;
    // "Úloha terminálu "T1" přerušena ukončením programu.", as the stop's reason says.
    QString stoppedText(const QString &terminalCode);
};
