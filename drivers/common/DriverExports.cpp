// The export layer of a driver library: every export finds its terminal (or the
// family class), calls the operation of the same name and turns the outcome into
// -1 or 0, texts into the caller's buffers. Nothing thrown leaves a driver.

#include "DriverExports.h"

#include "DriverText.h"
#include "EditorLibrary.h"
#include "TGConfigurationContainer.h"
#include "TTerminalAPIList.h"

#include <exception>

using namespace kvorix::driver;

namespace kvorix::driver {
namespace {

// Rethrows the captured exception, as that is the way to reach the object behind an exception_ptr.
// A TGException gives its own message, a std::exception its what() read in the local 8-bit
// encoding, anything else a fixed text. Making the text can itself throw, so callers keep this
// call inside a try of their own.
QString failureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TGException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Neznámá chyba ovladače terminálu!");
    }
}

// Output pointers are optional: a null one is skipped, so the host may ask for just the values it
// wants.
void putBool(std::int32_t *out, bool value)
{
    if (out)
        *out = toDriverBool(value);
}

void putInt(std::int32_t *out, int value)
{
    if (out)
        *out = value;
}

// Runs an operation on the terminal behind the handle. A failure becomes that
// terminal's last error; an unknown handle just answers 0 (no terminal exists
// to keep its text: getLastErrorMsg answers it for that handle instead).
template <class Operation>
std::int32_t onTerminal(std::int32_t tHandle, Operation &&operation) noexcept
{
    // Declared outside the try so that the handler can still reach it; it stays null when FindAPI
    // threw. Holding the shared pointer keeps the terminal alive until the call ends, even if the
    // list drops it meanwhile.
    std::shared_ptr<TAbstractTerminalAPI> terminal;
    try {
        terminal = terminalAPIList().FindAPI(tHandle);
        operation(*terminal);
        return driverTrue;
    } catch (...) {
        // Storing the message may fail too. The function is noexcept, so an exception escaping
        // from here would end the process; the second failure is dropped and the caller just gets
        // 0.
        try {
            if (terminal)
                terminal->setLastError(failureMessage(std::current_exception()));
        } catch (...) {
        }
        return driverFalse;
    }
}

// Runs a class-level operation; on a failure the buffer holds the empty text.
template <class Operation>
void onClass(char16_t *dest, int maxChars, Operation &&operation) noexcept
{
    try {
        toDriverBuffer(operation(terminalAPIList().terminalClass()), dest, maxChars);
    } catch (...) {
        // These exports return nothing, so an emptied buffer is the sign of failure; otherwise the
        // caller would read whatever the buffer held before.
        if (dest)
            dest[0] = u'\0';
    }
}

} // namespace
} // namespace kvorix::driver

