#pragma once
// The program's access to one terminal driver for one piece of work: the
// driver library loaded into this process (drivers/<Driver>.so beside the
// program, all 47 exports bound), or the remote terminal broker that loads the
// driver on another computer and runs every call there (TTerminalBrokerClient).
// Either way the host operations below turn the driver's flat calls into
// ordinary calls with text and Boolean results; a call the driver fails raises
// TTerminalDriverInterfaceException (TTerminalBrokerClientException on the
// broker's road) with the driver's text.
//
// One interface is used by one thread at a time. Terminals registered through
// it are not unregistered by it; that is the caller's duty.

#include "MailRepeats.h"
#include "TDateTime.h"
#include "TGException.h"
#include "common/HistoryRedeliveryRule.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <memory>

class TAgentStatusNotificator;
class TDataSet;
class TGConfigurationContainer;
class TTerminalSettings;

KVORIX_EXCEPTION(TTerminalDriverInterfaceException, TGException)

using kvorix::driver::THistoryRedelivery;

// What a driver answers about one kind of person list: whether it takes the
// list, and the options it asks for.
struct TUserListSupport {
    bool supported = false;
    bool onlyUsersWithAccAccordingToCurrTime = false;
    bool saldoRequired = false;
    bool templateRequired = false;
    bool accessPlansRequired = false;
    bool addUsersFromSubterminals = false;
};

// One person of a person list as the driver receives it.
struct TUserInfoRecord {
    QString keyID;
    QString privateNumber;
    QString lastName;
    QString firstName;
    QString pin;
    int relayAccessMask = 0;
    int relayFullAccessMask = 0;
    bool fullAccess = false;
    QString accessPlanList;
    double saldo = 0;
    QString extendedSaldo;
    QByteArray templateBytes; // empty: no template
};

// One history record as the driver delivers it.
struct THistoryRecord {
    QString inTerminalID;
    QString keyID;
    QString operationID;
    TDateTime timeStamp = 0;
    // The mail it came in, where the driver says (historyRecordOrigin).
    TMailOrigin origin;
};

// One log message of the terminal.
struct TLogMessage {
    QString inTerminalID;
    QString description;
    QString category;
    QString comment;
};

class TTerminalDriverInterface {
public:
    // The broker when useRemoteBroker, else the library of the driver name
    // (letters, digits and "_" only). A failure leaves nothing acquired.
    // keepAnswering, when given, is the waiting handler from the start: the
    // broker's connection to its broker is waited for in pieces too.
    static std::unique_ptr<TTerminalDriverInterface> Create(const QString &driverName, bool useRemoteBroker,
                                                            const QString &lineCode, const QString &brokerHost,
                                                            int brokerPort, TAgentStatusNotificator *notificator,
                                                            int brokerTimeoutMs = defaultBrokerTimeoutMs,
                                                            std::function<void()> keepAnswering = {});
    static constexpr int defaultBrokerTimeoutMs = 30000;
    // The time-out of the broker's replies that a terminal's driver parameters
    // set (a line "RBTimeout=<seconds>", 1 to 3600), else the default.
    static int brokerTimeoutMs(const QString &driverParams);

    virtual ~TTerminalDriverInterface() = default;

    const QString &driverName() const { return m_driverName; }

    // The settings written into a container and registered under their ID.
    int registerTerminalSettings(const TTerminalSettings &settings);
    // The settings of the rows, registered.
    int registerTerminalRows(TDataSet &terminalRow, TDataSet *subTerminals);
    // The driver's parameter editor on the settings of the row (no
    // sub-terminals); serviceCommands lets the editor send service commands
    // (the caller grants it to administrators and in maintenance mode).
    bool editTerminalRowParams(QString &paramsText, TDataSet &terminalRow, bool serviceCommands = false);

    virtual QString getSupportedTypeCodeList() = 0;
    virtual QString getSupportedCommTypes(const QString &typeCode) = 0;
    virtual QString getSupportedCommParams(const QString &typeCode, int commType) = 0;
    // True when the user confirmed the editor; only then is the text replaced.
    virtual bool editParams(QString &paramsText, const TGConfigurationContainer &settings) = 0;
    virtual int registerTerminal(const QString &terminalID, const TGConfigurationContainer &settings) = 0;
    // A negative handle (not registered) is ignored.
    virtual void unRegisterTerminal(int handle) = 0;
    virtual QString getLastErrorMsg(int handle) = 0;

    virtual void beginCommunication(int handle, int reason, const QString &connectionString) = 0;
    virtual void endCommunication(int handle) = 0;
    virtual QString testOfConnection(int handle) = 0;
    virtual QString readCurrentKeyID(int handle, int timeoutMS, bool showSplash) = 0;
    // Whether readCurrentKeyID can give a card at this terminal; a driver
    // that cannot say is taken for one that may.
    virtual bool readCurrentKeyIDSupported(int handle) = 0;
    virtual void sendCurrentDateTime(int handle, TDateTime dateTime) = 0;
    virtual void sendTerminalSetting(int handle, const QString &name) = 0;

    virtual bool operationsAreSupported(int handle) = 0;
    virtual void beginOfOperationsSending(int handle, int count) = 0;
    virtual void sendOperation(int handle, const QString &operationID, const QString &operationName, int unlock,
                               bool last) = 0;
    virtual void endOfOperationsSending(int handle) = 0;

