#pragma once
// The program's side of the remote terminal broker: a service on another
// computer that loads the terminal's driver there, locks the terminal's line
// for one client at a time and runs driver calls for it. One TCP connection
// per driver interface. The conversation, in lines ending in CR LF:
//   LOAD <line code> <driver>  -> OK | LOCKED (wait 500 ms, ask again) | ERR
//   CALL <export>, then the parameter container as its saved stream
//                              -> OK, a 32-bit big-endian byte count and the
//                                 result container | ERR
//   UNLOAD                     -> OK | ERR
//   EXIT                       -> any line within 3 s, then the connection closes
// ERR is followed by text lines and a line ".". A reply is judged by its first
// word, in any letter case.
//
// Every wait for the broker ends after the time-out; a silent broker, a reply
// that is none of the above, a line, an error report or a result longer than
// allowed, a negative byte count or a dropped connection are protocol
// failures: the connection is closed at once and never used again, and every
// later call fails without touching the network. A line code or driver name
// with a control character is refused before anything is sent, and what the
// broker answers reaches the user with its control characters and bytes that
// are no UTF-8 as visible escapes (BrokerText.h).
//
// The link is neither encrypted nor authenticated: the broker's protocol has
// neither, and a broker on an untrusted network must be reached through a
// tunnel of the network's own.

#include "TTerminalDriverInterface.h"

#include "BrokerSocket.h"

#include <QElapsedTimer>

#include <map>

KVORIX_EXCEPTION(TTerminalBrokerClientException, TTerminalDriverInterfaceException)

class TTerminalBrokerClient final : public TTerminalDriverInterface {
public:
    // Connects and has the broker load the driver; a failure of either leaves
    // nothing open.
    // lockedRetryPauseMs: the pause between two LOAD lines while the line is locked.
    // keepAnswering: the waiting handler from the start, the connection included.
    TTerminalBrokerClient(const QString &driverName, const QString &lineCode, const QString &host, int port,
                          TAgentStatusNotificator *notificator, int timeoutMs = defaultBrokerTimeoutMs,
                          int lockedRetryPauseMs = defaultLockedRetryPauseMs,
                          std::function<void()> keepAnswering = {});
    static constexpr int defaultLockedRetryPauseMs = 500;
    // Unloads the driver and ends the conversation when the connection is still good.
    ~TTerminalBrokerClient() override;

    // The longest reply line and result container accepted.
    static constexpr int maxLineLength = 16384;
    static constexpr qint32 maxResultSize = 16 * 1024 * 1024;
    // The longest error report accepted: its lines, and their characters together.
    static constexpr int maxErrorReportLines = 200;
    static constexpr int maxErrorReportLength = 65536;

    const QString &lineCode() const { return m_lineCode; }
    bool driverLoaded() const { return m_driverLoaded; }
    bool connected() const { return m_socket && m_socket->isConnected() && !m_broken; }