extern "C" {

// A constant that needs no terminal, so the host can ask for it before registering one.
std::int32_t terminalInterfaceVersion() { return 14; }

// The caller does not pass its buffer's size: the number in the parameter's name is the agreement,
// and the constant given to onClass must match it. The question goes to the family class and so
// needs no handle.
void getSupportedTypeCodeList(char16_t *dest2048)
{
    onClass(dest2048, listTextSize, [](const TTerminalAPIClass &c) { return c.getSupportedTypeCodeList(); });
}

void getSupportedCommTypes(const char16_t *typeCode, char16_t *dest2048)
{
    // The text is converted inside the lambda, so that a failure of the conversion is also caught
    // by onClass and does not leave the driver.
    onClass(dest2048, listTextSize,
            [&](const TTerminalAPIClass &c) { return c.getSupportedCommTypes(fromDriverText(typeCode)); });
}

void getSupportedCommParams(const char16_t *typeCode, std::int32_t commType, char16_t *dest2048)
{
    onClass(dest2048, listTextSize, [&](const TTerminalAPIClass &c) {
        return c.getSupportedCommParams(fromDriverText(typeCode), commType);
    });
}

void getDeafutParams(char16_t *dest4096)
{
    onClass(dest4096, longTextSize, [](const TTerminalAPIClass &c) { return c.getDeafutParams(); });
}

// The family class names the editor library, and that library's answer is returned unchanged. A
// throw becomes 0 without any text, because no terminal is involved that could keep one.
std::int32_t editParams(const void *settings, std::int32_t settingsSize, char16_t *parameters2048)
{
    try {
        return callEditorLibrary(terminalAPIList().terminalClass().getParamsEditorLibName(), settings, settingsSize,
                                 parameters2048);
    } catch (...) {
        return driverFalse;
    }
}

// Returns what RegisterAPI answers, the handle for the later calls. On a failure it returns -1,
// which here means failure although the other exports use -1 for success. The reason goes into the
// caller's buffer, since there is no terminal yet from which getLastErrorMsg could read it.
std::int32_t registerTerminal(const char16_t *terminalID, const void *settings, std::int32_t settingsSize,
                              char16_t *errorText4096)
{
    try {
        // The size comes from the caller: never let the reader run before or
        // beyond the bytes it names.
        if (settingsSize < 0 || (settingsSize > 0 && !settings))
            throw EReadError(QStringLiteral("Chyba čtení dat: data končí dříve, než mají."));
        TGConfigurationContainer container;
        // A size of 0 gets this far even with null settings. A size of -1, or of 12 with a null
        // pointer, has been refused above.
        container.loadFromBytes(static_cast<const char *>(settings), settingsSize);
        return terminalAPIList().RegisterAPI(fromDriverText(terminalID), container);
    } catch (...) {
        // If even the message cannot be made, the buffer is emptied, so the caller does not take
        // old contents for the reason.
        try {
            toDriverBuffer(failureMessage(std::current_exception()), errorText4096, longTextSize);
        } catch (...) {
            if (errorText4096)
                errorText4096[0] = u'\0';
        }
        return -1;
    }
}

// Does not go through onTerminal, because the terminal is being removed, not asked to do
// something. A failure answers 0 and leaves no text behind.
std::int32_t unRegisterTerminal(std::int32_t tHandle)
{
    try {
        terminalAPIList().UnRegisterAPI(tHandle);
        return driverTrue;
    } catch (...) {
        return driverFalse;
    }
}

// Bypasses onTerminal so that a failure while reading the text does not replace the text itself.
// onTerminal does not clear the last error after a success, so the answer describes a call only
// when asked for right after that call returned 0.
void getLastErrorMsg(std::int32_t tHandle, char16_t *dest4096)
{
    try {
        QString text;
        // For an unknown handle the lookup's own message becomes the answer, which explains the 0
        // that onTerminal gave. Other failures go to the outer handler, which empties the buffer.
        try {
            text = terminalAPIList().FindAPI(tHandle)->lastError();
        } catch (const TGException &e) {
            text = e.message();
        }
        toDriverBuffer(text, dest4096, longTextSize);
    } catch (...) {
        if (dest4096)
            dest4096[0] = u'\0';
    }
}

// The connection text is converted inside the lambda, so a failure there also becomes the
// terminal's last error.
std::int32_t beginCommunication(std::int32_t tHandle, std::int32_t reason, const char16_t *connectionString)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        t.beginCommunication(reason, fromDriverText(connectionString));
    });
}

std::int32_t endCommunication(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endCommunication(); });
}

// The buffer is written only after the test has returned. If the test throws, the buffer keeps its
// old contents and the reason has to be read with getLastErrorMsg.
std::int32_t testOfConnection(std::int32_t tHandle, char16_t *result4096)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        QString result;
        t.testOfConnection(result);
        toDriverBuffer(result, result4096, longTextSize);
    });
}

// Two answers must be told apart: the return value says whether the call ran without a failure,
// *result says what the test itself answered. A return of -1 with *result 0 is a test that ran and
// said no.
std::int32_t infoTest(std::int32_t tHandle, char16_t *text1_256, char16_t *text2_256, char16_t *text3_256,
                      std::int32_t *value1, std::int32_t *value2, std::int32_t *value3, std::int32_t *value4,
                      std::int32_t *result)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        QString text1, text2, text3;
        // Starting values give the host a defined 0 for a number that the terminal does not set.
        int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
        const bool answer = t.infoTest(text1, text2, text3, v1, v2, v3, v4);
        toDriverBuffer(text1, text1_256, shortTextSize);
        toDriverBuffer(text2, text2_256, shortTextSize);
        toDriverBuffer(text3, text3_256, shortTextSize);
        putInt(value1, v1);
        putInt(value2, v2);
        putInt(value3, v3);
        putInt(value4, v4);
        putBool(result, answer);
    });
}

