#pragma once
// A scripted terminal for driving every export of a driver library from tests.
// Without a script it answers the framework's defaults. Its driver parameters:
//   LogN=inTerminalID|description|category|comment   log messages it serves (N = 1, 2 ...)
//   RecordN=inTerminalID|keyID|operationID|timeStamp history records it serves
//   Fail=op1,op2          operations that fail with "Simulovaná chyba operace op!"
//   FailRecord=N          record N fails; ContinueAfterError=1 lets the host go on
//   FailRecordsFrom=N     every request from record N on fails and none is the
//                         last (a driver that lost count), ContinueAfterError as above
//   ThreadedWriting=1     the answer of the begin...Receiving operations
//   ConnectionTest=text   the connection test's text; JOURNAL gives the calls so far
//   KeyID=text            the key identifier read
//   KeyIDs=a|b|c          the key identifiers read in turn; the last one stays (the card read last)
//   Timeout=N             an integer parameter (1 to 60000) read at registration
//   DestroyLog=path       a line with the terminal identifier is appended there when it is freed
//   JournalFile=path      every call is appended there as a line "name(arg|arg...)"
//   ConfirmFile=path      the terminal's memory of confirmed records: a read serves the records
//                         after those confirmed, and endHistoryReceiving confirms all it served
//   ForgetOnNext=1        asking for a record confirms the one before it (as Orvel terminals do),
//                         and the driver declares so (historyRedelivery: only the record
//                         delivered last comes again), whatever the library's file is named
//   Supported=a,b         the families it takes: operations, defaultOperationTimes,
//                         permanentRelayClosures, userInformaitons, unlockRestrictionInformaitons,
//                         saldo, templates
//   UserListOptions=a,b   what it asks for with every person list: onlyUsersWithAccAccordingToCurrTime,
//                         saldoRequired, templateRequired, accessPlansRequired, addUsersFromSubterminals
//   WaitForFile=path      beginCommunication waits up to 30 s for the file to exist (a terminal slow
//                         to answer), and fails with "Terminál neodpovídá." when it never does, or
//                         with "Čekání na terminál přerušeno." once the host asks it to stop
//   RecordWaitsForFile=N|path[|s]  asking for the record N waits up to 5 s (or s) for the file to
//                         exist (a terminal that holds a record back until something else has happened)
//   Generate=N|M|start    N records more after the RecordN ones: terminal the own ID, card
//                         "C0000" ... of M cards in turn, operation "01", one second apart
//                         from start (a date-time number)

#include "TAbstractTerminalAPI.h"

namespace kvorix::testkit {

class TTestTerminalAPI final : public driver::TAbstractTerminalAPI {
public:
    TTestTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings);
    ~TTestTerminalAPI() override;

    void loadParams(const QString &params) override;

    static QString getParamsEditorLibName();
    // "ECHO:text" answers the text itself, so that tests can size the answer.
    static QString getSupportedCommTypes(const QString &typeCode);

    void beginCommunication(int reason, const QString &connectionString) override;
    void endCommunication() override;
    void testOfConnection(QString &result) override;
    bool infoTest(QString &text1, QString &text2, QString &text3, int &value1, int &value2, int &value3,
                  int &value4) override;
    void readCurrentKeyID(int timeoutMS, bool showSplash, QString &keyID) override;
    // When its parameters give it cards (KeyID or KeyIDs).
    bool readCurrentKeyIDSupported() override;
    void readCurrentTemplate(void *templateBuffer, std::int32_t *templateSize) override;
    void sendCurrentDateTime(TDateTime dateTime) override;
    void sendTerminalSetting(const QString &name) override;
    bool operationsAreSupported() override;
    void beginOfOperationsSending(int count) override;
    void sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last) override;
    void endOfOperationsSending() override;
    bool defaultOperationTimesAreSupported() override;
    void beginOfDefaultOperationTimesSending(int count) override;
    void sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime timeTo, int relayMask,
                                  bool last) override;
    void endOfDefaultOperationTimesSending() override;
    bool userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                      bool &templateRequired, bool &accessPlansRequired,
                                      bool &addUsersFromSubterminals) override;
    bool unlockRestrictionInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                                   bool &templateRequired, bool &accessPlansRequired,
                                                   bool &addUsersFromSubterminals) override;
    bool saldoIsSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &templateRequired,
                          bool &accessPlansRequired, bool &addUsersFromSubterminals) override;
    bool templatesAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                               bool &accessPlansRequired, bool &addUsersFromSubterminals) override;
    void beginOfUserInfoSending(int infoType, int count) override;
    void sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                      const QString &firstName, const QString &pin, int relayAccessMask, int relayFullAccessMask,
                      bool fullAccess, const QString &accessPlanList, double saldo, const QString &extendedSaldo,
                      const void *templateBuffer, int templateSize, bool last) override;
    void endOfUserInfoSending() override;
    void beginOfAccessPlansSending(int count) override;
    void sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask, int readerMask,
                        bool last) override;
    void endOfAccessPlansSending() override;
    bool permanentRelayClosuresSupported() override;
    void beginOfPermanentRelayClosureSending(int count) override;
    void sendPermanentRelayClosure(int relayMask, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                   bool last) override;
    void endOfPermanentRelayClosureSending() override;
    bool LOGMessagesSupported() override;
    int beginLOGMessagesReceiving(bool &threadedWriting) override;
    bool receiveLOGMessage(QString &inTerminalID, QString &description, QString &category,
                           QString &comment) override;
    void endLOGMessagesReceiving() override;
    bool historyReceivingSupported() override;
    int beginHistoryReceiving(bool &threadedWriting) override;
    bool receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID, TDateTime *timeStamp,
                                bool &afterErrorCanContinue) override;
    void endHistoryReceiving() override;
    driver::THistoryRedelivery historyRedelivery() override;

private:
    // Records the call and fails when the script says so.
    void enter(const char *operation, const QStringList &arguments = {});

    QStringList m_logMessages;
    QStringList m_records;
    QStringList m_failing;
    int m_failRecord = 0;
    int m_failRecordsFrom = 0;
    bool m_continueAfterError = false;
    bool m_threadedWriting = false;
    bool m_forgetOnNext = false;
    QString m_connectionTest;
    QString m_keyID;
    QStringList m_keyIDs;
    int m_nextKeyID = 0;
    QString m_destroyLog;
    int m_timeout = 0;
    int m_nextLog = 0;
    int m_nextRecord = 0;
    QStringList m_journal;
    QString m_journalFile;
    QStringList m_supported;
    QStringList m_userListOptions;
    bool supports(const char *family) const { return m_supported.contains(QLatin1String(family)); }
    bool option(const char *name) const { return m_userListOptions.contains(QLatin1String(name)); }
    void userListOptions(bool *onlyUsersWithAccAccordingToCurrTime, bool *saldoRequired, bool *templateRequired,
                         bool *accessPlansRequired, bool *addUsersFromSubterminals) const;
    QString m_confirmFile;
    QString m_waitForFile;
    int m_recordWaiting = 0;
    QString m_recordWaitsFor;
    int m_recordWaitSeconds = 5;
    int m_generated = 0;
    int m_generatedCards = 1;
    double m_generatedStart = 0;
    int m_firstServed = 0;

    int recordCount() const { return int(m_records.size()) + m_generated; }
    // The record of number n (from 1) as its fields.
    QStringList recordFields(int n) const;
    int confirmedRecords() const;
    // The terminal forgets its first records: the confirmation file holds their number.
    void confirm(int records);
};

} // namespace kvorix::testkit
