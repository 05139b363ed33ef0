#pragma once
// One stretch of work with one terminal (a master with its sub-terminals)
// through one driver: created for one terminal task, it finds the terminal's
// settings, creates the driver interface (the library or the remote broker),
// registers the terminal, reads its log messages and its attendance history
// into the database, uploads settings, operations or the date and time, and
// keeps the terminal's status row. Destruction unregisters the terminal and
// releases the driver. Everything runs in the caller's thread; the writers
// take the records off it when the driver allows queued writing. Every step
// reports to the task-status reporter.
//
// The history read stores what the terminal's spool holds from earlier reads
// before it asks the terminal for anything, and puts every record into the
// spool before it asks for the next one (THistoryReception). It confirms the
// records to the terminal (endHistoryReceiving) only when every record of the
// read is committed; otherwise it ends the communication without confirming,
// so that the terminal keeps what it has not yet forgotten, the spool keeps
// what is not committed, and the read counts as failed.

#include "TAccessPlans.h"
#include "TDateTime.h"
#include "TGException.h"
#include "THistoryReception.h"
#include "TThreadedHistoryWriter.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TAgentStatusNotificator;
class TConnection;
class TOperationIDMappingList;
class TTerminalDriverInterface;
class TTerminalLease;
class TTerminalSettings;
class TTerminalSettingsList;
struct TLogMessage;
struct TUserListSupport;

KVORIX_EXCEPTION(TOffLineTerminalException, TGException)

class TOffLineTerminal {
public:
    // Raises TOffLineTerminalException for a code not in the list, and the
    // driver interface's failures; nothing stays acquired then.
    TOffLineTerminal(TConnection &connection, TAgentStatusNotificator *reporter, const QString &applicationID,
                     const QString &userName, const QString &terminalCode, const TTerminalSettingsList &terminals);
    ~TOffLineTerminal();
    TOffLineTerminal(const TOffLineTerminal &) = delete;
    TOffLineTerminal &operator=(const TOffLineTerminal &) = delete;

    // Each answers whether it went without error; failures reach the user
    // through the reporter (result 1 and log lines). The windows offer
    // "Storno": a read ends after the record in hand (nothing confirmed), an
    // upload after the part in hand, and the result is 2.
    bool ReadLOGMessages(bool beforeUpload, TAgentStatusNotificator &reporter);
    // recordCounter grows by the records the read stored.
    bool ReadHistory(bool beforeUpload, const TOperationIDMappingList &operations, int &recordCounter,
                     TAgentStatusNotificator &reporter);
    // Of what the reads stored, what is not in the attendance as a punch.
    const THistoryReception::TOutsideAttendance &outsideAttendance() const { return m_outside; }
    // The records the last read took that wait in the spool, not stored.
    int keptInSpool() const { return m_keptInSpool; }
    bool SendSettings(TAgentStatusNotificator &reporter);
    bool SendOperations(TAgentStatusNotificator &reporter);
    bool SendDateTime(TAgentStatusNotificator &reporter);

    void UpdateTerminalState(const QString &terminalCode, bool uploadTask, bool failed);
    bool IsMonitoringAppPresent();
    QString GetDefaultOperation(const QString &terminalCode);

    // The person list of one kind (see TAccessPlans.h). leftOutByTime counts
    // the persons left out because their access does not hold at this moment
    // (for a driver that asks for only those).
    void BuildUserList(TAgentStatusNotificator &reporter, std::vector<std::unique_ptr<TUserInfo>> &users,
                       TTerminalAccessPlanList &plans, const TUserListSupport &options, int *leftOutByTime = nullptr);
    // The persons (an employment with a card) that hold a valid card and may
    // use the terminal today, by their own access or by their group's: those
    // a person list of the terminal must carry.
    int CountPersonsWithAccess(bool withSubterminals);
    void LoadGroupAccessPlans(TUserInfo &user, const QString &terminal, const QVariant &validFrom,
                              const QString &group);
    void LoadPersonAccessPlans(TUserInfo &user, const QString &terminal, const QVariant &validFrom);
    void LoadShiftAccessPlans(TUserInfo &user, int readerMask, TDateTime after, TDateTime before);