// The timeout is passed on as given. When reading fails, keyID256 is left as it was, so the return
// value has to be checked before the buffer is used.
std::int32_t readCurrentKeyID(std::int32_t tHandle, std::int32_t timeoutMS, std::int32_t showSplash,
                              char16_t *keyID256)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        QString keyID;
        t.readCurrentKeyID(timeoutMS, fromDriverBool(showSplash), keyID);
        toDriverBuffer(keyID, keyID256, shortTextSize);
    });
}

// The pattern of the yes-or-no questions: a return of 0 means that the question itself failed and
// *supported was not written. The host must check the return value first.
std::int32_t readCurrentKeyIDSupported(std::int32_t tHandle, std::int32_t *supported)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { putBool(supported, t.readCurrentKeyIDSupported()); });
}

// The buffer and the size pointer are handed on as they are, without the null test that putInt
// makes; what is written to them is up to the terminal's method.
std::int32_t readCurrentTemplate(std::int32_t tHandle, void *templateBuffer, std::int32_t *templateSize)
{
    return onTerminal(tHandle,
                      [&](TAbstractTerminalAPI &t) { t.readCurrentTemplate(templateBuffer, templateSize); });
}

std::int32_t sendCurrentDateTime(std::int32_t tHandle, double dateTime)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.sendCurrentDateTime(dateTime); });
}

std::int32_t sendTerminalSetting(std::int32_t tHandle, const char16_t *name)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.sendTerminalSetting(fromDriverText(name)); });
}

std::int32_t operationsAreSupported(std::int32_t tHandle, std::int32_t *supported)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { putBool(supported, t.operationsAreSupported()); });
}

// This layer keeps no state between the begin, send and end calls and does not compare count with
// the number of items that follow. The host has to keep the order, and the terminal sees the calls
// just as they come.
std::int32_t beginOfOperationsSending(std::int32_t tHandle, std::int32_t count)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.beginOfOperationsSending(count); });
}

// unlock is passed as a number while last is turned into a bool: an unlock of 2 reaches the
// terminal as 2, but last is only yes or no.
std::int32_t sendOperation(std::int32_t tHandle, const char16_t *operationID, const char16_t *operationName,
                           std::int32_t unlock, std::int32_t last)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        t.sendOperation(fromDriverText(operationID), fromDriverText(operationName), unlock, fromDriverBool(last));
    });
}

std::int32_t endOfOperationsSending(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endOfOperationsSending(); });
}

std::int32_t defaultOperationTimesAreSupported(std::int32_t tHandle, std::int32_t *supported)
{
    return onTerminal(tHandle,
                      [&](TAbstractTerminalAPI &t) { putBool(supported, t.defaultOperationTimesAreSupported()); });
}

std::int32_t beginOfDefaultOperationTimesSending(std::int32_t tHandle, std::int32_t count)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.beginOfDefaultOperationTimesSending(count); });
}

// Times and mask are passed on unchanged; only the text and the last flag are converted.
std::int32_t sendDefaultOperationTime(std::int32_t tHandle, const char16_t *operationID, double timeFrom,
                                      double timeTo, std::int32_t relayMask, std::int32_t last)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        t.sendDefaultOperationTime(fromDriverText(operationID), timeFrom, timeTo, relayMask, fromDriverBool(last));
    });
}

std::int32_t endOfDefaultOperationTimesSending(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endOfDefaultOperationTimesSending(); });
}

// The terminal fills bool references while the host gives optional 32-bit integers, so locals
// stand between the two. They start as false, so a flag the terminal leaves alone is reported as
// 0, and nothing is written to the host when the question throws.
std::int32_t userInformaitonsAreSupported(std::int32_t tHandle, std::int32_t *supported,
                                          std::int32_t *onlyUsersWithAccAccordingToCurrTime,
                                          std::int32_t *saldoRequired, std::int32_t *templateRequired,
                                          std::int32_t *accessPlansRequired, std::int32_t *addUsersFromSubterminals)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        bool only = false, saldo = false, templ = false, plans = false, addUsers = false;
        const bool answer = t.userInformaitonsAreSupported(only, saldo, templ, plans, addUsers);
        putBool(supported, answer);
        putBool(onlyUsersWithAccAccordingToCurrTime, only);
        putBool(saldoRequired, saldo);
        putBool(templateRequired, templ);
        putBool(accessPlansRequired, plans);
        putBool(addUsersFromSubterminals, addUsers);
    });
}

