#pragma once
// The 47 functions every terminal-driver library exports, interface version 14,
// and readCurrentKeyIDSupported, userListKept, historyRedelivery, historyRecordKept, historyRecordOrigin, requestStop
// and terminalWays,
// which a host binds when the library has them. The host binds
// them by name (dlsym) and reaches every terminal only through them. Texts are zero-terminated UTF-16; a text buffer of N characters has
// room for N + 1 (the driver always writes the zero); truth values are -1 or 0;
// date-times are days since 30 December 1899.

#include <cstdint>

#define KVORIX_DRIVER_EXPORT __attribute__((visibility("default")))

extern "C" {

KVORIX_DRIVER_EXPORT std::int32_t terminalInterfaceVersion();
KVORIX_DRIVER_EXPORT void getSupportedTypeCodeList(char16_t *dest2048);
KVORIX_DRIVER_EXPORT void getSupportedCommTypes(const char16_t *typeCode, char16_t *dest2048);
KVORIX_DRIVER_EXPORT void getSupportedCommParams(const char16_t *typeCode, std::int32_t commType,
                                                 char16_t *dest2048);
KVORIX_DRIVER_EXPORT void getDeafutParams(char16_t *dest4096);
KVORIX_DRIVER_EXPORT std::int32_t editParams(const void *settings, std::int32_t settingsSize,
                                             char16_t *parameters2048);
KVORIX_DRIVER_EXPORT std::int32_t registerTerminal(const char16_t *terminalID, const void *settings,
                                                   std::int32_t settingsSize, char16_t *errorText4096);
KVORIX_DRIVER_EXPORT std::int32_t unRegisterTerminal(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT void getLastErrorMsg(std::int32_t tHandle, char16_t *dest4096);

KVORIX_DRIVER_EXPORT std::int32_t beginCommunication(std::int32_t tHandle, std::int32_t reason,
                                                     const char16_t *connectionString);
KVORIX_DRIVER_EXPORT std::int32_t endCommunication(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT std::int32_t testOfConnection(std::int32_t tHandle, char16_t *result4096);
KVORIX_DRIVER_EXPORT std::int32_t infoTest(std::int32_t tHandle, char16_t *text1_256, char16_t *text2_256,
                                           char16_t *text3_256, std::int32_t *value1, std::int32_t *value2,
                                           std::int32_t *value3, std::int32_t *value4, std::int32_t *result);
KVORIX_DRIVER_EXPORT std::int32_t readCurrentKeyID(std::int32_t tHandle, std::int32_t timeoutMS,
                                                   std::int32_t showSplash, char16_t *keyID256);
// Beyond the 47 of interface version 14 (a host finds it by name, and takes
// a driver without it for one that may read cards).
KVORIX_DRIVER_EXPORT std::int32_t readCurrentKeyIDSupported(std::int32_t tHandle, std::int32_t *supported);
KVORIX_DRIVER_EXPORT std::int32_t readCurrentTemplate(std::int32_t tHandle, void *templateBuffer,
                                                      std::int32_t *templateSize);
KVORIX_DRIVER_EXPORT std::int32_t sendCurrentDateTime(std::int32_t tHandle, double dateTime);
KVORIX_DRIVER_EXPORT std::int32_t sendTerminalSetting(std::int32_t tHandle, const char16_t *name);
KVORIX_DRIVER_EXPORT std::int32_t operationsAreSupported(std::int32_t tHandle, std::int32_t *supported);
KVORIX_DRIVER_EXPORT std::int32_t beginOfOperationsSending(std::int32_t tHandle, std::int32_t count);
KVORIX_DRIVER_EXPORT std::int32_t sendOperation(std::int32_t tHandle, const char16_t *operationID,
                                                const char16_t *operationName, std::int32_t unlock,
                                                std::int32_t last);
KVORIX_DRIVER_EXPORT std::int32_t endOfOperationsSending(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT std::int32_t defaultOperationTimesAreSupported(std::int32_t tHandle, std::int32_t *supported);
KVORIX_DRIVER_EXPORT std::int32_t beginOfDefaultOperationTimesSending(std::int32_t tHandle, std::int32_t count);
KVORIX_DRIVER_EXPORT std::int32_t sendDefaultOperationTime(std::int32_t tHandle, const char16_t *operationID,
                                                           double timeFrom, double timeTo, std::int32_t relayMask,
                                                           std::int32_t last);
KVORIX_DRIVER_EXPORT std::int32_t endOfDefaultOperationTimesSending(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT std::int32_t userInformaitonsAreSupported(
    std::int32_t tHandle, std::int32_t *supported, std::int32_t *onlyUsersWithAccAccordingToCurrTime,
    std::int32_t *saldoRequired, std::int32_t *templateRequired, std::int32_t *accessPlansRequired,
    std::int32_t *addUsersFromSubterminals);
KVORIX_DRIVER_EXPORT std::int32_t unlockRestrictionInformaitonsAreSupported(
    std::int32_t tHandle, std::int32_t *supported, std::int32_t *onlyUsersWithAccAccordingToCurrTime,
    std::int32_t *saldoRequired, std::int32_t *templateRequired, std::int32_t *accessPlansRequired,
    std::int32_t *addUsersFromSubterminals);
KVORIX_DRIVER_EXPORT std::int32_t saldoIsSupported(std::int32_t tHandle, std::int32_t *supported,
                                                   std::int32_t *onlyUsersWithAccAccordingToCurrTime,
                                                   std::int32_t *templateRequired, std::int32_t *accessPlansRequired,
                                                   std::int32_t *addUsersFromSubterminals);
KVORIX_DRIVER_EXPORT std::int32_t templatesAreSupported(std::int32_t tHandle, std::int32_t *supported,
                                                        std::int32_t *onlyUsersWithAccAccordingToCurrTime,
                                                        std::int32_t *saldoRequired,
                                                        std::int32_t *accessPlansRequired,
                                                        std::int32_t *addUsersFromSubterminals);
KVORIX_DRIVER_EXPORT std::int32_t beginOfUserInfoSending(std::int32_t tHandle, std::int32_t infoType,
                                                         std::int32_t count);
KVORIX_DRIVER_EXPORT std::int32_t sendUserInfo(std::int32_t tHandle, const char16_t *keyID,
                                               const char16_t *privateNumber, const char16_t *lastName,
                                               const char16_t *firstName, const char16_t *pin,
                                               std::int32_t relayAccessMask, std::int32_t relayFullAccessMask,
                                               std::int32_t fullAccess, const char16_t *accessPlanList,
                                               double saldo, const char16_t *extendedSaldo,
                                               const void *templateBuffer, std::int32_t templateSize,
                                               std::int32_t last);
KVORIX_DRIVER_EXPORT std::int32_t endOfUserInfoSending(std::int32_t tHandle);
// Beyond interface version 14 (found by name): whether the person list sent
// last in this communication left every person out, so that the terminal
// kept the list it held (*kept -1, else 0); *heldCount is how many cards that
// list holds, -1 when the terminal does not say. A host may then send an
// empty list, which empties the terminal's.
KVORIX_DRIVER_EXPORT std::int32_t userListKept(std::int32_t tHandle, std::int32_t *kept, std::int32_t *heldCount);
KVORIX_DRIVER_EXPORT std::int32_t beginOfAccessPlansSending(std::int32_t tHandle, std::int32_t count);
KVORIX_DRIVER_EXPORT std::int32_t sendAccessPlan(std::int32_t tHandle, std::int32_t index, double timeFrom,
                                                 double timeTo, std::int32_t weekDayMask, std::int32_t readerMask,
                                                 std::int32_t last);
KVORIX_DRIVER_EXPORT std::int32_t endOfAccessPlansSending(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT std::int32_t permanentRelayClosuresSupported(std::int32_t tHandle, std::int32_t *supported);
KVORIX_DRIVER_EXPORT std::int32_t beginOfPermanentRelayClosureSending(std::int32_t tHandle, std::int32_t count);
KVORIX_DRIVER_EXPORT std::int32_t sendPermanentRelayClosure(std::int32_t tHandle, std::int32_t relayMask,
                                                            double timeFrom, double timeTo,
                                                            std::int32_t weekDayMask, std::int32_t last);
KVORIX_DRIVER_EXPORT std::int32_t endOfPermanentRelayClosureSending(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT std::int32_t LOGMessagesSupported(std::int32_t tHandle, std::int32_t *supported);
KVORIX_DRIVER_EXPORT std::int32_t beginLOGMessagesReceiving(std::int32_t tHandle, std::int32_t *count,
                                                            std::int32_t *threadedWriting);
KVORIX_DRIVER_EXPORT std::int32_t receiveLOGMessage(std::int32_t tHandle, char16_t *inTerminalID256,
                                                    char16_t *description256, char16_t *category256,
                                                    char16_t *comment4096, std::int32_t *last);
KVORIX_DRIVER_EXPORT std::int32_t endLOGMessagesReceiving(std::int32_t tHandle);
KVORIX_DRIVER_EXPORT std::int32_t historyReceivingSupported(std::int32_t tHandle, std::int32_t *supported);
KVORIX_DRIVER_EXPORT std::int32_t beginHistoryReceiving(std::int32_t tHandle, std::int32_t *count,
                                                        std::int32_t *threadedWriting);
KVORIX_DRIVER_EXPORT std::int32_t receiveOfHistoryRecord(std::int32_t tHandle, char16_t *inTerminalID256,
                                                         char16_t *keyID256, char16_t *operationID256,
                                                         double *timeStamp, std::int32_t *afterErrorCanContinue,
                                                         std::int32_t *last);
KVORIX_DRIVER_EXPORT std::int32_t endHistoryReceiving(std::int32_t tHandle);
// Beyond the 47: what the terminal delivers again of a read never confirmed
// to it, a code of THistoryRedelivery (HistoryRedeliveryRule.h).
KVORIX_DRIVER_EXPORT std::int32_t historyRedelivery(std::int32_t tHandle, std::int32_t *rule);
// Beyond the 47: after receiveOfHistoryRecord, 1 when the terminal refused to
// take the record delivered before when the driver acknowledged it (it kept
// it then), 0 when it took it or nobody knows.
KVORIX_DRIVER_EXPORT std::int32_t historyRecordKept(std::int32_t tHandle, std::int32_t *kept);
// Beyond the 47: after receiveOfHistoryRecord, the mail the record came in
// (an identity of the driver's, up to 255 characters) and which of the
// mail's identical lines it is (from 1); an empty text and 0 for a record
// that came in no mail. The host tells a mail sent again by it.
KVORIX_DRIVER_EXPORT std::int32_t historyRecordOrigin(std::int32_t tHandle, char16_t *mail256, std::int32_t *copy);
// From any thread, also while another call of the terminal is on its way: that
// call, when it waits for the terminal, gives up soon (a failure); the host
// makes no further call of the task but the ends. An unknown handle is ignored.
KVORIX_DRIVER_EXPORT void requestStop(std::int32_t tHandle);
// Beyond the 47: the ways of a terminal of the type with those driver
// parameters that the host must know without a word to it (TerminalWays.h):
// *setsClock -1 when sendCurrentDateTime sets its clock, else 0; its card key,
// the code's first *keyHexDigits hexadecimal characters behind *keyZeros
// zeros (0: the code whole); *keyLength the one length of code it takes (0:
// any). Answers -1, or 0 when it cannot say (the outputs are then untouched).
KVORIX_DRIVER_EXPORT std::int32_t terminalWays(const char16_t *typeCode, const char16_t *parameters,
                                               std::int32_t *setsClock, std::int32_t *keyHexDigits,
                                               std::int32_t *keyZeros, std::int32_t *keyLength);

} // extern "C"

// The export of a parameter-editor library that editParams calls.
using TEditParamsFunction = std::int32_t (*)(const void *settings, std::int32_t settingsSize,
                                             char16_t *parameters2048);
