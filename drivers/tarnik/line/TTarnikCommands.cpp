/*
 * Builds the commands sent to a terminal over m_link and takes its replies apart. A setting goes
 * out as a command word, a "$" parameter, data closed by "*" and a check byte, with pauses between
 * the pieces; nothing is read back, so a normal return tells only that the bytes were sent.
 * Questions go through askInformation, then the read time-outs are set and readCheckedReply
 * verifies the answer. The checksum is running state inside m_link, so the order of resetting it,
 * feeding it and calling checkByte matters. Terminal type and firmware decide which commands
 * apply, and many methods return silently where theirs does not.
 */
#include "TTarnikCommands.h"

#include "AnsiCodePage.h"
#include "TarnikDateTimeText.h"
#include "TarnikRecords.h"
#include "TarnikTerminalType.h"

#include <QDate>

namespace kvorix::tarnik {

namespace {

// Empty text is no number. ReadCounter relies on this: a missing counter becomes a format failure
// and not a 0. Signs and blanks, which toInt would let through, are refused as well.
bool allDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

QString TTarnikCommands::named(const QString &prefix) const
{
    return prefix + m_link.currentTerminal() + QStringLiteral(" !");
}

void TTarnikCommands::fail(const QString &prefix) const { throw TTarnikTerminalAPIException(named(prefix)); }

void TTarnikCommands::fail(const QString &prefix, const QString &detail) const
{
    throw TTarnikTerminalAPIException(named(prefix) + u'\r' + detail);
}

void TTarnikCommands::beginCommand()
{
    // Without a current terminal there is nothing to reselect, and the command starts directly.
    if (!m_link.selected() && !m_link.currentTerminal().isEmpty())
        m_link.reselect();
    m_link.BeginSending();
}

void TTarnikCommands::send(const QByteArray &part, const QString &failurePrefix)
{
    if (!m_link.SendStr(part))
        fail(failurePrefix);
}

void TTarnikCommands::sendCheckByte(const QString &failurePrefix)
{
    // Takes the checksum as it stands at this moment, so the data must have been fed to it before
    // the call.
    if (!m_link.SendByte(m_link.checkByte()))
        fail(failurePrefix);
}

void TTarnikCommands::sendCommand(const QByteArray &word, const QByteArray &parameter, int pauseBetween,
                                  const QString &failurePrefix)
{
    send(word, failurePrefix);
    m_link.pause(pauseBetween);
    send(parameter, failurePrefix);
}

void TTarnikCommands::askInformation(const QByteArray &parameter, int pauseBefore, const QString &failurePrefix)
{
    // A question carries no data and no check byte. Sending is ended here, so the caller goes
    // straight on to its read time-outs and the reply.
    m_link.pause(pauseBefore);
    beginCommand();
    sendCommand(QByteArrayLiteral("#INF"), parameter, 100, failurePrefix);
    m_link.EndSending();
}

QByteArray TTarnikCommands::readCheckedReply(const QString &noReply, const QString &noCheckByte,
                                             const QString &wrongCheckByte)
{
    QByteArray reply;
    if (!m_link.ReceiveUntil(reply, '*', true))
        fail(noReply);
    // ReceiveUntil was asked to keep the closing "*", but the check byte does not cover it; it is
    // cut off before the checksum is computed and is missing from the returned reply too.
    reply.chop(1);
    std::uint8_t received = 0;
    if (!m_link.ReceiveByte(received))
        fail(noCheckByte);
    // The checksum is restarted and computed over the reply alone, so nothing left from the
    // question can enter the comparison.
    m_link.ResetChecksum();
    m_link.AddStrToChecksum(reply);
    if (received != m_link.checkByte())
        fail(wrongCheckByte);
    return reply;
}

// ---- identification -------------------------------------------------------------

TTarnikCommands::Identity TTarnikCommands::Identify(bool communicationBegins, bool testTimeouts)
{
    // At the start of communication every failure is introduced by the hint that the terminal may
    // be disconnected or wrongly configured; later calls give the plain error.
    const QString prefix = communicationBegins
        ? QStringLiteral("Terminál není připojen, nebo jsou chybně zadány parametry terminálu!\r")
        : QString();
    const QString base = QStringLiteral("Chyba při identifikaci terminálu: ");
    auto raise = [&](const QString &text) { throw TTarnikTerminalAPIException(prefix + text); };
    const QString badFormat = named(base) + QStringLiteral("\rChybný formát přijímaných dat!");

    m_link.pause(100);
    beginCommand();
    if (!m_link.SendStr(QByteArrayLiteral("#CAL+")))
        raise(named(base));
    m_link.EndSending();
    if (testTimeouts)
        m_link.SetReadTimeouts(6000, 200);
    else
        m_link.SetReadTimeouts(5000, 100);

    char c = 0;
    if (!m_link.ReceiveChar(c))
        raise(named(base));
    if (c != '+')
        raise(badFormat);
    // The leading "+" was received before this reset although the check byte covers it, so it is
    // put back by hand.
    m_link.ResetChecksum();
    m_link.UpdateChecksum('+');
    QByteArray body;
    try {
        // A failure in ReceiveChars is raised again through raise, so that it carries the
        // identification text and the prefix like the other failures here.
        body = m_link.ReceiveChars(15);
    } catch (const TTarnikTerminalAPIException &) {
        raise(named(base));
    }
    Identity identity;
    // Of the 15 characters, positions 0 to 11 are the serial number, 12 is passed over, and 13 and
    // 14 are the address: "07" at the end gives address 7.
    identity.serialNumber = fromAnsi(body.left(12));
    const QByteArray address = body.mid(13, 2);
    if (!allDigits(address))
        raise(badFormat);
    identity.address = address.toInt();
    // The address is compared only when communication begins; otherwise the caller gets whatever
    // address the terminal reports.
    if (communicationBegins && identity.address != m_link.currentAddress())
        raise(named(base) + QStringLiteral("\rPřijaté číslo terminálu neodpovídá akt. terminálu!"));
    if (!m_link.ReceiveChar(c))
        raise(named(base));
    if (c != '*')
        raise(badFormat);
    // Fixed before the check byte is received, so whatever that reception does to the link's
    // checksum cannot reach the value compared.
    const std::uint8_t expected = m_link.checkByte();
    std::uint8_t received = 0;
    if (!m_link.ReceiveByte(received))
        raise(named(QStringLiteral("Chyba při příjmu kontrolního součtu z terminálu: ")));
    if (received != expected)
        raise(named(QStringLiteral("Chyba kontrolního součtu při identifikaci terminálu: ")));
    m_link.pause(100);
    return identity;
}

void TTarnikCommands::ReadFirmwareVersion()
{
    if (!reportsFirmware(m_link.info().typeIndex))
        return;
    // Cleared first, so a failed or malformed answer leaves an empty version and not the previous
    // one. SetOutputInterval treats an empty version as unknown and skips terminals without
    // sub-terminals.
    m_link.setFirmware(QString());
    try {
        askInformation(QByteArrayLiteral("$6+"), 100, QString());
        m_link.SetReadTimeouts(5000, 120);
        const QByteArray reply = readCheckedReply(QString(), QString(), QString());
        // The version is the five characters after the "V": "xV01.56" gives "01.56", the same form
        // as the limits passed to firmwareAtLeast. A reply of another shape leaves the version
        // empty.
        if (reply.size() >= 7 && (reply[1] == 'V' || reply[1] == 'v') && reply[4] == '.')
            m_link.setFirmware(fromAnsi(reply.mid(2, 5)));
    } catch (const TGException &) {
        // A terminal that cannot tell its version is treated as the oldest.
    }
}

// ---- record counters ---------------------------------------------------------------

QStringList TTarnikCommands::counterWords(const QString &reply) { return reply.split(u'+', Qt::SkipEmptyParts); }

QString TTarnikCommands::ReadCounterReply(bool testTimeouts)
{
    askInformation(QByteArrayLiteral("$7+"), 100, QStringLiteral("Chyba při zjišťování stavu počítadel terminálu: "));
    if (testTimeouts)
        m_link.SetReadTimeouts(6000, 200);
    else
        m_link.SetReadTimeouts(10000, 200);
    const QByteArray reply =
        readCheckedReply(QStringLiteral("Chyba při příjmu stavu počítadel terminálu: "),
                         QStringLiteral("Chyba při příjmu kontrolního součtu stavu počítadel terminálu: "),
                         QStringLiteral("Chyba kontrolního součtu při zjišťování stavu počítadel terminálu: "));
    // Reached only after a verified reply, since a failure throws above. The link is then in
    // sending mode again when the caller gets the text.
    m_link.recordPause();
    m_link.BeginSending();
    return fromAnsi(reply);
}

// Skips the two leading characters and takes at most four: "C10042" gives "0042". A word that is
// too short gives fewer characters or none, which ReadCounter checks.
QString TTarnikCommands::counterDigits(const QString &word) { return word.mid(2, 4); }

int TTarnikCommands::ReadCounter(int id, bool testTimeouts)
{
    const int type = m_link.info().typeIndex;
    // Reader heads are answered with 0 without any traffic on the line.
    if (isReaderHead(type))
        return 0;
    // Type 1 has counters 1 and 2, the others 1 to 5. SetCounter allows one more, 6, which cannot
    // be read back here.
    const int maxId = type == 1 ? 2 : 5;
    if (id < 1 || id > maxId) {
        fail(QStringLiteral("Chyba při zjišťování stavu počítadel terminálu: "),
             QStringLiteral("Chybný identifíkátor počítadla. Povoleny jsou hodnoty: 1..%1 !").arg(maxId));
    }
    const QString reply = ReadCounterReply(testTimeouts);
    const QStringList words = counterWords(reply);
    // Counters are found by position, with id starting at 1. From "C10012+C20345+" id 2 takes
    // "C20345" and returns 345. Fewer words than id give empty digits and so the format failure
    // below.
    const QString digits = id <= words.size() ? counterDigits(words.at(id - 1)) : QString();
    if (!allDigits(digits.toLatin1())) {
        fail(QStringLiteral("Chyba formátu přijatých hodnot při zjišťování stavu počítadel terminálu: "),
             QStringLiteral("Přijatý řetězec se stavy počítadel: '%1'").arg(reply));
    }
    return digits.toInt();
}

void TTarnikCommands::SetCounter(int id, int value)
{
    const int type = m_link.info().typeIndex;
    if (isReaderHead(type))
        return;
    const QString sending = QStringLiteral("Chyba při nastavování stavu počítadla terminálu: ");
    const int maxId = type == 1 ? 2 : 6;
    if (id < 1 || id > maxId)
        fail(sending, QStringLiteral("Chybný identifíkátor počítadla. Povoleny jsou hodnoty: 1..%1 !").arg(maxId));
    // A negative number would break the digit field: -5 would be padded to "00-5".
    if (value < 0)
        fail(sending, QStringLiteral("Hodnota počítadla %1 nesmí být záporná !").arg(value));
    m_link.pause(100);
    beginCommand();
    sendCommand(QByteArrayLiteral("#SET"), QByteArrayLiteral("$7+"), 100, sending);
    m_link.pause(80);
    // Four digits with leading zeros; a larger value goes with all its digits.
    const QByteArray data = QByteArrayLiteral("C") + QByteArray::number(id) + QByteArray::number(value).rightJustified(4, '0');
    // The checksum gets the data without the closing "*", which is added only to what is sent. For
    // counter 3 and value 42 the data is "C30042" and the line carries "C30042*" followed by the
    // check byte.
    m_link.ResetChecksum();
    m_link.AddStrToChecksum(data);
    send(data + '*', sending);
    m_link.pause(80);
    sendCheckByte(QStringLiteral("Chyba odesílání kontrolního součtu při nastavování stavu počítadla terminálu: "));
    m_link.pause(100);
}

// ---- settings -----------------------------------------------------------------------

void TTarnikCommands::SetTerminalName(const QString &name)
{
    const TTerminalInfo &info = m_link.info();
    const int type = info.typeIndex;
    // Types outside this list are left alone without an error; those with sub-terminals take a
    // name only when the info marks them as master.
    const bool takesName = type == 0 || (type >= 3 && type <= 5) || (type >= 12 && type <= 14)
        || (hasSubTerminals(type) && info.master);
    if (!takesName)
        return;
    const QString failure = QStringLiteral("Chyba při nastavování názvu terminálu: ");
    // "*" closes the data; the terminal never sees one inside its name.
    QString text = name.left(15);
    text.replace(u'*', u' ');
    m_link.ResetChecksum();
    m_link.pause(200);
    beginCommand();
    sendCommand(QByteArrayLiteral("#CFG"), QByteArrayLiteral("$0+"), 100, failure);
    m_link.pause(80);
    // Added after the cut to 15 characters, so these two types can get 16. The name "Hala*1" goes
    // to type 13 as "0Hala 1".
    if (type == 13 || type == 14)
        text.prepend(u'0');
    // Converted to the ANSI code page before the checksum is fed, so that the check byte covers
    // the very bytes that are sent.
    const QByteArray data = toAnsi(text);
    m_link.AddStrToChecksum(data);
    send(data + '*', failure);
    m_link.pause(80);
    sendCheckByte(failure);
    m_link.pause(200);
}

void TTarnikCommands::SetOutputInterval(int days, int relays, TDateTime from, TDateTime to)
{
    const TTerminalInfo &info = m_link.info();
    const int type = info.typeIndex;
    const QString &fw = m_link.firmware();
    const bool known = !fw.isEmpty();
    // Types with sub-terminals pass even when the firmware is unknown; the other types listed need
    // a known version.
    if (!(hasSubTerminals(type) || (known && ((type >= 2 && type <= 5) || (type >= 12 && type <= 14)))))
        return;
    const QString failure =
        QStringLiteral("Chyba při nastavování globálního časového intervalu pro spínání výstupů terminálu: ");
    const QString checkFailure = QStringLiteral("Chyba odesílání kontrolního součtu při nastavování globálního "
                                                "časového intervalu pro spínání výstupů terminálu: ");
    QString daysText, relaysText;
    // Both numbers are turned into text before the first byte goes out, so a value digitsText
    // rejects leaves no half-sent command behind.
    try {
        daysText = digitsText(days, 3);
        relaysText = digitsText(relays, 3);
    } catch (const TGException &e) {
        fail(failure, e.message());
    }
    const QString times = formatHourMinute(from) + formatHourMinute(to);
    // Finishes one command: data, "*", check byte and the closing pause. It does not reset the
    // checksum, so the caller must do that before each use.
    auto sendData = [&](const QString &text) {
        const QByteArray data = text.toLatin1();
        m_link.AddStrToChecksum(data);
        send(data + '*', failure);
        m_link.pause(80);
        sendCheckByte(checkFailure);
        m_link.pause(200);
    };

    // From this version on each reader gets a whole command of its own, and the common form below
    // is not used.
    if (hasSubTerminals(type) && firmwareAtLeast(fw, "01.34")) {
        m_link.pause(200);
        beginCommand();
        static const char letters[] = {'S', 'T', 'U', 'V'};
        for (int reader = 1; reader <= 4; ++reader) {
            // Bit 0 stands for reader 1. A mask of 5 selects readers 1 and 3, which are addressed
            // by the letters S and U.
            if (!(m_link.readerMask() & (1 << (reader - 1))))
                continue;
            // Without a reset in every pass the check byte of the second reader would also cover
            // the data of the first.
            m_link.ResetChecksum();
            sendCommand(QByteArrayLiteral("#CFG"), QByteArrayLiteral("$4+"), 80, failure);
            m_link.pause(80);
            sendData(QChar::fromLatin1(letters[reader - 1]) + times + u'R' + relaysText + u'W' + daysText);
        }
        return;
    }
    m_link.ResetChecksum();
    m_link.pause(200);
    beginCommand();
    sendCommand(QByteArrayLiteral("#CFG"), QByteArrayLiteral("$4+"), 80, failure);
    m_link.pause(80);
    QString data = u'S' + times;
    // The data grows with the firmware: first the times, then the relays (R), then the days (W).
    // Type 3 at 01.30 gets times and relays, and from 01.50 the days as well. Types 5 and 12 get
    // no days in this form, while 13 and 14 get everything whatever their version.
    const bool withRelays = (((type >= 3 && type <= 5) || type == 12) && firmwareAtLeast(fw, "01.23"))
        || (type == 2 && firmwareAtLeast(fw, "02.22")) || type == 13 || type == 14;
    if (withRelays) {
        data += u'R' + relaysText;
        if ((type == 2 && firmwareAtLeast(fw, "02.26")) || ((type == 3 || type == 4) && firmwareAtLeast(fw, "01.50"))
            || type == 13 || type == 14)
            data += u'W' + daysText;
    }
    sendData(data);
}

void TTarnikCommands::SetTimeChanges(TDateTime winter, TDateTime summer)
{
    const int type = m_link.info().typeIndex;
    if (!(((type == 3 || type == 4) && firmwareAtLeast(m_link.firmware(), "01.56")) || type == 13 || type == 14))
        return;
    // Zero means that a change is not given. With neither given there is no data to send, so the
    // command is not started at all.
    if (winter == 0 && summer == 0)
        return;
    const QString failure = QStringLiteral("Chyba při nastavování data a času posunu na letní/zimní čas terminálu: ");
    m_link.ResetChecksum();
    m_link.pause(200);
    beginCommand();
    sendCommand(QByteArrayLiteral("#SET"), QByteArrayLiteral("$5+"), 80, failure);
    m_link.pause(80);
    QString text;
    // Summer goes first under F, winter second under R, and the "+" stands between them only when
    // both are present. Winter alone is sent as R and its time without a leading "+".
    if (summer != 0)
        text = u'F' + formatCompactDateTime(summer);
    if (winter != 0)
        text += (text.isEmpty() ? QString() : QStringLiteral("+")) + u'R' + formatCompactDateTime(winter);
    const QByteArray data = text.toLatin1();
    m_link.AddStrToChecksum(data);
    send(data + '*', failure);
    m_link.pause(80);
    sendCheckByte(QStringLiteral("Chyba odesílání kontrolního součtu při nastavování data a času posunu na "
                                 "letní/zimní čas terminálu: : "));
    m_link.pause(200);
}

void TTarnikCommands::SetDateTime(TDateTime value)
{
    const TTerminalInfo &info = m_link.info();
    const int type = info.typeIndex;
    const bool takes = type == 0 || (type >= 2 && type <= 5) || (type >= 12 && type <= 14)
        || (hasSubTerminals(type) && info.master);
    if (!takes)
        return;
    const QString failure = QStringLiteral("Chyba při nastavování data a času terminálu: ");
    m_link.ResetChecksum();
    m_link.pause(200);
    beginCommand();
    sendCommand(QByteArrayLiteral("#CFG"), QByteArrayLiteral("$5+"), 80, failure);
    m_link.pause(80);
    // The three parts form one block of data: each is fed to the checksum, separators included,
    // and only the last is closed by "*". The single check byte after them covers all three, so
    // their order must stay as it is.
    auto part = [&](const QString &text, bool closing) {
        const QByteArray data = text.toLatin1();
        m_link.AddStrToChecksum(data);
        send(closing ? data + '*' : data, failure);
        m_link.pause(80);
    };
    part(u'D' + formatTerminalDate(value) + u'+', false);
    part(u'T' + formatTerminalTime(value) + u'+', false);
    // The whole part of the value counts days from this base date; the cast drops the time of day.
    // Qt numbers Monday to Sunday 1 to 7, and the remainder turns Sunday into 0: a value of 2.75
    // falls on a Monday and gives "W1", 1.5 on a Sunday and gives "W0".
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(value));
    part(u'W' + QString::number(date.dayOfWeek() % 7), true);
    sendCheckByte(QStringLiteral("Chyba odesílání kontrolního součtu při nastavování data a času terminálu: "));
    m_link.pause(200);
}

// ---- readings ---------------------------------------------------------------------------

QString TTarnikCommands::ReadLastKey(int timeoutMs)
{
    const QString failure = QStringLiteral("Chyba při čtení posledního identifikačního čísla načteného terminálem: ");
    askInformation(QByteArrayLiteral("$2+"), 100, failure);
    // The caller's time-out limits the whole reply; once characters are coming, a gap of 100 ms
    // ends it too.
    m_link.SetReadTimeouts(timeoutMs, 100);
    const QByteArray reply = readCheckedReply(
        failure,
        QStringLiteral("Chyba při příjmu kontrolního součtu posledního identifikačního čísla načteného terminálem: "),
        QStringLiteral("Chyba kontrolního součtu při čtení posledního identifikačního čísla načteného terminálem: "));
    // A verified reply of any length other than 19 gives an empty string and no exception, so
    // callers must be ready for one. Otherwise the number is the 16 characters after the first
    // three.
    return reply.size() == 19 ? fromAnsi(reply.mid(3, 16)) : QString();
}

void TTarnikCommands::ReadTerminalDateTime(QString &date, QString &time)
{
    askInformation(QByteArrayLiteral("$5+"), 200, QStringLiteral("Chyba při zjišťování akt. data  a času terminálu: "));
    m_link.SetReadTimeouts(6000, 200);
    const QByteArray reply =
        readCheckedReply(QStringLiteral("Chyba při příjmu akt. data  a času terminálu: "),
                         QStringLiteral("Chyba při příjmu kontrolního součtu akt. data  a času terminálu: "),
                         QStringLiteral("Chyba kontrolního součtu při zjišťování akt. data  a času terminálu: "));
    // Fixed positions: 2 to 9 hold the date, 12 to 19 the time, and the two characters between are
    // passed over. A shorter reply gives shortened or empty texts without an error. When the
    // exchange itself fails, both arguments keep their old values.
    date = fromAnsi(reply.mid(2, 8));
    time = fromAnsi(reply.mid(12, 8));
}

} // namespace kvorix::tarnik