    virtual bool defaultOperationTimesAreSupported(int handle) = 0;
    virtual void beginOfDefaultOperationTimesSending(int handle, int count) = 0;
    virtual void sendDefaultOperationTime(int handle, const QString &operationID, TDateTime timeFrom,
                                          TDateTime timeTo, int relayMask, bool last) = 0;
    virtual void endOfDefaultOperationTimesSending(int handle) = 0;

    // The four questions of the person lists. saldoIsSupported leaves
    // saldoRequired and templatesAreSupported templateRequired as they are.
    virtual TUserListSupport userInformaitonsAreSupported(int handle) = 0;
    virtual TUserListSupport unlockRestrictionInformaitonsAreSupported(int handle) = 0;
    virtual TUserListSupport saldoIsSupported(int handle) = 0;
    virtual TUserListSupport templatesAreSupported(int handle) = 0;
    virtual void beginOfUserInfoSending(int handle, int infoType, int count) = 0;
    // A template longer than the driver's 4096 bytes is refused.
    virtual void sendUserInfo(int handle, const TUserInfoRecord &user, bool last) = 0;
    virtual void endOfUserInfoSending(int handle) = 0;
    // After a person list: when the driver left every person out, so that the
    // terminal kept the list it held, how many cards that list holds (-1 when
    // the terminal does not say); nothing otherwise, and nothing from a driver
    // that cannot tell. An empty list sent next empties the terminal's.
    virtual std::optional<int> userListKept(int handle)
    {
        (void)handle;
        return std::nullopt;
    }

    virtual void beginOfAccessPlansSending(int handle, int count) = 0;
    virtual void sendAccessPlan(int handle, int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                int readerMask, bool last) = 0;
    virtual void endOfAccessPlansSending(int handle) = 0;

    virtual bool permanentRelayClosuresSupported(int handle) = 0;
    virtual void beginOfPermanentRelayClosureSending(int handle, int count) = 0;
    virtual void sendPermanentRelayClosure(int handle, int relayMask, TDateTime timeFrom, TDateTime timeTo,
                                           int weekDayMask, bool last) = 0;
    virtual void endOfPermanentRelayClosureSending(int handle) = 0;

    virtual bool LOGMessagesSupported(int handle) = 0;
    virtual int beginLOGMessagesReceiving(int handle, bool &threadedWriting) = 0;
    // Answers whether it was the last message.
    virtual bool receiveLOGMessage(int handle, TLogMessage &message) = 0;
    virtual void endLOGMessagesReceiving(int handle) = 0;

    virtual bool historyReceivingSupported(int handle) = 0;
    virtual int beginHistoryReceiving(int handle, bool &threadedWriting) = 0;
    // Answers whether it was the last record. The record's time stamp goes in
    // and comes back as the driver wrote it, with the mail it came in where
    // the driver says (historyRecordOrigin; none on the broker's road). When the driver fails the record,
    // afterErrorCanContinue holds its answer before the exception leaves.
    virtual bool receiveOfHistoryRecord(int handle, THistoryRecord &record, bool &afterErrorCanContinue) = 0;
    virtual void endHistoryReceiving(int handle) = 0;
    // What the terminal delivers again of a read never confirmed to it, as
    // its driver declares it; the whole transfer where it declares nothing.
    virtual THistoryRedelivery historyRedelivery(int handle) = 0;
    // After receiveOfHistoryRecord (delivered or failed): whether the terminal
    // refused to take the record delivered before it when the driver
    // acknowledged it, so that it still held that record then (another read
    // may have taken it since). False where the driver cannot tell, and on
    // the broker's road, which cannot ask.
    virtual bool historyRecordKept(int handle)
    {
        (void)handle;
        return false;
    }
    // From any thread, while a call of the terminal may be on its way: that
    // call gives up soon where the driver can (its transfer stops); nothing
    // where it cannot.
    virtual void requestStop(int handle) { (void)handle; }

    // The largest template the driver's buffer takes.
    static constexpr int templateBufferSize = 4096;

    // Told every twentieth of a second, in the caller's thread, while a call
    // that talks to the terminal is on its way, so that the caller's windows
    // keep answering. Without one, the calls simply hold the caller.
    virtual void setWaitingHandler(std::function<void()> keepAnswering) = 0;

    // Runs a loop of calls that talk to the terminal (a transfer, record by
    // record) as a whole in a thread that talks to the terminal, not the
    // caller's, while the caller's thread is told whileWaiting every twentieth
    // of a second until the loop has ended; the loop's exception reaches the
    // caller. The loop and whileWaiting hand over to each other what they
    // share. Answers false, having run nothing, where the calls can only be
    // made in the caller's thread.
    virtual bool runLoopAside(const std::function<void()> &loop, const std::function<void()> &whileWaiting)
    {
        (void)loop;
        (void)whileWaiting;
        return false;
    }

protected:
    explicit TTerminalDriverInterface(const QString &driverName) : m_driverName(driverName) {}
    // Refuses a template that does not fit the driver's buffer.
    static void checkTemplateSize(const TUserInfoRecord &user);

private:
    QString m_driverName;
};