// Takes the same five flags in the same order as userInformaitonsAreSupported, but asks another
// method of the terminal, so the host must not reuse one answer for the other.
std::int32_t unlockRestrictionInformaitonsAreSupported(std::int32_t tHandle, std::int32_t *supported,
                                                       std::int32_t *onlyUsersWithAccAccordingToCurrTime,
                                                       std::int32_t *saldoRequired, std::int32_t *templateRequired,
                                                       std::int32_t *accessPlansRequired,
                                                       std::int32_t *addUsersFromSubterminals)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        bool only = false, saldo = false, templ = false, plans = false, addUsers = false;
        const bool answer = t.unlockRestrictionInformaitonsAreSupported(only, saldo, templ, plans, addUsers);
        putBool(supported, answer);
        putBool(onlyUsersWithAccAccordingToCurrTime, only);
        putBool(saldoRequired, saldo);
        putBool(templateRequired, templ);
        putBool(accessPlansRequired, plans);
        putBool(addUsersFromSubterminals, addUsers);
    });
}

// There is no saldo flag here, so templ directly follows only. The arguments are all bool, so two
// of them in the wrong order would still compile; keep the order here equal to that of the
// terminal's method.
std::int32_t saldoIsSupported(std::int32_t tHandle, std::int32_t *supported,
                              std::int32_t *onlyUsersWithAccAccordingToCurrTime, std::int32_t *templateRequired,
                              std::int32_t *accessPlansRequired, std::int32_t *addUsersFromSubterminals)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        bool only = false, templ = false, plans = false, addUsers = false;
        const bool answer = t.saldoIsSupported(only, templ, plans, addUsers);
        putBool(supported, answer);
        putBool(onlyUsersWithAccAccordingToCurrTime, only);
        putBool(templateRequired, templ);
        putBool(accessPlansRequired, plans);
        putBool(addUsersFromSubterminals, addUsers);
    });
}

// Here the template flag is the one left out, and saldo takes the second place that templ has in
// saldoIsSupported.
std::int32_t templatesAreSupported(std::int32_t tHandle, std::int32_t *supported,
                                   std::int32_t *onlyUsersWithAccAccordingToCurrTime, std::int32_t *saldoRequired,
                                   std::int32_t *accessPlansRequired, std::int32_t *addUsersFromSubterminals)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        bool only = false, saldo = false, plans = false, addUsers = false;
        const bool answer = t.templatesAreSupported(only, saldo, plans, addUsers);
        putBool(supported, answer);
        putBool(onlyUsersWithAccAccordingToCurrTime, only);
        putBool(saldoRequired, saldo);
        putBool(accessPlansRequired, plans);
        putBool(addUsersFromSubterminals, addUsers);
    });
}

// sendUserInfo carries no type, so infoType is told to the terminal just here, for the whole
// series of records.
std::int32_t beginOfUserInfoSending(std::int32_t tHandle, std::int32_t infoType, std::int32_t count)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.beginOfUserInfoSending(infoType, count); });
}

// The template is passed as the caller's own pointer and size, not copied here, so the buffer must
// stay valid until the call returns. The two relay masks stay numbers, while fullAccess and last
// become bools.
std::int32_t sendUserInfo(std::int32_t tHandle, const char16_t *keyID, const char16_t *privateNumber,
                          const char16_t *lastName, const char16_t *firstName, const char16_t *pin,
                          std::int32_t relayAccessMask, std::int32_t relayFullAccessMask, std::int32_t fullAccess,
                          const char16_t *accessPlanList, double saldo, const char16_t *extendedSaldo,
                          const void *templateBuffer, std::int32_t templateSize, std::int32_t last)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        t.sendUserInfo(fromDriverText(keyID), fromDriverText(privateNumber), fromDriverText(lastName),
                       fromDriverText(firstName), fromDriverText(pin), relayAccessMask, relayFullAccessMask,
                       fromDriverBool(fullAccess), fromDriverText(accessPlanList), saldo,
                       fromDriverText(extendedSaldo), templateBuffer, templateSize, fromDriverBool(last));
    });
}

