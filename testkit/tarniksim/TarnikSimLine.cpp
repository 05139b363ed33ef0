/*
 * Simulates a line of terminals and fingerprint modules for a computer that talks to them in
 * bytes. receive() adds the bytes to m_input and lets step() work through them by m_state; the
 * answers collect in m_output until takeOutput() fetches them. In the idle state "&ML_" and a
 * two-digit address choose the terminal that later "#" commands act on, while module packets carry
 * their own address and need no choice. Set-up, inspection and the stream share the terminal and
 * module lists under m_lock, which receive() holds during all its steps. Fault settings of a
 * terminal or module spoil answers on purpose, mostly once each.
 */
#include "TarnikSimLine.h"

#include <QtEndian>

namespace kvorix::testkit::tarniksim {

namespace {

// Compares as text, which orders versions correctly only while both have the same fixed width, as
// "01.40" and "02.05" do. An empty firmware sorts below them all, so an unknown version never
// reaches a threshold.
bool atLeast(const QString &fw, const char *v) { return fw >= QLatin1String(v); }
bool oneOf(int t, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), t) != set.end(); }
bool readerTerminal(int t) { return t == 10 || t == 11; }

// Reads the fields of a record from the bytes that arrived so far.
struct Fields {
    // A reference, so the buffer must outlive the reader and stay unchanged while it reads.
    const QByteArray &bytes;
    int pos = 0;
    bool complete = true;

    QByteArray take(int n)
    {
        // Once one field is short, complete stays false and each later take() returns nothing
        // without moving pos. Callers can therefore read a whole record and test complete once at
        // the end.
        if (!complete || pos + n > bytes.size()) {
            complete = false;
            return {};
        }
        const QByteArray part = bytes.mid(pos, n);
        pos += n;
        return part;
    }
    QString plain(int n) { return QString::fromLatin1(take(n)); }
    // A fixed-width field: its characters up to the first NUL.
    QString field(int n)
    {
        // The full width is consumed even when a NUL ends the text early, so the next field starts
        // at the right place.
        const QByteArray part = take(n);
        const int nul = part.indexOf('\0');
        return QString::fromLatin1(nul < 0 ? part : part.left(nul));
    }
    QString plans()
    {
        // A count in three bytes, then that many three-byte plan numbers: "2", NUL, NUL, "1", NUL,
        // NUL, "5", NUL, NUL gives "1;5" from nine bytes. A count of "0" stands for no list at all
        // and gives "full".
        const QString count = field(3);
        if (!complete)
            return {};
        QStringList list;
        for (int i = 0; i < count.toInt(); ++i)
            list << field(3);
        return count == QLatin1String("0") ? QStringLiteral("full") : list.join(u';');
    }
};

// Larger values are capped at 9999, because a fifth digit would shift the counters that follow in
// the reply; 12 becomes "0012".
QString fourDigits(qsizetype v) { return QStringLiteral("%1").arg(std::min<qsizetype>(v, 9999), 4, 10, QLatin1Char('0')); }

} // namespace

