#pragma once
// An Orvel terminal on 127.0.0.1 for tests: a UDP server on a port of its own
// that answers the Orvel commands from the state a terminal keeps (clock, cards,
// plans, operations, default times, relays, texts, history) and can be told to
// misbehave: drop, delay, duplicate or corrupt its datagrams, answer late, send
// stale counters, answer from another port, refuse acknowledgements.
//
// Choices where the protocol leaves a byte open, the same as the driver's:
// - hours and minutes of access plans (B1) and default operation times (B5)
//   are plain binary numbers;
// - type codes ORVEL_T (type 1) and ORVEL_RJ (type 2);
// - a card with balance (A7, L 51) carries relay bit 1 in bit 7 and relay bit 0
//   in bit 6 of its byte 9.
// Its own behaviour where the protocol is silent:
// - A8 and A9 both answer the oldest record not yet acknowledged (error 4 when
//   there is none);
// - an acknowledgement carrying record bytes takes the oldest record only when
//   the bytes are its own, and is answered 06 either way (error 3 for bytes not
//   its own with the fault refuseForeignAck); the one-byte form (56
//   hex) takes the oldest record;
// - a status write sets the card count, and its clock when the date is set
//   (day byte not 80 hex); the terminal knows the cards numbered below the
//   count only (cardsInUse()).
// - maintenance: the connection test (A3) is answered with its own six data
//   bytes and a zero (L 8); a relay switched by command (BC) closes or opens
//   that internal relay's state and by-command flags; the reader number (D1)
//   is answered L 4 with the old number, 0 and the reader's version character;
//   an allocation (D0) lands in bytes 44 to 46 of the function data.
//
// Every call is safe from the test's thread while the server runs.

#include "TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kvorix::testkit {

using OrvelRecordBytes = std::array<std::uint8_t, 11>;

// Faults, each counted over the datagrams it concerns (0: never).
struct OrvelFaults {
    std::chrono::milliseconds replyDelay{0}; // every reply waits this long
    int dropRequestEvery = 0;   // every n-th request goes unanswered
    int dropReplyEvery = 0;     // every n-th reply is not sent
    int corruptReplyEvery = 0;  // every n-th reply goes out with a wrong checksum
    int duplicateReplyEvery = 0; // every n-th reply is sent again after duplicateDelay
    std::chrono::milliseconds duplicateDelay{0};
    int lateReplyEvery = 0;     // every n-th reply is sent only after lateDelay
    std::chrono::milliseconds lateDelay{0};
    int staleCopiesBeforeReply = 0; // copies of the previous reply, with its old counter, before each reply
    int otherPortReplyEvery = 0; // every n-th reply is preceded by a forged one from another port
    int refuseAckEvery = 0;     // every n-th record acknowledgement is answered with error 2 and not taken
    int loseAckAnswerEvery = 0; // every n-th record acknowledgement is taken but never answered
    int dropAckEvery = 0;       // every n-th record acknowledgement is lost on its way: neither taken nor answered
    // A passage made right when an acknowledgement is lost so (none: no passage).
    std::optional<OrvelRecordBytes> passageAtDroppedAck;
    bool staleStream = false;   // answers nothing but an endless stream of stale-counter replies
    // An acknowledgement carrying bytes that are not its oldest record's (a
    // late one, after another read took that record) is answered with error 3:
    // not the current record, kept. Without it such an acknowledgement is
    // answered 06 and takes nothing.
    bool refuseForeignAck = false;
};

class OrvelSimulator {
public:
    // A terminal of that firmware version and type (1 or 2). Its packet size
    // follows from them as in the driver.
    OrvelSimulator(int firmwareVersion, int terminalType);
    ~OrvelSimulator();
    OrvelSimulator(const OrvelSimulator &) = delete;
    OrvelSimulator &operator=(const OrvelSimulator &) = delete;

    int port() const;
    int packetSize() const;

