#pragma once
// A driver library opened with dlopen and bound by name, as the program does.

#include "DriverExports.h"
#include "QtPrinters.h"

#include <QString>
#include <ostream>
#include <set>
#include <string>
#include <vector>


#define KVORIX_DRIVER_EXPORTS(X)                                                                              \
    X(terminalInterfaceVersion) X(getSupportedTypeCodeList) X(getSupportedCommTypes) X(getSupportedCommParams) \
    X(getDeafutParams) X(editParams) X(registerTerminal) X(unRegisterTerminal) X(getLastErrorMsg)              \
    X(beginCommunication) X(endCommunication) X(testOfConnection) X(infoTest) X(readCurrentKeyID)              \
    X(readCurrentKeyIDSupported) X(readCurrentTemplate) X(sendCurrentDateTime) X(sendTerminalSetting) X(operationsAreSupported)             \
    X(beginOfOperationsSending) X(sendOperation) X(endOfOperationsSending)                                     \
    X(defaultOperationTimesAreSupported) X(beginOfDefaultOperationTimesSending) X(sendDefaultOperationTime)    \
    X(endOfDefaultOperationTimesSending) X(userInformaitonsAreSupported)                                       \
    X(unlockRestrictionInformaitonsAreSupported) X(saldoIsSupported) X(templatesAreSupported)                 \
    X(beginOfUserInfoSending) X(sendUserInfo) X(endOfUserInfoSending) X(userListKept) X(beginOfAccessPlansSending)             \
    X(sendAccessPlan) X(endOfAccessPlansSending) X(permanentRelayClosuresSupported)                           \
    X(beginOfPermanentRelayClosureSending) X(sendPermanentRelayClosure) X(endOfPermanentRelayClosureSending)   \
    X(LOGMessagesSupported) X(beginLOGMessagesReceiving) X(receiveLOGMessage) X(endLOGMessagesReceiving)       \
    X(historyReceivingSupported) X(beginHistoryReceiving) X(receiveOfHistoryRecord) X(endHistoryReceiving)      \
    X(historyRedelivery) X(historyRecordKept) X(historyRecordOrigin)                                           \
    X(requestStop) X(terminalWays)

class DriverLibrary {
public:
    explicit DriverLibrary(const char *path);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    // Names of the exports that did not resolve.
    const std::vector<std::string> &missing() const { return m_missing; }
    void close();

#define KVORIX_DECLARE_EXPORT(name) decltype(&::name) name = nullptr;
    KVORIX_DRIVER_EXPORTS(KVORIX_DECLARE_EXPORT)
#undef KVORIX_DECLARE_EXPORT

    // Convenience: registers with a stream, answers the handle; the error text
    // goes to *error when given.
    int registerBytes(const QString &terminalID, const QByteArray &settings, QString *error = nullptr);
    QString lastError(int handle);

private:
    void *m_handle = nullptr;
    std::vector<std::string> m_missing;
};

// The names of the exports.
std::vector<std::string> driverExportNames();

// The symbols a shared library defines in its dynamic symbol table (nm -D);
// empty when nm fails.
std::set<std::string> definedDynamicSymbols(const char *path);

// A caller's text buffer of N characters and its zero, with guard characters
// behind it that a driver must never touch.
class TextBuffer {
public:
    explicit TextBuffer(int size, char16_t fill = u'#');
    char16_t *data() { return m_chars.data(); }
    QString text() const;
    bool guardIntact() const;
    bool terminated() const;

private:
    static constexpr int guard = 16;
    static constexpr char16_t guardChar = 0xBEEF;
    int m_size;
    std::vector<char16_t> m_chars;
};