// A CRC-8 that takes the lowest bit first, with 0x8C as its reversed polynomial. The single byte
// 0x01 from a start of 0 gives 0x5E. Passing an earlier result as crc continues it, so a record
// checked in pieces gives the same value as one checked whole; uploads and history rely on this.
quint8 simCheckByte(const QByteArray &bytes, quint8 crc)
{
    for (const char ch : bytes) {
        quint8 b = static_cast<quint8>(ch);
        for (int i = 0; i < 8; ++i) {
            const bool mix = (crc ^ b) & 0x01;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

bool SimTerminal::ringBuffer() const
{
    return (oneOf(typeIndex, {3, 4, 5, 10, 11, 12}) && atLeast(firmware, "01.40")) || oneOf(typeIndex, {13, 14});
}

// Concerns uploads to the terminal: whether it answers records with "+" and the final check byte
// with "*" or "0". Without this an upload runs in silence, and a failure shows only in
// uploadCheckByteFailures.
bool SimTerminal::acknowledgesRecords() const
{
    const int t = typeIndex;
    return (oneOf(t, {3, 4}) && atLeast(firmware, "01.50")) || (t == 5 && atLeast(firmware, "02.10"))
        || (readerTerminal(t) && atLeast(firmware, "02.20")) || oneOf(t, {13, 14});
}

// The opposite direction: whether history goes out one record at a time, each after a "+" from the
// computer. The thresholds differ from those above, so type 3 at "01.80" acknowledges uploads but
// still sends its history in one go.
bool SimTerminal::expectsAcknowledgements() const
{
    const int t = typeIndex;
    return (oneOf(t, {13, 14}) && atLeast(firmware, "02.10")) || (oneOf(t, {3, 4}) && atLeast(firmware, "02.20"))
        || (readerTerminal(t) && atLeast(firmware, "02.50"));
}

// The state of one "#DLL" upload between calls of uploadStep(). crc runs over all its records, and
// added counts those already appended to the terminal's list, so that a wrong check byte can take
// exactly these back.
struct TarnikSimLine::Upload {
    QByteArray parameter;
    quint8 crc = 0;
    int added = 0;
    bool awaitingCheckByte = false;
};

// A copy of the records taken when the transfer starts, so passages added meanwhile do not change
// what is sent or which record is last.
struct TarnikSimLine::HistoryTransfer {
    QList<QByteArray> records;
    int next = 0;
    quint8 crc = 0;
};

// ---- set-up and inspection -------------------------------------------------------

void TarnikSimLine::addTerminal(const SimTerminal &terminal)
{
    std::lock_guard lock(m_lock);
    m_terminals << terminal;
}

void TarnikSimLine::addModule(const SimFingerModule &module)
{
    std::lock_guard lock(m_lock);
    m_modules << module;
}

void TarnikSimLine::setEcho(bool echo)
{
    std::lock_guard lock(m_lock);
    m_echo = echo;
}

// Takes no lock: the caller must hold m_lock for as long as it uses the pointer, which points into
// the list and may dangle once a terminal is added.
SimTerminal *TarnikSimLine::byAddress(int address)
{
    for (auto &t : m_terminals)
        if (t.address == address)
            return &t;
    return nullptr;
}

SimFingerModule *TarnikSimLine::moduleAt(int address)
{
    for (auto &m : m_modules)
        if (m.address == address)
            return &m;
    return nullptr;
}

// The selection is kept as an index, so it survives the list growing. It changes only in
// idleStep(), and the other states are entered only with a terminal selected, which is why their
// steps use *selected() without a test.
SimTerminal *TarnikSimLine::selected() { return m_selected >= 0 ? &m_terminals[m_selected] : nullptr; }

// Returns a copy, so a test can look at it while the line goes on; an unknown address gives a
// default-constructed terminal.
SimTerminal TarnikSimLine::terminal(int address) const
{
    std::lock_guard lock(m_lock);
    for (const auto &t : m_terminals)
        if (t.address == address)
            return t;
    return {};
}

SimFingerModule TarnikSimLine::module(int address) const
{
    std::lock_guard lock(m_lock);
    for (const auto &m : m_modules)
        if (m.address == address)
            return m;
    return {};
}

// The change runs with m_lock held, so no step of the byte stream sees it half done. For an
// unknown address it is not called.
void TarnikSimLine::changeTerminal(int address, const std::function<void(SimTerminal &)> &change)
{
    std::lock_guard lock(m_lock);
    if (SimTerminal *t = byAddress(address))
        change(*t);
}

void TarnikSimLine::changeModule(int address, const std::function<void(SimFingerModule &)> &change)
{
    std::lock_guard lock(m_lock);
    if (SimFingerModule *m = moduleAt(address))
        change(*m);
}

void TarnikSimLine::setOnHistoryRemoved(std::function<void(int, const QList<QByteArray> &)> callback)
{
    std::lock_guard lock(m_lock);
    m_onHistoryRemoved = std::move(callback);
}

QStringList TarnikSimLine::selections() const
{
    std::lock_guard lock(m_lock);
    return m_selections;
}

QByteArray TarnikSimLine::received() const
{
    std::lock_guard lock(m_lock);
    return m_received;
}

// Looks at the tail of everything received, so a single byte after "&MLEND" makes this false
// again.
bool TarnikSimLine::released() const
{
    std::lock_guard lock(m_lock);
    return m_received.endsWith("&MLEND");
}

// Key 1234, operation 5, on 5 March 2012 at 07:08:09 gives "1234000000000000", "05", "070809" and
// "050312", 30 bytes in all, or 28 when the terminal keeps no seconds. Type 1 stores the 16
// characters of the key alone.
QByteArray TarnikSimLine::passageBytes(int address, const QString &key, int operation, const QDateTime &when) const
{
    std::lock_guard lock(m_lock);
    SimTerminal t;
    for (const auto &each : m_terminals)
        if (each.address == address)
            t = each;
    QByteArray bytes = key.toLatin1().leftJustified(16, '0', true);
    if (t.typeIndex == 1)
        return bytes;
    bytes += QByteArray::number(operation).rightJustified(2, '0');
    // Seconds need a known firmware as well as a fitting type; a terminal with an empty firmware
    // writes only hours and minutes.
    const bool seconds = !t.firmware.isEmpty() && (oneOf(t.typeIndex, {2, 3, 4, 5}) || t.typeIndex >= 10);
    bytes += when.time().toString(seconds ? QStringLiteral("hhmmss") : QStringLiteral("hhmm")).toLatin1();
    bytes += when.date().toString(QStringLiteral("ddMMyy")).toLatin1();
    return bytes;
}

void TarnikSimLine::addPassage(int address, const QString &key, int operation, const QDateTime &when)
{
    addRawPassage(address, passageBytes(address, key, operation, when));
}

void TarnikSimLine::addRawPassage(int address, const QByteArray &record)
{
    std::lock_guard lock(m_lock);
    if (SimTerminal *t = byAddress(address))
        t->history << record;
}

// ---- the byte stream -------------------------------------------------------------------

int TarnikSimLine::babbleEveryMs() const
{
    std::lock_guard lock(m_lock);
    return m_babbleEveryMs;
}

// m_babbled keeps the place in the text between calls, so many small portions read as one
// continuous stream. A negative interval means the line is quiet.
QByteArray TarnikSimLine::babble(int count)
{
    std::lock_guard lock(m_lock);
    if (m_babbleEveryMs < 0)
        return {};
    // Text of a device that speaks another protocol: no "*", no line end.
    static const QByteArray text = "C5 0017 +N0012 SN0000000003 T07:00:00 ";
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += text.at(m_babbled++ % text.size());
    return bytes;
}

QByteArray TarnikSimLine::takeOutput()
{
    std::lock_guard lock(m_lock);
    QByteArray out;
    out.swap(m_output);
    return out;
}

// Input may be split anywhere: what does not yet make a whole unit stays in m_input for the next
// call. The echo is added before any step runs, so it comes ahead of the replies to the same
// bytes.
void TarnikSimLine::receive(const QByteArray &bytes)
{
    std::lock_guard lock(m_lock);
    m_received += bytes;
    if (m_echo)
        m_output += bytes;
    m_input += bytes;
    // A step returns true when it consumed bytes or changed the state, and false when it needs
    // more input. Returning true without either would loop forever. As the input is never empty
    // here, steps may read its first byte untested.
    while (!m_input.isEmpty() && step()) {
    }
}

bool TarnikSimLine::step()
{
    switch (m_state) {
    case State::Idle: return idleStep();
    case State::Parameter: return commandStep();
    case State::Data: return dataStep();
    case State::Upload: return uploadStep();
    case State::History:
    case State::HistoryEnd: return historyStep();
    case State::Display: return displayStep();
    }
    return false;
}

// A silent terminal is muted here, after its state has changed, so it still carries out commands.
// Module answers go straight to m_output and are not affected.
void TarnikSimLine::replyRaw(const QByteArray &bytes)
{
    SimTerminal *t = selected();
    if (t && t->faults.silent)
        return;
    m_output += bytes;
}

// Sends the body, "*" and the check byte of the body alone. Both faults work once: inverting all
// bits gives a check byte that cannot match, and cutting keeps the first half, so "+N" with its
// two closing bytes arrives as just "+N".
void TarnikSimLine::reply(const QByteArray &body)
{
    quint8 crc = simCheckByte(body);
    if (SimTerminal *t = selected(); t && t->faults.corruptNextCheckByte) {
        t->faults.corruptNextCheckByte = false;
        crc ^= 0xFF;
    }
    QByteArray bytes = body + '*' + static_cast<char>(crc);
    if (SimTerminal *t = selected(); t && t->faults.cutNextReply) {
        t->faults.cutNextReply = false;
        bytes.truncate(bytes.size() / 2);
    }
    replyRaw(bytes);
}

bool TarnikSimLine::idleStep()
{
    const char first = m_input.at(0);
    if (first == '&') {
        // Both sequences are six bytes long, so nothing can be decided earlier. Any other start
        // drops only the "&", and the search goes on at the next byte.
        if (m_input.size() < 6)
            return false;
        const QByteArray sequence = m_input.left(6);
        if (sequence == "&MLEND") {
            m_selected = -1;
            m_babbleEveryMs = -1;
            m_selections << QStringLiteral("&MLEND");
        } else if (sequence.startsWith("&ML_")) {
            // An address that is no number or belongs to no terminal leaves nothing selected; the
            // "#" commands after it are then discarded byte by byte, as by a line where nobody
            // answers.
            bool ok = false;
            const int address = sequence.mid(4, 2).toInt(&ok);
            m_selected = -1;
            for (int i = 0; ok && i < m_terminals.size(); ++i)
                if (m_terminals[i].address == address)
                    m_selected = i;
            m_selections << QString::fromLatin1(sequence);
        } else {
            m_input.remove(0, 1);
            return true;
        }
        m_input.remove(0, 6);
        return true;
    }
    if (first == '#' && selected()) {
        if (m_input.size() < 4)
            return false;
        if (m_input.startsWith("#CAL")) {
            // A fifth byte belongs to "#CAL" and is dropped whatever it is; without waiting for
            // it, it would be taken as the start of the next command.
            if (m_input.size() < 5)
                return false;
            m_input.remove(0, 5);
            const SimTerminal &t = *selected();
            reply('+' + t.serial.leftJustified(12, '0', true) + '+'
                  + QByteArray::number(t.address).rightJustified(2, '0'));
            return true;
        }
        static const QList<QByteArray> words = {"#INF", "#SET", "#CFG", "#DLL", "#RDI", "#CMD"};
        if (words.contains(m_input.left(4))) {
            m_command = m_input.left(4);
            m_input.remove(0, 4);
            m_state = State::Parameter;
            return true;
        }
    }
    // 0x41 opens a module packet. Without modules on the line it is noise like any other byte.
    if (static_cast<quint8>(first) == 0x41 && !m_modules.isEmpty())
        return moduleStep();
    // Dropping one byte at a time lets the line find the next command after garbage of any length.
    m_input.remove(0, 1);
    return true;
}

bool TarnikSimLine::commandStep()
{
    if (m_input.size() < 3)
        return false;
    m_parameter = m_input.left(3);
    m_input.remove(0, 3);
    // Idle is set first, so the commands answered at once need do no more; those that expect
    // further bytes set their own state below.
    m_state = State::Idle;
    SimTerminal &t = *selected();
    if (m_command == "#INF") {
        if (m_parameter == "$2+") {
            // The last key is handed out once. It is cleared even when a fault swallowed the
            // reply, so a repeated request gets the bare "+2+".
            reply("+2+" + (t.lastKey.isEmpty() ? QByteArray() : t.lastKey.toLatin1().leftJustified(16, '0', true)));
            t.lastKey.clear();
        } else if (m_parameter == "$5+") {
            // The clock shows what it was set to last ("D" dd.mm.yy "+T" hh:mm:ss "+W" d).
            const QByteArray date = t.dateTime.isEmpty() ? QByteArray("01.01.12") : t.dateTime.mid(1, 8).toLatin1();
            // The date starts at position 1 and the time at 11: "D05.03.12+T07:08:09+W1" is
            // answered as "+D05.03.12+T07:08:09", without the weekday.
            const QByteArray time = t.dateTime.isEmpty() ? QByteArray("00:00:00") : t.dateTime.mid(11, 8).toLatin1();
            reply("+D" + date + "+T" + time);
        } else if (m_parameter == "$6+") {
            reply(t.firmware.isEmpty() ? QByteArray("+N") : "+V" + t.firmware.toLatin1());
        } else if (m_parameter == "$7+") {
            QString counters;
            if (t.typeIndex == 1 || t.typeIndex == 2) {
                counters = QStringLiteral("+C1") + fourDigits(t.users.size()) + QStringLiteral("+C2")
                    + fourDigits(t.history.size());
            } else {
                counters = QStringLiteral("+C1") + fourDigits(t.accessPlans.size()) + QStringLiteral("+C2")
                    + fourDigits(t.operations.size()) + QStringLiteral("+C3") + fourDigits(t.extended.size())
                    + QStringLiteral("+C4") + fourDigits(t.users.size()) + QStringLiteral("+C5")
                    + fourDigits(t.history.size());
            }
            // Sends half the counters with no "*" or check byte and starts the babble, so the
            // computer never sees an end. With 3 users and 12 passages a type 1 terminal sends
            // "+C10003" of "+C10003+C20012". The babble stops at "&MLEND", not when another
            // terminal is selected.
            if (t.faults.endlessCounters) {
                replyRaw(counters.toLatin1().left(counters.size() / 2));
                m_babbleEveryMs = t.faults.babbleEveryMs;
                return true;
            }
            reply(counters.toLatin1());
            // Empties the history after its size was reported, so the computer asks for passages
            // that are gone. This bypasses forget(), so the removal callback hears nothing.
            if (t.faults.emptyHistoryAfterCounterRead) {
                t.faults.emptyHistoryAfterCounterRead = false;
                t.history.clear();
            }
        }
        return true;
    }
    if (m_command == "#DLL") {
        m_upload = std::make_shared<Upload>();
        m_upload->parameter = m_parameter;
        if (m_parameter == "$2+")
            t.defaultTimes.clear(); // default times come whole, without a counter
        m_state = State::Upload;
        return true;
    }
    if (m_command == "#RDI") {
        startHistory();
        return true;
    }
    if (m_command == "#CMD" && m_parameter == "$2+") {
        m_state = State::Display;
        return true;
    }
    m_state = State::Data;
    return true;
}

bool TarnikSimLine::dataStep()
{
    // The data ends at the first "*", and the byte after it is taken by position, since a check
    // byte can itself have the value of "*".
    const int star = m_input.indexOf('*');
    if (star < 0 || m_input.size() < star + 2)
        return false;
    const QByteArray data = m_input.left(star);
    const quint8 crc = static_cast<quint8>(m_input.at(star + 1));
    m_input.remove(0, star + 2);
    m_state = State::Idle;
    SimTerminal &t = *selected();
    // Neither a right nor a wrong check byte is answered; the computer can only learn the outcome
    // by reading back.
    if (crc != simCheckByte(data))
        return true;
    const QString text = QString::fromLatin1(data);
    // "C60003" is counter 6 with the value 3.
    if (m_command == "#SET" && m_parameter == "$7+" && data.size() >= 6 && data.at(0) == 'C')
        applyCounter(t, data.mid(1, 1).toInt(), data.mid(2).toInt());
    else if (m_command == "#SET" && m_parameter == "$5+")
        t.timeChanges = text;
    else if (m_command == "#CFG" && m_parameter == "$0+")
        t.name = text;
    else if (m_command == "#CFG" && m_parameter == "$4+")
        t.outputIntervals << text;
    else if (m_command == "#CFG" && m_parameter == "$5+")
        t.dateTime = text;
    return true;
}

void TarnikSimLine::forget(SimTerminal &t, int count)
{
    // Clamped, so a computer may confirm more passages than there are. Passages are appended at
    // the end, so the ones removed from the front are the oldest.
    count = std::min<int>(count, static_cast<int>(t.history.size()));
    if (count <= 0)
        return;
    const QList<QByteArray> removed = t.history.mid(0, count);
    // Called before the removal and with m_lock held, on the thread that feeds receive(); it gets
    // its own copy of the records.
    if (m_onHistoryRemoved)
        m_onHistoryRemoved(t.address, removed);
    t.history.remove(0, count);
}

void TarnikSimLine::applyCounter(SimTerminal &t, int id, int value)
{
    const bool twoCounters = t.typeIndex == 1 || t.typeIndex == 2;
    // Type 2 from "02.20" takes users and history under 4 and 5, although "#INF" "$7+" still
    // reports them as C1 and C2.
    const bool setAsFourFive = t.typeIndex == 2 && atLeast(t.firmware, "02.20");
    enum { Plans, Operations, Extended, Users, History, Ring, None } what = None;
    if (twoCounters && !setAsFourFive)
        what = id == 1 ? Users : id == 2 ? History : None;
    else if (setAsFourFive)
        what = id == 4 ? Users : id == 5 ? History : None;
    else
        what = id == 1 ? Plans : id == 2 ? Operations : id == 3 ? Extended : id == 4 ? Users : id == 5 ? History
                                                                                               : id == 6 ? Ring
                                                                                                         : None;
    // The confirmation is dropped without a trace, so the same passages are still there at the
    // next reading.
    if ((what == History || what == Ring) && t.faults.loseNextConfirmation) {
        t.faults.loseNextConfirmation = false;
        return;
    }
    auto truncate = [value](QList<SimRecord> &list) {
        // A counter can only shorten a list; a value at or above its size changes nothing.
        if (value < list.size())
            list.resize(value);
    };
    switch (what) {
    case Plans: truncate(t.accessPlans); break;
    case Operations: truncate(t.operations); break;
    case Extended: truncate(t.extended); break;
    case Users: truncate(t.users); break;
    case History:
        // Counter 5 clears the history only as a whole, while counter 6 removes a number of the
        // oldest. With 10 passages "C60003" leaves 7, and "C50003" leaves all 10.
        if (value == 0)
            forget(t, static_cast<int>(t.history.size()));
        break;
    case Ring: forget(t, value); break;
    case None: break;
    }
}

// ---- display text and logo ---------------------------------------------------------------

// "#CMD" "$2+", then the length in five digits, the type ("1" text: length =
// characters + 8, the hex digits and two NUL bytes; "2" logo: length = bytes
// + 7, the hex digits), then the check byte of what followed the type.
bool TarnikSimLine::displayStep()
{
    if (m_input.size() < 6)
        return false;
    bool ok = false;
    const int length = m_input.left(5).toInt(&ok);
    const char type = m_input.at(5);
    // The text "Hi" comes with length 10: count is 2, and the payload is four hex digits and two
    // NUL bytes, so the whole takes 6 + 6 + 1 = 13 bytes.
    const int count = type == '1' ? length - 8 : length - 7;
    if (!ok || count < 0 || (type != '1' && type != '2')) {
        m_input.remove(0, 1);
        m_state = State::Idle;
        return true;
    }
    const int payload = 2 * count + (type == '1' ? 2 : 0);
    if (m_input.size() < 6 + payload + 1)
        return false;
    const QByteArray data = m_input.mid(6, payload);
    const quint8 crc = static_cast<quint8>(m_input.at(6 + payload));
    m_input.remove(0, 6 + payload + 1);
    m_state = State::Idle;
    SimTerminal &t = *selected();
    // The check byte covers the two NUL bytes too, though they are not decoded below. On "0" the
    // former text or logo stays.
    if (crc != simCheckByte(data)) {
        replyRaw("0");
        return true;
    }
    const QByteArray decoded = QByteArray::fromHex(data.left(2 * count));
    (type == '1' ? t.displayText : t.logo) = decoded;
    replyRaw("*");
    return true;
}

// ---- uploads -----------------------------------------------------------------------------

std::optional<SimRecord> TarnikSimLine::parseRecord(const SimTerminal &t, const QByteArray &param,
                                                    const QByteArray &bytes, int &length) const
{
    // Field widths depend on type and firmware, so the record's length is known only after
    // parsing. An incomplete record gives nullopt and is parsed again from its start when more
    // bytes have come; length is set only on success.
    const int type = t.typeIndex;
    const QString &fw = t.firmware;
    const bool known = !fw.isEmpty();
    Fields f {bytes};
    SimRecord r;
    if (param == "$0+") {
        r[QStringLiteral("key")] = f.plain(16);
        // For type 10 a user at "02.20" is key, number and PIN, 16 + 9 + 5 = 30 bytes. From
        // "02.30" the number is gone and 21 remain, so one wrong version shifts every following
        // record.
        if ((type == 0 || oneOf(type, {3, 4, 5}) || type >= 10) && !(readerTerminal(type) && atLeast(fw, "02.30")))
            r[QStringLiteral("number")] = f.field(9);
        if (type == 0 || oneOf(type, {3, 4, 5, 12, 13, 14})) {
            r[QStringLiteral("lastName")] = f.field(16);
            r[QStringLiteral("firstName")] = f.field(11);
        }
        if (oneOf(type, {10, 11, 13, 14}))
            r[QStringLiteral("pin")] = f.field(5);
        if (oneOf(type, {13, 14})) {
            r[QStringLiteral("balance")] = f.field(40);
            r[QStringLiteral("relays")] = f.plain(8);
            r[QStringLiteral("plans")] = f.plans();
        }
        if (type == 2 && known)
            r[QStringLiteral("access")] = f.plain(2);
    } else if (param == "$3+") {
        // Where user records no longer carry a number, the extended record refers to the user by
        // key instead.
        if (readerTerminal(type) && atLeast(fw, "02.30"))
            r[QStringLiteral("key")] = f.plain(16);
        else
            r[QStringLiteral("number")] = f.field(9);
        const bool classic = oneOf(type, {0, 3, 4, 5, 12});
        if (classic) {
            r[QStringLiteral("pin")] = known && type != 0 ? f.field(5) : f.plain(4);
            r[QStringLiteral("balance")] = type != 0 && atLeast(fw, "01.24") ? f.field(8) : f.plain(6);
        }
        // Type 0 and terminals with unknown firmware use the oldest layout, with eight fixed bytes
        // in place of relays and plans: 9 + 4 + 6 + 8 = 27 bytes for type 0.
        if (type == 0 || !known) {
            r[QStringLiteral("filler")] = f.plain(8);
        } else {
            if (readerTerminal(type))
                r[QStringLiteral("readers")] = f.field(3);
            // The newer threshold must be tested first, since such a firmware passes the older one
            // too and would be read with three bytes instead of eight.
            if ((oneOf(type, {3, 4}) && atLeast(fw, "02.05")) || (readerTerminal(type) && atLeast(fw, "02.35")))
                r[QStringLiteral("relays")] = f.plain(8);
            else if ((readerTerminal(type) && atLeast(fw, "01.33")) || (classic && atLeast(fw, "01.40")))
                r[QStringLiteral("relays")] = f.field(3);
            r[QStringLiteral("plans")] = f.plans();
        }
    } else if (param == "$1+") {
        if (readerTerminal(type)) {
            r[QStringLiteral("code")] = f.field(3);
            r[QStringLiteral("unlock")] = atLeast(fw, "02.35") ? f.plain(8) : f.field(3);
        } else {
            r[QStringLiteral("code")] = f.plain(2);
            r[QStringLiteral("name")] = f.field(type == 0 ? 9 : 16);
            if (type != 0) {
                const bool hex = (oneOf(type, {3, 4}) && atLeast(fw, "02.05")) || oneOf(type, {13, 14});
                r[QStringLiteral("unlock")] = f.plain(hex ? 8 : 1);
            }
        }
    } else if (param == "$2+") {
        r[QStringLiteral("times")] = f.plain(8);
        if ((oneOf(type, {3, 4, 5, 12}) && atLeast(fw, "01.27")) || oneOf(type, {13, 14}))
            r[QStringLiteral("relays")] = f.field(3);
        r[QStringLiteral("code")] = f.plain(2);
    } else if (param == "$5+") {
        r[QStringLiteral("index")] = f.field(3);
        if (readerTerminal(type))
            r[QStringLiteral("readers")] = f.field(3);
        r[QStringLiteral("times")] = f.plain(8);
        r[QStringLiteral("days")] = f.plain(3);
    }
    if (!f.complete)
        return std::nullopt;
    length = f.pos;
    return r;
}

bool TarnikSimLine::uploadStep()
{
    SimTerminal &t = *selected();
    Upload &u = *m_upload;
    QList<SimRecord> *target = u.parameter == "$0+" ? &t.users
        : u.parameter == "$1+"                      ? &t.operations
        : u.parameter == "$2+"                      ? &t.defaultTimes
        : u.parameter == "$3+"                      ? &t.extended
                                                    : &t.accessPlans;
    // Ends an upload after its check byte. A wrong one removes only the records this upload
    // appended. The reset destroys what u refers to, so callers must return without touching u
    // again.
    auto finish = [&](bool right) {
        if (right) {
            if (t.acknowledgesRecords())
                replyRaw("*");
        } else {
            ++t.uploadCheckByteFailures;
            target->resize(target->size() - u.added);
            if (t.acknowledgesRecords())
                replyRaw("0");
        }
        m_state = State::Idle;
        m_upload.reset();
    };
    // Must come before the tests below: the check byte may have any value, also that of "&" or
    // NUL.
    if (u.awaitingCheckByte) {
        const auto crc = static_cast<quint8>(m_input.at(0));
        m_input.remove(0, 1);
        finish(crc == u.crc);
        return true;
    }
    // An upload without records is just the check byte of nothing, 0, so it succeeds and is
    // confirmed.
    if (u.added == 0 && m_input.at(0) == '\0') {
        m_input.remove(0, 1);
        finish(u.crc == 0);
        return true;
    }
    if (m_input.startsWith('&')) {
        if (m_input.size() < 6)
            return false;
        // The sequence is left in m_input, so that idleStep() carries out the release or the new
        // selection.
        if (m_input.startsWith("&MLEND") || m_input.startsWith("&ML_")) {
            m_state = State::Idle; // the computer gave up: the terminal keeps what it got
            m_upload.reset();
            return true;
        }
    }
    int length = 0;
    const auto record = parseRecord(t, u.parameter, m_input, length);
    // The byte after the record is needed as well, since it tells whether another record or the
    // check byte follows.
    if (!record || m_input.size() < length + 1)
        return false;
    const char closing = m_input.at(length);
    u.crc = simCheckByte(m_input.left(length), u.crc);
    m_input.remove(0, length + 1);
    target->append(*record);
    ++u.added;
    if (closing == '+') {
        // The "+" between records counts in the check byte, the final "*" does not; the history
        // check byte follows the same rule.
        u.crc = simCheckByte("+", u.crc);
        if (t.acknowledgesRecords())
            replyRaw("+");
    } else if (closing == '*') {
        u.awaitingCheckByte = true;
    } else {
        m_state = State::Idle;
        m_upload.reset();
    }
    return true;
}

// ---- history -----------------------------------------------------------------------------

void TarnikSimLine::startHistory()
{
    SimTerminal &t = *selected();
    m_history = std::make_shared<HistoryTransfer>();
    m_history->records = t.history;
    if (t.faults.omitRecord >= 0 && t.faults.omitRecord < m_history->records.size()) {
        m_history->records.removeAt(t.faults.omitRecord);
        t.faults.omitRecord = -1;
    }
    // An empty history is answered with nothing at all, and the line stays idle.
    if (m_history->records.isEmpty()) {
        m_history.reset();
        return;
    }
    if (!t.expectsAcknowledgements()) {
        // Sent in one go, the history starts with a "+" that counts in the check byte. The loop
        // ends because sendNextHistoryRecord() resets m_history after the last record or at a cut.
        m_history->crc = simCheckByte("+");
        replyRaw("+");
        while (m_history)
            sendNextHistoryRecord();
        return;
    }
    // Set before sending, because the call may already move on to HistoryEnd or Idle when there is
    // one record or a cut; the other order would overwrite that.
    m_state = State::History;
    sendNextHistoryRecord();
}

void TarnikSimLine::sendNextHistoryRecord()
{
    SimTerminal &t = *selected();
    HistoryTransfer &h = *m_history;
    const int i = h.next++;
    // With a value of 2, records 0 and 1 go out and then nothing more, neither a record nor a
    // check byte.
    if (t.faults.cutHistoryAfter == i) {
        t.faults.cutHistoryAfter = -1;
        m_history.reset();
        m_state = State::Idle;
        return;
    }
    QByteArray record = h.records.at(i);
    // Applied before the check byte is computed, so the transfer looks correct and only the
    // content is bad: in a record with a date the day becomes "AB".
    if (t.faults.garbleRecord == i) {
        t.faults.garbleRecord = -1;
        record.replace(record.size() - 6, 2, "AB");
    }
    const bool last = i == h.records.size() - 1;
    QByteArray bytes = record + (last ? '*' : '+');
    h.crc = simCheckByte(last ? record : bytes, h.crc);
    // Applied after the check byte is computed, so here, unlike above, the receiver can notice the
    // damage.
    if (t.faults.noiseInRecord == i) {
        // A digit of the key turns into another on its way.
        t.faults.noiseInRecord = -1;
        bytes[11] = bytes.at(11) == 'A' ? '0' : 'A';
    }
    replyRaw(bytes);
    // Adds a passage to the terminal but not to the running copy. Clearing the whole history
    // afterwards would lose it unsent, while counter 6 with the number sent spares it.
    // passageBytes() takes m_lock again under receive(), so the lock must allow that on one
    // thread.
    if (t.faults.addPassageAfter == i + 1) {
        t.faults.addPassageAfter = -1;
        t.history << passageBytes(t.address, QStringLiteral("9999999999999999"), 99,
                                  QDateTime(QDate(2012, 3, 5), QTime(23, 59, 0)));
    }
    if (!last)
        return;
    quint8 crc = h.crc;
    if (t.faults.corruptHistoryCheckByte) {
        t.faults.corruptHistoryCheckByte = false;
        crc ^= 0xFF;
    }
    replyRaw(QByteArray(1, static_cast<char>(crc)));
    m_history.reset();
    m_state = t.expectsAcknowledgements() ? State::HistoryEnd : State::Idle;
}

bool TarnikSimLine::historyStep()
{
    const char c = m_input.at(0);
    // The computer's verdict is only recorded; passages are removed by "#SET" "$7+" alone. Any
    // other byte stays in the input for idleStep(), as it may begin a new command.
    if (m_state == State::HistoryEnd) {
        m_state = State::Idle;
        if (c == '*' || c == '0') {
            selected()->acknowledgements << c;
            m_input.remove(0, 1);
        }
        return true;
    }
    // Anything but "+" abandons the transfer, with the byte left unread for the idle state.
    if (c != '+') {
        m_history.reset();
        m_state = State::Idle;
        return true;
    }
    m_input.remove(0, 1);
    sendNextHistoryRecord();
    return true;
}

// ---- fingerprint modules ------------------------------------------------------------------

bool TarnikSimLine::moduleStep()
{
    if (m_input.size() < 15)
        return false;
    const QByteArray packet = m_input.left(15);
    // The sum of the first 13 bytes modulo 256 must equal byte 13. Multi-byte fields are
    // little-endian.
    quint8 sum = 0;
    for (int i = 0; i < 13; ++i)
        sum += static_cast<quint8>(packet[i]);
    const int address = qFromLittleEndian<quint16>(packet.constData() + 1);
    const quint8 command = static_cast<quint8>(packet[3]);
    const quint32 parameter = qFromLittleEndian<quint32>(packet.constData() + 4);
    const quint32 size = qFromLittleEndian<quint32>(packet.constData() + 8);
    const quint8 flag = static_cast<quint8>(packet[12]);
    SimFingerModule *m = moduleAt(address);
    // Only the first byte is dropped, since a 0x41 inside noise may stand just before a real
    // packet. The size limit keeps a false header from making the line wait for data that never
    // comes.
    if (sum != static_cast<quint8>(packet[13]) || !m || (command == 0x07 && size > 100000)) {
        m_input.remove(0, 1);
        return true;
    }
    QByteArray data;
    if (command == 0x07) {
        // The header stays in the input until the data and its one closing byte are complete, and
        // is read afresh on the next call.
        if (m_input.size() < 15 + qsizetype(size) + 1)
            return false;
        data = m_input.mid(15, size);
    }
    m_input.remove(0, 15 + (command == 0x07 ? qsizetype(size) + 1 : 0));

    quint32 outParameter = parameter, outSize = 0;
    quint8 status = 0x61;
    QByteArray following;
    auto withEnd = [m](const QByteArray &bytes) { return bytes + static_cast<char>(m->endByte); };
    switch (command) {
    // For 0x01 and 0x03 the size field carries a parameter's value, stored and read back under the
    // number in flag, not a length.
    case 0x01: m->parameters[flag] = size; break;
    case 0x03: outSize = m->parameters.value(flag); break;
    case 0x07:
        ++m->templateUploads;
        // With tryAgain at 2, two uploads are refused with 0x6B and the third is kept; all three
        // count in templateUploads.
        if (m->tryAgain > 0) {
            --m->tryAgain;
            status = 0x6B;
        } else {
            // Templates under an already used number are kept side by side, which 0x14 then
            // reports as 0x74.
            m->templates << qMakePair(parameter, data);
        }
        break;
    case 0x14: {
        QList<QByteArray> found;
        for (const auto &tpl : std::as_const(m->templates))
            if (tpl.first == parameter)
                found << tpl.second;
        status = found.isEmpty() ? 0x69 : found.size() > 1 ? 0x74 : 0x61;
        if (status == 0x61)
            following = withEnd(found.first());
        break;
    }
    case 0x15:
        outSize = static_cast<quint32>(m->image.size());
        following = withEnd(m->image);
        break;
    case 0x17: m->templates.clear(); break;
    case 0x18:
        // The number of templates goes into the parameter field, then four bytes for each and the
        // end byte: two templates give 9 bytes.
        outParameter = static_cast<quint32>(m->templates.size());
        for (const auto &tpl : std::as_const(m->templates)) {
            char id[4];
            qToLittleEndian<quint32>(tpl.first, id);
            following += QByteArray(id, 4);
        }
        following = withEnd(following);
        break;
    case 0x21:
        outParameter = static_cast<quint32>(m->scanQuality);
        following = withEnd(m->scanTemplate);
        break;
    default: status = 0x60; break;
    }
    // Replaces the status once, after the command has taken effect: an upload answered this way
    // may still have been stored.
    if (m->nextStatus) {
        status = *m->nextStatus;
        m->nextStatus.reset();
        following.clear();
    }
    QByteArray answer(15, '\0');
    answer[0] = 0x41;
    qToLittleEndian<quint16>(static_cast<quint16>(address), answer.data() + 1);
    answer[3] = static_cast<char>(command);
    qToLittleEndian<quint32>(outParameter, answer.data() + 4);
    qToLittleEndian<quint32>(outSize, answer.data() + 8);
    answer[12] = static_cast<char>(status);
    quint8 answerSum = 0;
    for (int i = 0; i < 13; ++i)
        answerSum += static_cast<quint8>(answer[i]);
    if (m->corruptNextChecksum) {
        m->corruptNextChecksum = false;
        ++answerSum;
    }
    answer[13] = static_cast<char>(answerSum);
    answer[14] = 0x0A;
    // Data follows only a status of 0x61 or 0x62; with any other the answer is the 15 bytes alone.
    m_output += answer + (status == 0x61 || status == 0x62 ? following : QByteArray());
    return true;
}

} // namespace kvorix::testkit::tarniksim
