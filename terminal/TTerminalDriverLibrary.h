#pragma once
// The driver library loaded into this process: drivers/<Driver>.so beside the
// program, opened with dlopen, its interface version checked (14) and its 47
// exports bound by name (and readCurrentKeyIDSupported, userListKept,
// historyRedelivery, historyRecordKept, historyRecordOrigin and requestStop where the driver has
// them). Loading with binding, and unloading, are serialized
// across the process (DriverLoadLock); calls are not. With a waiting handler,
// the exports that talk to the terminal run in a thread of the interface's
// own (TDriverCallsAside); the others (the editor, the card reading with the
// driver's own windows, registering) stay in the caller's thread. A driver
// window asked for by a call aside (the connection test of a reader head)
// comes up in the window thread, which goes on handling its events while the
// call waits.

#include "TDriverCallsAside.h"
#include "TTerminalDriverInterface.h"
#include "common/DriverExports.h"

#include <memory>
#include <mutex>

// Serializes loading and binding, and freeing, of driver libraries.
std::mutex &DriverLoadLock();

class TTerminalDriverLibrary final : public TTerminalDriverInterface {
public:
    // The driver name may hold letters, digits and "_" only: it names a file
    // in the drivers folder and nothing else.
    explicit TTerminalDriverLibrary(const QString &driverName);
    ~TTerminalDriverLibrary() override;

    // The file the name stands for.
    static QString driverFileName(const QString &driverName);
    QString fileName() const { return m_fileName; }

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
    bool readCurrentKeyIDSupported(int handle) override;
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
    std::optional<int> userListKept(int handle) override;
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
    THistoryRedelivery historyRedelivery(int handle) override;
    bool historyRecordKept(int handle) override;
    // Where the library has requestStop; directly, not aside (a call is on its way there).
    void requestStop(int handle) override;

    void setWaitingHandler(std::function<void()> keepAnswering) override;
    // In the thread of the calls aside, or without a waiting handler in a
    // thread of the loop's own.
    bool runLoopAside(const std::function<void()> &loop, const std::function<void()> &whileWaiting) override;

private:
    void load();
    void bind();
    void unload();
    // Raises the prefix and the driver's text when the export answered 0.
    void check(std::int32_t answer, int handle, const QString &prefix);
    bool supported(std::int32_t (*query)(std::int32_t, std::int32_t *), int handle, const char *prefix);
    // An export that talks to the terminal, aside when a waiting handler is set.
    template <class Export, class... Args>
    std::int32_t talk(Export function, Args... args)
    {
        if (!m_aside)
            return function(args...);
        std::int32_t answer = 0;
        m_aside->run([&] { answer = function(args...); });
        return answer;
    }

    QString m_fileName;
    void *m_library = nullptr;
    std::unique_ptr<TDriverCallsAside> m_aside;

#define KVORIX_HOST_EXPORT(name) decltype(&::name) m_##name = nullptr;
    KVORIX_HOST_EXPORT(terminalInterfaceVersion)
    KVORIX_HOST_EXPORT(getSupportedTypeCodeList)
    KVORIX_HOST_EXPORT(getSupportedCommTypes)
    KVORIX_HOST_EXPORT(getSupportedCommParams)
    KVORIX_HOST_EXPORT(getDeafutParams)
    KVORIX_HOST_EXPORT(editParams)
    KVORIX_HOST_EXPORT(registerTerminal)
    KVORIX_HOST_EXPORT(unRegisterTerminal)
    KVORIX_HOST_EXPORT(getLastErrorMsg)
    KVORIX_HOST_EXPORT(beginCommunication)
    KVORIX_HOST_EXPORT(endCommunication)
    KVORIX_HOST_EXPORT(testOfConnection)
    KVORIX_HOST_EXPORT(infoTest)
    KVORIX_HOST_EXPORT(readCurrentKeyID)
    KVORIX_HOST_EXPORT(readCurrentTemplate)
    KVORIX_HOST_EXPORT(sendCurrentDateTime)
    KVORIX_HOST_EXPORT(sendTerminalSetting)
    KVORIX_HOST_EXPORT(operationsAreSupported)
    KVORIX_HOST_EXPORT(beginOfOperationsSending)
    KVORIX_HOST_EXPORT(sendOperation)
    KVORIX_HOST_EXPORT(endOfOperationsSending)
    KVORIX_HOST_EXPORT(defaultOperationTimesAreSupported)
    KVORIX_HOST_EXPORT(beginOfDefaultOperationTimesSending)
    KVORIX_HOST_EXPORT(sendDefaultOperationTime)
    KVORIX_HOST_EXPORT(endOfDefaultOperationTimesSending)
    KVORIX_HOST_EXPORT(userInformaitonsAreSupported)
    KVORIX_HOST_EXPORT(unlockRestrictionInformaitonsAreSupported)
    KVORIX_HOST_EXPORT(saldoIsSupported)
    KVORIX_HOST_EXPORT(templatesAreSupported)
    KVORIX_HOST_EXPORT(beginOfUserInfoSending)
    KVORIX_HOST_EXPORT(sendUserInfo)
    KVORIX_HOST_EXPORT(endOfUserInfoSending)
    KVORIX_HOST_EXPORT(beginOfAccessPlansSending)
    KVORIX_HOST_EXPORT(sendAccessPlan)
    KVORIX_HOST_EXPORT(endOfAccessPlansSending)
    KVORIX_HOST_EXPORT(permanentRelayClosuresSupported)
    KVORIX_HOST_EXPORT(beginOfPermanentRelayClosureSending)
    KVORIX_HOST_EXPORT(sendPermanentRelayClosure)
    KVORIX_HOST_EXPORT(endOfPermanentRelayClosureSending)
    KVORIX_HOST_EXPORT(LOGMessagesSupported)
    KVORIX_HOST_EXPORT(beginLOGMessagesReceiving)
    KVORIX_HOST_EXPORT(receiveLOGMessage)
    KVORIX_HOST_EXPORT(endLOGMessagesReceiving)
    KVORIX_HOST_EXPORT(historyReceivingSupported)
    KVORIX_HOST_EXPORT(beginHistoryReceiving)
    KVORIX_HOST_EXPORT(receiveOfHistoryRecord)
    KVORIX_HOST_EXPORT(endHistoryReceiving)
    KVORIX_HOST_EXPORT(readCurrentKeyIDSupported) // may be missing
    KVORIX_HOST_EXPORT(userListKept)              // may be missing
    KVORIX_HOST_EXPORT(historyRedelivery)         // may be missing
    KVORIX_HOST_EXPORT(historyRecordKept)         // may be missing
    KVORIX_HOST_EXPORT(historyRecordOrigin)       // may be missing
    KVORIX_HOST_EXPORT(requestStop) // none where an older library lacks it
#undef KVORIX_HOST_EXPORT
};