    const TTerminalSettings &settings() const { return *m_settings; }
    int handle() const { return m_handle; }
    TTerminalDriverInterface &driver() { return *m_driver; }

    // The clock of the uploads and the status row (the machine's by default).
    void setClock(std::function<TDateTime()> clock) { m_clock = std::move(clock); }
    // The database server's clock, none on a database file (for tests:
    // a server's clock of the same moment as setClock's).
    void setServerClock(std::function<std::optional<TDateTime>()> clock) { m_serverClock = std::move(clock); }
    // For tests: given to every history writer of this terminal.
    void setHistoryBatchHook(TThreadedHistoryWriter::TBatchHook hook) { m_batchHook = std::move(hook); }
    // The lease the task holds the terminal by: the history read stores and
    // confirms only while it holds.
    void setLease(const TTerminalLease *lease) { m_lease = lease; }

private:
    // Log messages of the terminal into the event log, as the log read writes them.
    void logMessages(const std::vector<TLogMessage> &messages);
    // "Terminál: <ID> - " and the translated step.
    QString step(const char *text) const;
    QString withID(const char *text) const;
    // The end of a failed read or upload: the communication ended when it was
    // begun, the window closed, the failure counted in the terminal's state
    // (of an upload or of a read) when given, the reporter told; answers false.
    bool failStep(TAgentStatusNotificator &reporter, const std::exception &e, const char *caption, bool communicating,
                  bool windowOpen, std::optional<bool> uploadState);
    // The end of an upload stopped between two of its parts (a Storno): the
    // communication ended when it was begun, the window closed, an upload
    // that had begun counted as failed in the terminal's state, the result 2
    // (unless an error came before); answers false.
    bool stopStep(TAgentStatusNotificator &reporter, bool communicating, bool windowOpen, bool begun);
    void sendOperationRows(class TDataSet &rows, bool withMonitoring, TAgentStatusNotificator &reporter);
    void SendUserInfos(int infoType, const std::vector<std::unique_ptr<TUserInfo>> &users,
                       TAgentStatusNotificator &reporter);
    // After a person list whose every person the driver left out, so that the
    // terminal kept the list it held: the user at the screen is asked whether
    // to empty it (an empty list of the same kind); a task nobody watches
    // never empties it.
    void offerToEmptyKeptList(int infoType, int persons, TAgentStatusNotificator &reporter);
    void SendAccessPlans(const TTerminalAccessPlanList &plans, TAgentStatusNotificator &reporter);
    std::unique_ptr<class TDataSet> operationsQuery();
    TDateTime now() const { return m_clock(); }
    // The newest punch of this terminal stored with a stamp after the computer's clock.
    std::optional<TDateTime> storedPunchAhead(TDateTime computer);
    // Empty when this computer's clock may set the terminal's (ComputerClockCheck.h).
    QString clockDoubt();

    TConnection &m_connection;
    QString m_connectionString;
    QString m_applicationID;
    QString m_userName;
    const TTerminalSettingsList &m_terminals;
    int m_handle = -1;
    std::unique_ptr<TTerminalDriverInterface> m_driver;
    // The reporter whose stop reaches the driver, until this object goes.
    TAgentStatusNotificator *m_stopReporter = nullptr;
    const TTerminalSettings *m_settings = nullptr;
    QString m_defaultOperation;
    std::optional<bool> m_monitoringAppPresent;
    std::function<TDateTime()> m_clock;
    std::function<std::optional<TDateTime>()> m_serverClock;
    // What tells the time besides this computer: the newest stamp of this
    // task's read, and the last good read before it as recorded.
    std::optional<TDateTime> m_newestStamp;
    std::optional<std::optional<TDateTime>> m_lastReadBefore;
    TThreadedHistoryWriter::TBatchHook m_batchHook;
    const TTerminalLease *m_lease = nullptr;
    THistoryReception::TOutsideAttendance m_outside;
    int m_keptInSpool = 0;
};
