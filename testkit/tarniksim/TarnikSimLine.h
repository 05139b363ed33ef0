#pragma once
// A Tarnik line as the terminals see it, for tests: several terminals with
// addresses and fingerprint modules share it; bytes from the computer go in,
// the devices' answers come out. Written from the protocol's description and
// sharing no code with the driver, so that a fault of the driver is not
// mirrored here.
//
// Choices where the protocol leaves a byte open (the driver is also run
// against simulators written independently from the same description):
//   identification reply   "+" serial(12) "+" address(2) "*" check byte
//   last key reply         "+2+" key(16), or "+2+" alone when no key is unread
//   date and time reply    "+D" dd.mm.yy "+T" hh:mm:ss
//   firmware reply         "+V" version(5); "+N" when the terminal reports none
//   a wrong upload check byte is answered "0" (where the terminal acknowledges
//   at all) and the records of that transfer are dropped
//   an empty upload (no record) is the command followed by the check byte 0
//   a display text or logo ("#CMD" "$2+", type "1" or "2") whose check byte
//   is wrong is answered "0" and not kept
// The line is safe to use from several threads (one lock).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

namespace kvorix::testkit::tarniksim {

// A record as the terminal stored it: the fields of its layout, by name.
using SimRecord = QMap<QString, QString>;

struct SimFaults {
    bool silent = false;                 // the terminal answers nothing at all
    bool corruptNextCheckByte = false;   // the next reply's check byte is wrong
    bool cutNextReply = false;           // only the first half of the next reply goes out
    bool corruptHistoryCheckByte = false; // the next history transfer's check byte is wrong
    int cutHistoryAfter = -1;            // a history transfer stops after so many records
    int addPassageAfter = -1;            // a passage is recorded after so many records went out
    int garbleRecord = -1;               // that record (from 0) of the next transfer has a bad date
    bool loseNextConfirmation = false;   // the next history counter setting never arrives
    int omitRecord = -1;                 // that record (from 0) is left out of the next transfer
    int noiseInRecord = -1;              // one byte of that record (from 0) of the next transfer is changed on
                                         // the line; its check byte is the true one
    bool emptyHistoryAfterCounterRead = false; // another reader takes the records after the next count
    // The reply to the record counters stops half way, and the line then
    // sends text without an end (another device on a floating RS-485 line),
    // a byte every babbleEveryMs (0: as fast as it goes), until the computer
    // releases the line.
    bool endlessCounters = false;
    int babbleEveryMs = 0;
};

struct SimTerminal {
    int address = 1;
    int typeIndex = 0;
    QString firmware;        // empty: the terminal reports no version
    QByteArray serial = "000000000001";

    // State kept by the terminal.
    QList<SimRecord> users, extended, operations, defaultTimes, accessPlans;
    QList<QByteArray> history; // unread records as their bytes on the wire
    QString name;
    QStringList outputIntervals; // data of each "#CFG" "$4+"
    QString timeChanges;         // data of "#SET" "$5+"
    QString dateTime;            // data of "#CFG" "$5+"
    QByteArray displayText;      // the text of the last "#CMD" "$2+" type 1, decoded from its hex digits
    QByteArray logo;             // the picture of the last "#CMD" "$2+" type 2, decoded
    QString lastKey;             // 16 characters, unread
    QList<char> acknowledgements; // what the computer answered to history transfers ("*" or "0")
    int uploadCheckByteFailures = 0;
    SimFaults faults;

    bool ringBuffer() const;
    bool acknowledgesRecords() const;  // sends "+" / "*" after records it receives
    bool expectsAcknowledgements() const; // waits for the computer's "+" after each record it sends
};

struct SimFingerModule {
    int address = 1;
    QMap<int, quint32> parameters {{0x84, 0x31}};
    QList<QPair<quint32, QByteArray>> templates;
    QByteArray scanTemplate = QByteArray(384, '\x5A');
    int scanQuality = 80;
    QByteArray image;          // the image record a scan answers
    int tryAgain = 0;          // so many template uploads are answered "try again"
    std::optional<quint8> nextStatus; // the next reply's status
    bool corruptNextChecksum = false;
    quint8 endByte = 0x0A;
    int templateUploads = 0;   // requests, repetitions included
};

class TarnikSimLine {
public:
    void addTerminal(const SimTerminal &terminal);
    void addModule(const SimFingerModule &module);
    // RS485: every byte from the computer comes back first.
    void setEcho(bool echo);

    // Bytes from the computer; the answers are collected for takeOutput().
    void receive(const QByteArray &bytes);
    QByteArray takeOutput();

    // A passage recorded by the terminal (key of 16 characters).
    void addPassage(int address, const QString &key, int operation, const QDateTime &when);
    // A passage as raw record bytes.
    void addRawPassage(int address, const QByteArray &record);
    // The record bytes a passage takes on that terminal.
    QByteArray passageBytes(int address, const QString &key, int operation, const QDateTime &when) const;

    SimTerminal terminal(int address) const;
    SimFingerModule module(int address) const;
    void changeTerminal(int address, const std::function<void(SimTerminal &)> &change);
    void changeModule(int address, const std::function<void(SimFingerModule &)> &change);

    // Called (under the line's lock) with the records a terminal is about to forget.
    void setOnHistoryRemoved(std::function<void(int address, const QList<QByteArray> &)> callback);

    // Selection commands seen, for tests of the line handling.
    QStringList selections() const;
    // Every byte the computer sent, in order (echoes not included).
    QByteArray received() const;
    // The last thing the computer sent, and the line took in, was the release
    // of the line, which ends every communication.
    bool released() const;
    // While the line sends text without an end: how far apart its bytes go
    // (ms), else -1; and its next bytes.
    int babbleEveryMs() const;
    QByteArray babble(int count);

private:
    struct Upload;
    struct HistoryTransfer;
    bool step();
    bool idleStep();
    bool commandStep();
    bool dataStep();
    bool uploadStep();
    bool historyStep();
    bool displayStep();
    bool moduleStep();
    SimTerminal *selected();
    SimTerminal *byAddress(int address);
    SimFingerModule *moduleAt(int address);
    void reply(const QByteArray &body);
    void replyRaw(const QByteArray &bytes);
    void startHistory();
    void sendNextHistoryRecord();
    void applyCounter(SimTerminal &t, int id, int value);
    void forget(SimTerminal &t, int count);
    std::optional<SimRecord> parseRecord(const SimTerminal &t, const QByteArray &param, const QByteArray &bytes,
                                         int &length) const;

    mutable std::recursive_mutex m_lock;
    QList<SimTerminal> m_terminals;
    QList<SimFingerModule> m_modules;
    bool m_echo = false;
    QByteArray m_input;
    QByteArray m_output;
    int m_selected = -1; // index into m_terminals
    int m_babbleEveryMs = -1;
    int m_babbled = 0;
    QStringList m_selections;
    QByteArray m_received;

    enum class State { Idle, Parameter, Data, Upload, History, HistoryEnd, Display };
    State m_state = State::Idle;
    QByteArray m_command;
    QByteArray m_parameter;
    std::shared_ptr<Upload> m_upload;
    std::shared_ptr<HistoryTransfer> m_history;
    std::function<void(int, const QList<QByteArray> &)> m_onHistoryRemoved;
};

// The check byte of the line (CRC-8, x^8 + x^5 + x^4 + 1, reflected, start 0).
quint8 simCheckByte(const QByteArray &bytes, quint8 start = 0);

} // namespace kvorix::testkit::tarniksim
