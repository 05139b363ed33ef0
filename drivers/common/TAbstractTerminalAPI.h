#pragma once
// One registered terminal inside a driver library: the object behind a handle.
// Every operation has a "not supported" default here; a family class derives
// from it and overrides what its terminals can do.
//
// Class-level operations are static members: a family hides them with static
// members of the same name, and TTerminalAPIClassOf<Family> dispatches to them.

#include "TDateTime.h"
#include "TGException.h"
#include "DriverTerminalSettings.h"
#include "HistoryRedeliveryRule.h"
#include "TerminalWays.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

class TGConfigurationContainer;

namespace kvorix::driver {

KVORIX_EXCEPTION(TAbstractTerminalAPIException, TGException)

class TAbstractTerminalAPI {
public:
    // Reads the settings (their failure ends the construction). The driver
    // parameters are loaded by the class object right after construction,
    // because a virtual call in a constructor would not reach the family.
    TAbstractTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings);
    virtual ~TAbstractTerminalAPI();
    TAbstractTerminalAPI(const TAbstractTerminalAPI &) = delete;
    TAbstractTerminalAPI &operator=(const TAbstractTerminalAPI &) = delete;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    const QString &terminalID() const { return m_terminalID; }
    const TTerminalSettings &settings() const { return *m_settings; }
    const QString &lastError() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }
    int reason() const { return m_reason; }
    const QString &connectionString() const { return m_connectionString; }

    // The host asks (from any thread) that the work on its way ends soon: a
    // transfer that waits for the terminal gives up. The terminal object is
    // the host's for one task; the request stays.
    void requestStop() { m_stopRequested.store(true); }
    bool stopRequested() const { return m_stopRequested.load(); }

    // The driver-parameter text; each family must read its own.
    virtual void loadParams(const QString &params) = 0;

    // Class-level operations.
    static QString getDeafutParams();
    static QString getSupportedTypeCodeList();
    static QString getSupportedCommTypes(const QString &typeCode);
    static QString getSupportedCommParams(const QString &typeCode, int commType);
    // What the host must know of a terminal of the type without a word to it
    // (the defaults of TTerminalWays unless the family says otherwise).
    static TTerminalWays terminalWays(const QString &typeCode, const QString &params);
    // getParamsEditorLibName(): each family must provide it.

    virtual void beginCommunication(int reason, const QString &connectionString);
    virtual void endCommunication();
    virtual void testOfConnection(QString &result);
    virtual bool infoTest(QString &text1, QString &text2, QString &text3, int &value1, int &value2, int &value3,
                          int &value4);
    virtual void readCurrentKeyID(int timeoutMS, bool showSplash, QString &keyID);
    // Whether readCurrentKeyID can give a card at this terminal (no by default).
    virtual bool readCurrentKeyIDSupported();
    virtual void readCurrentTemplate(void *templateBuffer, std::int32_t *templateSize);
    virtual void sendCurrentDateTime(TDateTime dateTime);
    virtual void sendTerminalSetting(const QString &name);
    virtual bool operationsAreSupported();
    virtual void beginOfOperationsSending(int count);
    virtual void sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last);
    virtual void endOfOperationsSending();
    virtual bool defaultOperationTimesAreSupported();
    virtual void beginOfDefaultOperationTimesSending(int count);
    virtual void sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime timeTo,
                                          int relayMask, bool last);
    virtual void endOfDefaultOperationTimesSending();
    virtual bool userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                              bool &templateRequired, bool &accessPlansRequired,
                                              bool &addUsersFromSubterminals);
    virtual bool unlockRestrictionInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime,
                                                           bool &saldoRequired, bool &templateRequired,
                                                           bool &accessPlansRequired, bool &addUsersFromSubterminals);
    virtual bool saldoIsSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &templateRequired,
                                  bool &accessPlansRequired, bool &addUsersFromSubterminals);
    virtual bool templatesAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                       bool &accessPlansRequired, bool &addUsersFromSubterminals);
    virtual void beginOfUserInfoSending(int infoType, int count);
    virtual void sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                              const QString &firstName, const QString &pin, int relayAccessMask,
                              int relayFullAccessMask, bool fullAccess, const QString &accessPlanList, double saldo,
                              const QString &extendedSaldo, const void *templateBuffer, int templateSize, bool last);
    virtual void endOfUserInfoSending();
    // Whether the person list sent last left every person out, so that the
    // terminal kept the list it held, and how many cards that holds (-1 when
    // unknown). No by default: a family that sends an empty list empties it.
    virtual bool userListKept(int &heldCount);
    virtual void beginOfAccessPlansSending(int count);
    virtual void sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask, int readerMask,
                                bool last);
    virtual void endOfAccessPlansSending();
    virtual bool permanentRelayClosuresSupported();
    virtual void beginOfPermanentRelayClosureSending(int count);
    virtual void sendPermanentRelayClosure(int relayMask, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                           bool last);
    virtual void endOfPermanentRelayClosureSending();
    virtual bool LOGMessagesSupported();
    // Answers the number of messages to come.
    virtual int beginLOGMessagesReceiving(bool &threadedWriting);
    // Answers whether this was the last message.
    virtual bool receiveLOGMessage(QString &inTerminalID, QString &description, QString &category, QString &comment);
    virtual void endLOGMessagesReceiving();
    virtual bool historyReceivingSupported();
    virtual int beginHistoryReceiving(bool &threadedWriting);
    // Writes the record's time through timeStamp; answers whether this was the last record.
    virtual bool receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID,
                                        TDateTime *timeStamp, bool &afterErrorCanContinue);
    virtual void endHistoryReceiving();
    // What the terminal delivers again of a read never confirmed to it (the
    // whole transfer by default); each family declares its own.
    virtual THistoryRedelivery historyRedelivery();
    // After a record was asked for: whether the terminal refused to take the
    // record delivered before it when that was acknowledged, so that it kept
    // it then (another read may have taken it since). False where the family
    // cannot tell.
    virtual bool historyRecordKept();
    // After a record was delivered: the mail it came in and which of the
    // mail's identical lines it is; an empty text and 0 where records come in
    // no mail.
    virtual void historyRecordOrigin(QString &mail, int &copy);

    // The parameter text split into lines (CR, LF or CR LF).
    static QStringList splitParams(const QString &params);
    // The value of the first line whose name matches without regard to case;
    // a null string when there is none.
    static QString paramValue(const QString &name, const QStringList &lines);

protected:
    // A bound of -1 means no bound.
    static int GetIntParam(const QString &name, const QStringList &lines, int defaultValue, int min, int max);
    static bool GetBoolParam(const QString &name, const QStringList &lines, bool defaultValue);
    static TDateTime GetDateTimeParam(const QString &name, const QStringList &lines, TDateTime defaultValue);

private:
    int m_id = -1;
    QString m_terminalID;
    std::unique_ptr<TTerminalSettings> m_settings;
    QString m_lastError;
    int m_reason = 0;
    QString m_connectionString;
    std::atomic<bool> m_stopRequested = false;
};

} // namespace kvorix::driver