std::int32_t endOfUserInfoSending(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endOfUserInfoSending(); });
}

std::int32_t userListKept(std::int32_t tHandle, std::int32_t *kept, std::int32_t *heldCount)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        // Starts at -1 so that a count the terminal did not give differs from a real count of 0.
        // The terminal's method runs before putBool writes, so held has its final value when it is
        // copied below.
        int held = -1;
        putBool(kept, t.userListKept(held));
        if (heldCount)
            *heldCount = held;
    });
}

std::int32_t beginOfAccessPlansSending(std::int32_t tHandle, std::int32_t count)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.beginOfAccessPlansSending(count); });
}

// The index, the times and both masks reach the terminal unchanged; only the last flag is
// converted.
std::int32_t sendAccessPlan(std::int32_t tHandle, std::int32_t index, double timeFrom, double timeTo,
                            std::int32_t weekDayMask, std::int32_t readerMask, std::int32_t last)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        t.sendAccessPlan(index, timeFrom, timeTo, weekDayMask, readerMask, fromDriverBool(last));
    });
}

std::int32_t endOfAccessPlansSending(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endOfAccessPlansSending(); });
}

std::int32_t permanentRelayClosuresSupported(std::int32_t tHandle, std::int32_t *supported)
{
    return onTerminal(tHandle,
                      [&](TAbstractTerminalAPI &t) { putBool(supported, t.permanentRelayClosuresSupported()); });
}

std::int32_t beginOfPermanentRelayClosureSending(std::int32_t tHandle, std::int32_t count)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.beginOfPermanentRelayClosureSending(count); });
}

// Has the same form as sendAccessPlan, but the relay mask comes first and there is no index to
// identify the item.
std::int32_t sendPermanentRelayClosure(std::int32_t tHandle, std::int32_t relayMask, double timeFrom,
                                       double timeTo, std::int32_t weekDayMask, std::int32_t last)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        t.sendPermanentRelayClosure(relayMask, timeFrom, timeTo, weekDayMask, fromDriverBool(last));
    });
}

std::int32_t endOfPermanentRelayClosureSending(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endOfPermanentRelayClosureSending(); });
}

std::int32_t LOGMessagesSupported(std::int32_t tHandle, std::int32_t *supported)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { putBool(supported, t.LOGMessagesSupported()); });
}

// The count is the method's result, while the threading flag comes back through a reference and
// stays false if the terminal does not set it. Both are written only after the call succeeded.
std::int32_t beginLOGMessagesReceiving(std::int32_t tHandle, std::int32_t *count, std::int32_t *threadedWriting)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        bool threaded = false;
        const int n = t.beginLOGMessagesReceiving(threaded);
        putInt(count, n);
        putBool(threadedWriting, threaded);
    });
}

// A failed call writes none of the outputs, *last included. A loop that watches only *last would
// go on with the value of the previous message, so it must also stop or decide on a return of 0.
std::int32_t receiveLOGMessage(std::int32_t tHandle, char16_t *inTerminalID256, char16_t *description256,
                               char16_t *category256, char16_t *comment4096, std::int32_t *last)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        QString inTerminalID, description, category, comment;
        const bool isLast = t.receiveLOGMessage(inTerminalID, description, category, comment);
        toDriverBuffer(inTerminalID, inTerminalID256, shortTextSize);
        toDriverBuffer(description, description256, shortTextSize);
        toDriverBuffer(category, category256, shortTextSize);
        toDriverBuffer(comment, comment4096, longTextSize);
        putBool(last, isLast);
    });
}

std::int32_t endLOGMessagesReceiving(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endLOGMessagesReceiving(); });
}

std::int32_t historyReceivingSupported(std::int32_t tHandle, std::int32_t *supported)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { putBool(supported, t.historyReceivingSupported()); });
}

