#pragma once
// The protocol of one Orvel terminal over UDP: the packet layer (framing,
// checksum, sequence counter, time-outs and attempts, the terminal's error
// replies) and one command per terminal function on top of it.
//
// What a caller may rely on:
// - Replies are taken only from the terminal's own host and port.
// - A wait for one reply never outlasts `Comm timeout`, however many stray or
//   stale datagrams arrive meanwhile; a command makes at most `Comm attempts`
//   attempts.
// - Every failure is an OrvelException (or TGException for a bad card key or
//   plan number) whose text starts with the command's own sentence.
// - History: a record is acknowledged to the terminal only after the caller
//   has come back for the next one or ended the read, so a record leaves the
//   terminal only once the host has it; a record the terminal offers again
//   because an acknowledgement was lost is acknowledged again, not delivered
//   twice, while a second passage with the same bytes is delivered (the
//   terminal's record count tells the two apart).
//
// One object per terminal, used by one thread at a time.

#include "OrvelBlocks.h"
#include "OrvelException.h"
#include "TOrvelHistoryRecord.h"
#include "TOrvelPacket.h"
#include "TOrvelSocket.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>

namespace kvorix::driver {
class TTerminalSettings;
}

namespace kvorix::orvel {

struct TTerminalParameters;

class TOrvelAPI {
public:
    TOrvelAPI(const driver::TTerminalSettings &settings, const TTerminalParameters &parameters);
    ~TOrvelAPI();
    TOrvelAPI(const TOrvelAPI &) = delete;
    TOrvelAPI &operator=(const TOrvelAPI &) = delete;

    // ---- packet layer ----
    // Opens the line, restarts the counter and reads the firmware version, which
    // decides the packet size.
    void Open();
    void Close();
    int firmwareVersion() const { return m_firmwareVersion; }
    int terminalType() const { return m_terminalType; }
    int packetSize() const { return m_packetSize; }
    std::uint32_t sequenceCounter() const { return m_counter; }

    TOrvelPacket NewPacket() const { return TOrvelPacket(m_packetSize); }
    // A request of the current size: L = 1 + data size, the code and the data.
    TOrvelPacket NewRequest(std::uint8_t code, const QByteArray &data = {}) const;
    // 62-byte packets: the next counter value; then the checksum.
    void FinishPacket(TOrvelPacket &packet);
    void SendPacket(TOrvelPacket &packet);
    // Attempts count from 1; the last (number `Comm attempts` or more) fails
    // where an earlier one answers false.
    bool ReceivePacket(TOrvelPacket &reply, int attempt);
    bool ReceiveAck(int attempt);
    static QString errorText(int errorCode);
    // The two request patterns of every command. A write goes out again, with
    // a new counter value, until the terminal acknowledges it or the attempts
    // run out. A request goes out again until a reply the caller accepts
    // arrives; on the last attempt any other reply fails with unknownReply.
    void writeWithAck(TOrvelPacket &request);
    TOrvelPacket requestReply(TOrvelPacket &request, const std::function<bool(const TOrvelPacket &)> &accepted,
                              const QString &unknownReply);

    // ---- reads ----
    TOrvelStatus ReadStatus();
    TOrvelNetworkSettings ReadNetworkSettings();
    TOrvelResetCounters ReadResetCounters();
    TTerminalFunctionInfo ReadTerminalFunctionInfo();
    TControlUnitFunctionInfo ReadControlUnitFunctionInfo();
    TTerminalConfiguration ReadTerminalConfiguration();
    TControlUnitConfiguration ReadControlUnitConfiguration();
    // The failed attempts per reader from reader 1 (255: inactive), joined by ";".
    QString ReadReaderStates();

    // ---- writes ----
    void WriteStatus(TDateTime dateTime, int cardCount, bool setDateTime);
    void WriteTerminalFunctionInfo(const TTerminalFunctionInfo &info);
    void WriteControlUnitFunctionInfo(const TControlUnitFunctionInfo &info);
    void WriteTerminalConfiguration(const TTerminalConfiguration &configuration);
    void WriteControlUnitConfiguration(const TControlUnitConfiguration &configuration);
    void WriteText(int kind, const QString &text);
    void WriteConditionalEvents();
    void WriteOperationText(int operationCode, int textNumber, const QString &name, bool last);
    void WriteOperationLockMask(int operationCode, int mask);
    void WriteReaderRelayMask(int reader, int relayMask);
    void WriteButtonRelayMask(int button, int relayMask);
    void WriteEventRelay(int event, int relay, int third, int fourth);
    void WriteActiveReaders();
    void WriteDefaultOperationTimes(const QString &list);
    void WriteCardWithSaldo(int number, const QString &key, const QString &name, TDateTime balanceDate, double saldo,
                            int relayBits, bool fullAccess, const QString &planList);
    void WriteCard(int number, const QString &key, int relayAccessMask, int relayFullAccessMask,
                   const QString &planList);
    void WriteCardExtraPlans(int number, const QString &key, const QStringList &plans);
    void WriteAccessPlan(int index, int weekDays, TDateTime timeFrom, TDateTime timeTo);
    void WriteAccessPlanWithReaders(int index, int weekDays, int readerMask, TDateTime timeFrom, TDateTime timeTo);
    void WritePlanList(int relay, const QList<int> &planNumbers);
    void WritePlanListFixed(int relay, const QList<int> &planNumbers);
    // From the parameters and settings: one command per item or reader.
    void WriteEventRelayMapping();
    void WriteReaderRelayMasks();