    QString getSupportedTypeCodeList() override;
    QString getSupportedCommTypes(const QString &typeCode) override;
    QString getSupportedCommParams(const QString &typeCode, int commType) override;
    bool editParams(QString &paramsText, const TGConfigurationContainer &settings) override;
    int registerTerminal(const QString &terminalID, const TGConfigurationContainer &settings) override;
    void unRegisterTerminal(int handle) override;
    QString getLastErrorMsg(int handle) override;
    void beginCommunication(int handle, int reason, const QString &connectionString) override;
    void endCommunication(int handle) override;
    QString testOfConnection(int handle) override;
    QString readCurrentKeyID(int handle, int timeoutMS, bool showSplash) override;
    // The broker's lines cannot ask: the card reading is tried.
    bool readCurrentKeyIDSupported(int) override { return true; }
    void sendCurrentDateTime(int handle, TDateTime dateTime) override;
    void sendTerminalSetting(int handle, const QString &name) override;
    bool operationsAreSupported(int handle) override;
    void beginOfOperationsSending(int handle, int count) override;
    void sendOperation(int handle, const QString &operationID, const QString &operationName, int unlock,
                       bool last) override;
    void endOfOperationsSending(int handle) override;
    bool defaultOperationTimesAreSupported(int handle) override;
    void beginOfDefaultOperationTimesSending(int handle, int count) override;
    void sendDefaultOperationTime(int handle, const QString &operationID, TDateTime timeFrom, TDateTime timeTo,
                                  int relayMask, bool last) override;
    void endOfDefaultOperationTimesSending(int handle) override;
    TUserListSupport userInformaitonsAreSupported(int handle) override;
    TUserListSupport unlockRestrictionInformaitonsAreSupported(int handle) override;
    TUserListSupport saldoIsSupported(int handle) override;
    TUserListSupport templatesAreSupported(int handle) override;
    void beginOfUserInfoSending(int handle, int infoType, int count) override;
    void sendUserInfo(int handle, const TUserInfoRecord &user, bool last) override;
    void endOfUserInfoSending(int handle) override;
    void beginOfAccessPlansSending(int handle, int count) override;
    void sendAccessPlan(int handle, int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask, int readerMask,
                        bool last) override;
    void endOfAccessPlansSending(int handle) override;
    bool permanentRelayClosuresSupported(int handle) override;
    void beginOfPermanentRelayClosureSending(int handle, int count) override;
    void sendPermanentRelayClosure(int handle, int relayMask, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                   bool last) override;
    void endOfPermanentRelayClosureSending(int handle) override;
    bool LOGMessagesSupported(int handle) override;
    int beginLOGMessagesReceiving(int handle, bool &threadedWriting) override;
    bool receiveLOGMessage(int handle, TLogMessage &message) override;
    void endLOGMessagesReceiving(int handle) override;
    bool historyReceivingSupported(int handle) override;
    int beginHistoryReceiving(int handle, bool &threadedWriting) override;
    bool receiveOfHistoryRecord(int handle, THistoryRecord &record, bool &afterErrorCanContinue) override;
    void endHistoryReceiving(int handle) override;
    // The broker's lines cannot ask, but the broker runs the driver of this
    // name, which this computer has too: its copy here declares the family's
    // rule without a word to the terminal. A driver missing here gives the
    // whole transfer, as a driver that declares nothing.
    THistoryRedelivery historyRedelivery(int handle) override;

    // The connection stays in the caller's thread; the handler is told
    // between pieces of the wait for the broker's reply.
    void setWaitingHandler(std::function<void()> keepAnswering) override { m_keepAnswering = std::move(keepAnswering); }

private:
    void connectToBroker(const QString &host, int port);
    void LoadDriver();
    void UnloadDriver();
    void Disconnect();
    // Sends the call and its parameters; the result replaces them.
    void CallDriver(const char *exportName, TGConfigurationContainer &container);
    // A call of a terminal's handle with nothing to read back.
    void callHandle(const char *exportName, int handle);
    bool callBoolean(const char *exportName, int handle);
    TUserListSupport callUserList(const char *exportName, int handle, bool withSaldo, bool withTemplate);

    void checkUsable() const;
    void sendLine(const QString &line);
    void sendBytes(const QByteArray &bytes);
    QString readLine(const QElapsedTimer &started);
    QByteArray readExactly(qint64 size, const QElapsedTimer &started);
    // The reply's first word, upper-cased.
    static QString replyWord(const QString &line);
    [[noreturn]] void raiseErrorReport(const QElapsedTimer &started);
    [[noreturn]] void raiseUnknownReply(const QString &line);
    // Closes the connection for good.
    void breakConnection();
    // Closes the connection for good and raises the failure.
    [[noreturn]] void protocolFailure(const QString &reason);
    bool waitForData(const QElapsedTimer &started);
    // Pauses between two LOAD lines, polling the status; raises on an abort.
    void waitWhileLocked(class TAbstractSplash *splash);

    // The terminals registered, by the broker's handle: their ID and settings.
    struct Registered {
        QString id;
        QByteArray settings;
    };
    std::map<int, Registered> m_registered;

    std::unique_ptr<TBrokerSocket> m_socket;
    QString m_lineCode;
    TAgentStatusNotificator *m_notificator;
    int m_timeoutMs;
    int m_lockedRetryPause;
    bool m_driverLoaded = false;
    bool m_broken = false;
    std::function<void()> m_keepAnswering;
};