// The rule crosses the C interface as a plain number, so driver and host must agree on the values;
// changing them on one side changes the meaning on the other.
std::int32_t historyRedelivery(std::int32_t tHandle, std::int32_t *rule)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        if (rule)
            *rule = std::int32_t(t.historyRedelivery());
    });
}

std::int32_t historyRecordKept(std::int32_t tHandle, std::int32_t *kept)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { putBool(kept, t.historyRecordKept()); });
}

// The terminal fills both values by reference; without an answer from it the host gets an empty
// text and 0.
std::int32_t historyRecordOrigin(std::int32_t tHandle, char16_t *mail256, std::int32_t *copy)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        QString mail;
        int n = 0;
        t.historyRecordOrigin(mail, n);
        toDriverBuffer(mail, mail256, shortTextSize);
        putInt(copy, n);
    });
}

// Reports count and threading in the same way as beginLOGMessagesReceiving.
std::int32_t beginHistoryReceiving(std::int32_t tHandle, std::int32_t *count, std::int32_t *threadedWriting)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        bool threaded = false;
        const int n = t.beginHistoryReceiving(threaded);
        putInt(count, n);
        putBool(threadedWriting, threaded);
    });
}

std::int32_t receiveOfHistoryRecord(std::int32_t tHandle, char16_t *inTerminalID256, char16_t *keyID256,
                                    char16_t *operationID256, double *timeStamp,
                                    std::int32_t *afterErrorCanContinue, std::int32_t *last)
{
    // The continue flag is written also when the record failed: it tells the
    // host whether the next record may still be read.
    bool canContinue = false;
    // The terminal takes a pointer for the time, so a null from the host is replaced by this local
    // and the terminal still has a place to write. A pointer that is not null is passed on
    // directly, so the host's variable may change even when the record fails.
    double unusedTimeStamp = 0;
    // Suppose a record is damaged and the terminal sets canContinue before it throws: answer is 0,
    // yet the flag tells the host to go on. For an unknown handle the terminal is not reached, so
    // both the answer and the flag are 0.
    const std::int32_t answer = onTerminal(tHandle, [&](TAbstractTerminalAPI &t) {
        QString inTerminalID, keyID, operationID;
        const bool isLast = t.receiveOfHistoryRecord(inTerminalID, keyID, operationID,
                                                     timeStamp ? timeStamp : &unusedTimeStamp, canContinue);
        toDriverBuffer(inTerminalID, inTerminalID256, shortTextSize);
        toDriverBuffer(keyID, keyID256, shortTextSize);
        toDriverBuffer(operationID, operationID256, shortTextSize);
        putBool(last, isLast);
    });
    // Stands outside the lambda because a throw skips the rest of the lambda.
    putBool(afterErrorCanContinue, canContinue);
    return answer;
}

std::int32_t endHistoryReceiving(std::int32_t tHandle)
{
    return onTerminal(tHandle, [&](TAbstractTerminalAPI &t) { t.endHistoryReceiving(); });
}

// Has no return value, and failures, an unknown handle among them, are dropped. As it bypasses
// onTerminal, a failed request does not overwrite the terminal's last error.
void requestStop(std::int32_t tHandle)
{
    try {
        terminalAPIList().FindAPI(tHandle)->requestStop();
    } catch (...) {
    }
}

// Asks the family class and not a terminal, so type and parameters can be examined before anything
// is registered. The outputs are written only once the whole answer is there; a failure returns 0,
// leaves them untouched and keeps no text.
std::int32_t terminalWays(const char16_t *typeCode, const char16_t *parameters, std::int32_t *setsClock,
                          std::int32_t *keyHexDigits, std::int32_t *keyZeros, std::int32_t *keyLength)
{
    try {
        const TTerminalWays ways =
            terminalAPIList().terminalClass().terminalWays(fromDriverText(typeCode), fromDriverText(parameters));
        putBool(setsClock, ways.setsClock);
        putInt(keyHexDigits, ways.keyHexDigits);
        putInt(keyZeros, ways.keyZeros);
        putInt(keyLength, ways.keyLength);
        return driverTrue;
    } catch (...) {
        return driverFalse;
    }
}

} // extern "C"