    // ---- history ----
    // The number of records the terminal holds.
    int BeginHistory();
    // The next record; answers whether it was the last one announced. A record
    // whose date is impossible fails with its raw bytes in the text and is
    // acknowledged when the caller comes back, like any other.
    bool ReceiveRecord(QString &key, int &operationCode, bool &afterErrorCanContinue, TDateTime &timeStamp);
    // Acknowledges the record delivered last.
    void EndHistory();
    // Whether the record ReceiveRecord delivered last may be the one before
    // offered again: its acknowledgement went unanswered, the terminal offered
    // the same bytes, and passages made meanwhile kept the count from telling.
    // After EndHistory: whether the record delivered last may stay in the
    // terminal and come again at the next read.
    bool lastDeliveredInDoubt() const { return m_lastInDoubt; }
    // After ReceiveRecord: whether the terminal refused the acknowledgement of
    // the record delivered before (it kept it then; when it offers another
    // record now, another read has taken that one).
    bool previousRecordKept() const { return m_previousKept; }
    // What became of an acknowledgement: confirmed, refused by the terminal
    // (not taken), or unanswered (taken or not, nobody knows yet).
    enum class Acknowledgement { Due, Confirmed, Refused, Unanswered };
    // Sends the acknowledgement once.
    Acknowledgement AcknowledgeRecord(const TOrvelHistoryRecord &record);

    // Asked between two attempts of a request: true gives the request up.
    void setStopRequested(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    // ---- connection test ----
    void ConnectionTest(QString &text);
    bool InfoTest(QString &text1, QString &text2, QString &text3, int &int1, int &int2, int &int3, int &int4);

private:
    enum class Receipt { Reply, Nothing, BadChecksum };
    enum class Offer { Record, NoMoreRecords };

    int attempts() const;
    // A stop asked for makes the attempt under way the last: on a noisy line
    // the read ends within one time-out, not after every attempt.
    bool isLastAttempt(int attempt) const
    {
        return attempt >= attempts() || (m_stopRequested && m_stopRequested());
    }
    OrvelClock::time_point attemptDeadline() const;
    // One datagram of the right size, checksum and counter before the deadline.
    Receipt receiveReply(TOrvelPacket &reply, OrvelClock::time_point deadline);
    // One datagram of the right size before the deadline, whatever request it
    // answers (the caller tells by its counter).
    Receipt receiveAnswer(TOrvelPacket &reply, OrvelClock::time_point deadline);
    [[noreturn]] void failWithErrorReply(int errorCode) const;
    void readFirmwareVersion();
    TOrvelPacket read(std::uint8_t code, int replyLength);
    bool acksWithRecordData() const;
    // The record the terminal offers now; attempts are counted in `attempt`.
    Offer requestRecord(TOrvelHistoryRecord &record, int &attempt, bool &firstRequest);
    // Acknowledges the delivered record still unacknowledged, if any.
    void acknowledgeDelivered();
    // Sends the acknowledgement of the last record and notes what became of it.
    void acknowledgeLast(const TOrvelHistoryRecord &record);
    // The same between two readings of the count asked together with it
    // (62-byte packets): what became of it when its answer is lost.
    void acknowledgeBetweenCounts(const TOrvelHistoryRecord &record);
    // The record offered again after an acknowledgement that did not reach
    // the terminal: acknowledged again, between counts where they can be asked together.
    void acknowledgeAgain(const TOrvelHistoryRecord &record);
    // The data an acknowledgement of the record carries.
    QByteArray acknowledgementData(const TOrvelHistoryRecord &record) const;
    // The terminal offers the bytes of the last record after an acknowledgement
    // nobody answered: whether the terminal took it (and this is a second
    // passage), offers the same record again, or passages made meanwhile keep
    // the count from telling.
    enum class Taken { No, Yes, Perhaps };
    Taken lastAcknowledgementTaken();
    // By the count before an acknowledgement and after it.
    static Taken takenBy(int before, int after);
    void readTerminalCount();

    const driver::TTerminalSettings &m_settings;
    const TTerminalParameters &m_parameters;
    TOrvelSocket m_socket;
    std::function<bool()> m_stopRequested;
    int m_firmwareVersion = 0;
    int m_terminalType = 0;
    int m_packetSize = largePacketSize;
    std::uint32_t m_counter = 0;

    // History state.
    int m_expectedCount = 0;
    int m_recordsTaken = 0;
    std::optional<TOrvelHistoryRecord> m_lastRecord; // the last record delivered
    Acknowledgement m_lastAcknowledgement = Acknowledgement::Due; // ... and its acknowledgement
    // The records the terminal holds as far as this read knows: its last status
    // less the acknowledgements it confirmed or proved taken since; and when
    // that status was read.
    int m_terminalCount = 0;
    OrvelClock::time_point m_terminalCountRead;
    // A reading of the count found passages made during this read: from then
    // on the count is read right before every acknowledgement.
    bool m_passagesCome = false;
    bool m_lastInDoubt = false;
    bool m_previousKept = false;
    // What the count read right after an unanswered acknowledgement told.
    std::optional<Taken> m_takenByCount;
    // 53-byte packets: the records delivered in this read, which a late copy of
    // an earlier answer may repeat.
    std::set<std::array<std::uint8_t, 11>> m_deliveredRecords;
};

} // namespace kvorix::orvel