    // A frame of that size: L = 1 + data, the code, the data, the counter
    // (62-byte frames only) and the checksum.
    static QByteArray frame(int size, std::uint8_t code, const QByteArray &data, quint32 counter);
    // The counter of a 62-byte frame; 0 for a 53-byte one.
    static quint32 counterOf(const QByteArray &packet);
    void setFaults(const OrvelFaults &faults);

    // Replaces the terminal's answer: called with every request; a value sends
    // those raw datagrams (each after its delay) instead of the normal answer.
    struct Datagram {
        QByteArray bytes;
        std::chrono::milliseconds delay{0};
    };
    using Responder = std::function<std::optional<std::vector<Datagram>>(const QByteArray &request)>;
    void setResponder(Responder responder);

    // The next acknowledgement is held on its way, and everything its sender
    // sends after it, until releaseHeld() lets them arrive in their order:
    // the terminal does them then and answers that sender (a reader stopped
    // right as it acknowledged, whose requests go out when it continues).
    // whenHeld runs in the simulator's thread the moment the acknowledgement
    // is held, before its sender can time out and try again (to stop the
    // sender right there).
    void holdFromNextAcknowledgement(std::function<void()> whenHeld = {});
    bool acknowledgementHeld() const;
    void releaseHeld();

    // ---- history ----
    static OrvelRecordBytes record(const QString &cardHex, int year, int month, int day, int hour, int minute,
                                   int second, int operationCode);
    void addRecord(const OrvelRecordBytes &record);
    int historyCount() const;
    // The records acknowledged away, in order.
    std::vector<OrvelRecordBytes> removedRecords() const;

    // ---- state ----
    TDateTime clock() const;
    void setClock(TDateTime value);
    int cardCount() const;
    // The cards the terminal lets in: those written with a number below the card count.
    int cardsInUse() const;
    // Data bytes (after the code) of the last write of each kind, by key.
    std::map<int, QByteArray> cards() const;          // A7, by card number
    std::map<int, QByteArray> extraPlans() const;     // B4, by number
    std::map<int, QByteArray> accessPlans() const;    // B1, by the plan number sent (index + 1)
    std::map<int, QByteArray> planLists() const;      // B2, by relay
    std::map<int, QByteArray> operationTexts() const; // AC, by code * 10 + text number
    std::map<int, int> operationLockMasks() const;    // B3 L 3, by code
    std::map<int, QByteArray> readerRelayMasks() const; // B3 L 10, by reader
    std::map<int, QByteArray> buttonRelayMasks() const; // BA, by button
    std::map<int, QByteArray> texts() const;           // AF, by kind
    QList<QByteArray> eventRelays() const;             // BD, in order
    QByteArray defaultOperationTimes() const;          // B5
    QByteArray functionData() const;                   // AE as written, AD as read
    QByteArray configuration() const;                  // B6 / B7
    QByteArray conditionalEvents() const;              // F0
    QByteArray activeReaders() const;                  // D2
    void setFunctionData(const QByteArray &data);
    void setConfiguration(const QByteArray &data);
    void setNetworkSettings(const QByteArray &data26);
    void setResetCounters(int powerFail, int external, int watchdog, int crystalFail);
    void setReaderStates(const QByteArray &states);
    // The request codes received, in order.
    QList<int> requestCodes() const;
    void clearRequestCodes();
    // Every datagram received, whole, in order.
    QList<QByteArray> requests() const;
    // The command of a request: L, the code and the data (no counter, no checksum).
    static QByteArray commandOf(const QByteArray &request);

    // ---- maintenance ----
    QByteArray networkSettings() const;                // the 26 bytes A1 answers
    QByteArray relayStates() const;                    // the 48 bytes BB answers
    void setRelayStates(const QByteArray &states48);
    int readerNumber() const;
    void setReaderNumber(int number, char version);

private:
    struct Server;
    std::unique_ptr<Server> m_server;
};

} // namespace kvorix::testkit
