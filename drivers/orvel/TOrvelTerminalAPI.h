#pragma once
// The terminal class of the Orvel library: maps every operation of the driver
// interface onto the Orvel commands, by the kind of terminal:
// - attendance terminal: `Type` is the first type code (firmware type 1);
// - control unit: `Type` is the second code and `CTCode` is empty;
// - controlled terminal: `Type` is not the first code and `CTCode` names the
//   controlling unit, which serves it; it gets nothing of its own.
// It numbers the cards and plans an upload sends (leaving out, and naming when
// the communication ends, the persons whose cards it cannot hold apart), gathers permanent relay
// closures into plans per relay, and turns history records into records of the
// system with the right terminal and operation code.

#include "TAbstractTerminalAPI.h"
#include "TOrvelAPI.h"
#include "TOrvelCardList.h"
#include "TPermanentRelayClosureList.h"
#include "TTerminalParameters.h"

#include <memory>

namespace kvorix::orvel {

KVORIX_EXCEPTION(TOrvelTerminalAPIException, TGException)

class TOrvelTerminalAPI final : public driver::TAbstractTerminalAPI {
public:
    TOrvelTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings);
    ~TOrvelTerminalAPI() override;

    void loadParams(const QString &params) override;
    const TTerminalParameters &parameters() const { return m_parameters; }

    static QString getDeafutParams();
    static QString getSupportedTypeCodeList();
    static QString getSupportedCommTypes(const QString &typeCode);
    static QString getSupportedCommParams(const QString &typeCode, int commType);
    static QString getParamsEditorLibName();
    static driver::TTerminalWays terminalWays(const QString &typeCode, const QString &params);

    void beginCommunication(int reason, const QString &connectionString) override;
    void endCommunication() override;
    void testOfConnection(QString &result) override;
    bool infoTest(QString &text1, QString &text2, QString &text3, int &value1, int &value2, int &value3,
                  int &value4) override;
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
    void beginOfUserInfoSending(int infoType, int count) override;
    void sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                      const QString &firstName, const QString &pin, int relayAccessMask, int relayFullAccessMask,
                      bool fullAccess, const QString &accessPlanList, double saldo, const QString &extendedSaldo,
                      const void *templateBuffer, int templateSize, bool last) override;
    void endOfUserInfoSending() override;
    bool userListKept(int &heldCount) override;
    void beginOfAccessPlansSending(int count) override;
    void sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask, int readerMask,
                        bool last) override;
    void endOfAccessPlansSending() override;
    bool permanentRelayClosuresSupported() override;
    void beginOfPermanentRelayClosureSending(int count) override;
    void sendPermanentRelayClosure(int relayMask, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                   bool last) override;
    void endOfPermanentRelayClosureSending() override;
    bool historyReceivingSupported() override;
    // The terminal lets a record go once the next is asked for, and the last
    // once the read ends: only that one can come again.
    driver::THistoryRedelivery historyRedelivery() override { return driver::THistoryRedelivery::LastTaken; }
    bool historyRecordKept() override;
    // A record delivered in doubt (the one before perhaps offered again) is
    // told after the read as a log message: a possible repeat.
    bool LOGMessagesSupported() override;
    int beginLOGMessagesReceiving(bool &threadedWriting) override;
    bool receiveLOGMessage(QString &inTerminalID, QString &description, QString &category, QString &comment) override;
    void endLOGMessagesReceiving() override;
    int beginHistoryReceiving(bool &threadedWriting) override;
    bool receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID, TDateTime *timeStamp,
                                bool &afterErrorCanContinue) override;
    void endHistoryReceiving() override;

private:
    enum class Kind { AttendanceTerminal, ControlUnit, ControlledTerminal, Other };
    Kind kind() const;
    void sendAttendanceTerminalSettings(const QString &name);
    void sendControlUnitSettings();
    // The daylight-saving change: dayCh, monthCh, hourCh.
    std::array<int, 3> timeChange() const;
    // The configuration values both types share: door and box records, the
    // on-line client and the card number form (4 in the Tarnik form, else 5).
    void setCommonConfiguration(std::uint8_t *block, std::span<const TOrvelField> fields) const;
    // A control-unit record: the operation code of the system and the terminal that took it.
    int mapControlUnitRecord(int code, QString &terminalID) const;

    TTerminalParameters m_parameters;
    std::unique_ptr<TOrvelAPI> m_protocol;
    QString m_defaultTimes;
    // The persons of the user sending under way, and the lines naming those
    // left out of the sendings of this communication.
    TOrvelCardList m_cards;
    QStringList m_leftOutPersons;
    // What became of the terminal's cards when a sending left every person
    // out: kept (with the count it holds) until an empty sending empties them.
    enum class TListFate { Replaced, Kept, Emptied };
    TListFate m_listFate = TListFate::Replaced;
    int m_keptCardCount = -1;
    int m_cardNumber = 0;
    int m_extraPlanNumber = 0;
    // The highest plan number access plans took in this communication.
    int m_highestAccessPlanNumber = 0;
    std::unique_ptr<TPermanentRelayClosureList> m_closures;
    // The record delivered last, as the host got it, and the possible repeats
    // not yet told (up to m_toldRepeats told in the log read under way).
    struct TDelivered {
        QString terminal, key, operation;
        TDateTime stamp = 0;
    };
    TDelivered m_lastDelivered;
    std::vector<TDelivered> m_possibleRepeats;
    size_t m_toldRepeats = 0;
};

} // namespace kvorix::orvel
