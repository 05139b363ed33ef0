#pragma once
// The Tarnik command protocol over a link: identification, firmware version,
// record counters, terminal name, output-switching interval, summer and winter
// time change, date and time, the last key read and the terminal's own date
// and time. Every failure is a TTarnikTerminalAPIException with the family's
// texts; nothing is retried. None of these commands goes to a reader head.

#include "TDateTime.h"
#include "TTarnikLink.h"

#include <QStringList>

namespace kvorix::tarnik {

class TTarnikCommands {
public:
    explicit TTarnikCommands(TTarnikLink &link) : m_link(link) {}

    struct Identity {
        QString serialNumber; // characters 1 to 12
        int address = 0;      // characters 14 and 15
    };
    // "#CAL+". When the communication begins, the address must be the current
    // one and every failure says that the terminal is not connected; the
    // connection test waits longer (6000 / 200 ms).
    Identity Identify(bool communicationBegins, bool testTimeouts = false);

    // "#INF" "$6+": the stored version, empty when the terminal reports none
    // or the reading failed (never reported).
    void ReadFirmwareVersion();

    // "#INF" "$7+": the reply as it came, and its words ("C" + id + four digits).
    QString ReadCounterReply(bool testTimeouts = false);
    static QStringList counterWords(const QString &reply);
    // The counter of that id (its position in the reply); reader heads answer 0.
    int ReadCounter(int id, bool testTimeouts = false);
    // "#SET" "$7+": id 1 to 6 (1 and 2 on type 1); the value in at least four digits; a negative one is refused.
    void SetCounter(int id, int value);

    // "#CFG" "$0+", for the types that show a name.
    void SetTerminalName(const QString &name);
    // "#CFG" "$4+": weekday and relay masks (three digits each), times of day.
    void SetOutputInterval(int days, int relays, TDateTime from, TDateTime to);
    // "#SET" "$5+"; nothing when both are zero.
    void SetTimeChanges(TDateTime winter, TDateTime summer);
    // "#CFG" "$5+".
    void SetDateTime(TDateTime value);

    // "#INF" "$2+": the last key the terminal read, empty when it has none.
    QString ReadLastKey(int timeoutMs);
    // "#INF" "$5+": the date and the time as the terminal shows them.
    void ReadTerminalDateTime(QString &date, QString &time);

    // The counter word's four digits ("0150" of "C40150"), for reports.
    static QString counterDigits(const QString &word);

    // Text helpers shared with the transfers: prefix + current terminal + " !".
    QString named(const QString &prefix) const;
    [[noreturn]] void fail(const QString &prefix) const;
    [[noreturn]] void fail(const QString &prefix, const QString &detail) const;

    // Before a command: a released terminal is selected again, then the
    // line turns to sending.
    void beginCommand();
    // Sends a part of a command; a false answer fails with the prefix.
    void send(const QByteArray &part, const QString &failurePrefix);
    // Sends the current check byte; a false answer fails with the prefix.
    void sendCheckByte(const QString &failurePrefix);
    // A command word, the pause, its parameter.
    void sendCommand(const QByteArray &word, const QByteArray &parameter, int pauseBetween,
                     const QString &failurePrefix);

private:
    // "#INF" with its parameter after the pause before it; the line then receives.
    void askInformation(const QByteArray &parameter, int pauseBefore, const QString &failurePrefix);
    // Reads a reply up to "*" and its check byte.
    QByteArray readCheckedReply(const QString &noReply, const QString &noCheckByte, const QString &wrongCheckByte);

    TTarnikLink &m_link;
};

} // namespace kvorix::tarnik
