#include "THistorySpool.h"

#include "PrivateStateFolder.h"
#include "SystemErrorText.h"
#include "TConnectionString.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHash>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <arpa/inet.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace {

QByteArray local(const QString &path) { return QFile::encodeName(path); }

[[noreturn]] void refuseFolder(const QString &folder, const QString &reason)
{
    throw EHistorySpoolError(QStringLiteral("Složku záložních souborů historie '%1' nelze použít!\r").arg(folder) + reason);
}

// Letters and digits stay; every other character becomes "%" and its UTF-16 code.
QString fileNameText(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            result += c;
        else
            result += QStringLiteral("%%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return result;
}

constexpr const char *kIdentityKeys[] = {"Data Source", "Initial Catalog", "Server", "Database", "Port"};

// An address as text and whether it is this computer's loopback.
struct TAddress {
    QString text;
    bool loopback = false;
};

std::optional<TAddress> addressOf(const sockaddr *address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const in_addr &a = reinterpret_cast<const sockaddr_in *>(address)->sin_addr;
        ::inet_ntop(AF_INET, &a, text, sizeof text);
        return TAddress{QString::fromLatin1(text), (ntohl(a.s_addr) >> 24) == 127};
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr &a = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        ::inet_ntop(AF_INET6, &a, text, sizeof text);
        return TAddress{QString::fromLatin1(text), IN6_IS_ADDR_LOOPBACK(&a) != 0};
    }
    return std::nullopt;
}

// A host as what it is: this computer (its names, loopback addresses, none
// given) is "localhost"; another by its address, found once per program run
// (as it stands when it cannot be found).
QString normalHost(QString host)
{
    host = host.trimmed().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty() || host == QLatin1String("localhost")
        || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("localhost");
    static std::mutex lock;
    static QHash<QString, QString> known;
    std::lock_guard guard(lock);
    if (const auto it = known.constFind(host); it != known.constEnd())
        return *it;
    QString result = host;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) == 0) {
        QStringList addresses;
        bool loopback = false;
        for (const addrinfo *a = found; a; a = a->ai_next) {
            if (const std::optional<TAddress> each = addressOf(a->ai_addr)) {
                loopback = loopback || each->loopback;
                addresses << each->text;
            }
        }
        ::freeaddrinfo(found);
        addresses.sort();
        if (loopback)
            result = QStringLiteral("localhost");
        else if (!addresses.isEmpty())
            result = addresses.first();
    }
    known.insert(host, result);
    return result;
}

// A file by its canonical path when it is here, else its path made plain.
QString normalPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The database a connection string names, without who logs in or how, and
// not as written but by what identifies it: a file by its canonical path; a
// Firebird database by its server's address (this computer as "localhost"),
// the port the server listens on (3050 unless given) and the database's path.
QString databaseIdentity(const TConnectionString &cs)
{
    const QString driver = cs.driverName();
    QString source = cs.value(QStringLiteral("Data Source")).trimmed();
    QString port = cs.value(QStringLiteral("Port")).trimmed();
    if (driver == QLatin1String("QSQLITE") && !source.isEmpty()) {
        source = normalPath(source);
    } else if (driver == QLatin1String("QIBASE") && !source.isEmpty()) {
        // "path", "host:path", "host/port:path"; a drive letter is no host.
        QString host, path = source;
        static const QRegularExpression remote(QStringLiteral("^([^:/\\\\]{2,}|\\[[^\\]]+\\])(?:/(\\d+))?:(.+)$"));
        if (const QRegularExpressionMatch m = remote.match(source); m.hasMatch()) {
            host = m.captured(1);
            if (!m.captured(2).isEmpty())
                port = m.captured(2);
            path = m.captured(3);
        }
        host = normalHost(host);
        if (port.isEmpty())
            port = QStringLiteral("3050");
        source = host + u'/' + port + u':' + (host == QLatin1String("localhost") ? normalPath(path) : QDir::cleanPath(path));
    }
    QString identity = cs.provider().trimmed().toLower();
    for (const char *key : kIdentityKeys) {
        const QString name = QLatin1String(key);
        identity += u'\n'
            + (name == QLatin1String("Data Source") ? source : name == QLatin1String("Port") ? port
                                                                                             : cs.value(name).trimmed());
    }
    return identity;
}

QString databaseIdentity(const QString &connectionString)
{
    return databaseIdentity(TConnectionString(connectionString));
}

// The identity a spool's first line names, as this version names it: the
// line of an earlier version names the database as its connection text was written.
QString identityOfHeader(const QString &written)
{
    const QStringList parts = written.split(u'\n');
    if (parts.size() != 1 + int(std::size(kIdentityKeys)))
        return written;
    TConnectionString cs(QString{});
    cs.setValue(QStringLiteral("Provider"), parts[0]);
    for (size_t i = 0; i < std::size(kIdentityKeys); ++i)
        if (!parts[qsizetype(i) + 1].isEmpty())
            cs.setValue(QLatin1String(kIdentityKeys[i]), parts[qsizetype(i) + 1]);
    return databaseIdentity(cs);
}

void escapeInto(QByteArray &out, const QString &field)
{
    // Cards, terminals and operations are plain ASCII as a rule: no UTF-8 copy is made for them.
    const auto plain = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'\\'; };
    if (std::all_of(field.begin(), field.end(), plain)) {
        for (const QChar c : field)
            out += char(c.unicode());
        return;
    }
    for (const char c : field.toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

bool unescape(const QByteArray &field, QString &text)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    text = QString::fromUtf8(out);
    return true;
}

// A stamp with every digit that tells it apart (read back by toDouble).
void appendStamp(QByteArray &out, double stamp)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, stamp, std::chars_format::general, 17).ptr;
    out.append(text, end - text);
}

// A line's check: the CRC-32 of its text in eight lower-case hex digits.
using Check = std::array<char, 8>;

Check checkOf(const char *text, qsizetype size)
{
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(text), uInt(size));
    Check check;
    for (size_t i = 0; i < check.size(); ++i)
        check[i] = "0123456789abcdef"[(crc >> (28 - 4 * i)) & 0xf];
    return check;
}

QByteArray checked(QByteArray line)
{
    const Check check = checkOf(line.constData(), line.size());
    line.append(check.data(), qsizetype(check.size()));
    line += '\n';
    return line;
}

// The line without its check and line end, when the check holds.
bool checkedBody(const QByteArray &line, QByteArray &body)
{
    const qsizetype size = line.size() - qsizetype(Check().size());
    if (size < 0)
        return false;
    const Check check = checkOf(line.constData(), size);
    if (std::memcmp(check.data(), line.constData() + size, check.size()) != 0)
        return false;
    body = line.left(size);
    return true;
}

void writeAllOrError(int fd, const QByteArray &bytes, int &error)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return;
        }
        data += n;
        left -= n;
    }
    error = 0;
}

// A line into the mapped file. Its end goes last: a line that the program's
// end interrupts has none, and is left out as cut off.
void storeLine(char *at, const QByteArray &line)
{
    std::memcpy(at, line.constData(), size_t(line.size() - 1));
    std::atomic_signal_fence(std::memory_order_release);
    at[line.size() - 1] = line.back();
}

// A line that notes something of records listed before it, or names the
// read of those after it ("~r"), not a record.
constexpr char kNoteMark = '~';

// A "~r" line: the read's id, then the rule its driver declared ("w" the
// whole transfer, "l" the record taken last, empty when not known), the read
// and place of the record it found first when that was delivered again, and
// "p" when the driver was asked past that record, "l" when the database knows
// what of the read stays in the terminal. An earlier version wrote the id alone.
QByteArray readLine(const TSpoolRead &read)
{
    QByteArray line = QByteArray(1, kNoteMark) + "r\t";
    escapeInto(line, read.id);
    line += '\t';
    if (read.rule)
        line += *read.rule == THistoryRedelivery::LastTaken ? 'l' : 'w';
    line += '\t';
    escapeInto(line, read.repeatedRead);
    line += '\t';
    if (!read.repeatedRead.isEmpty())
        line += QByteArray::number(read.repeatedPosition);
    line += '\t';
    if (read.repeatAskedPast)
        line += 'p';
    if (read.staysTold)
        line += 'l';
    line += '\t';
    return checked(std::move(line));
}

bool parseReadLine(const QByteArray &line, TSpoolRead &read)
{
    QByteArray body;
    if (!checkedBody(line, body) || !body.startsWith(QByteArray(1, kNoteMark) + "r\t") || !body.endsWith('\t'))
        return false;
    const QList<QByteArray> fields = body.mid(3, body.size() - 4).split('\t');
    read = TSpoolRead();
    if (!unescape(fields[0], read.id))
        return false;
    if (fields.size() == 1)
        return true;
    if (fields.size() != 5 || !unescape(fields[2], read.repeatedRead))
        return false;
    if (fields[1] == "l")
        read.rule = THistoryRedelivery::LastTaken;
    else if (fields[1] == "w")
        read.rule = THistoryRedelivery::WholeTransfer;
    else if (!fields[1].isEmpty())
        return false;
    bool ok = true;
    if (!read.repeatedRead.isEmpty())
        read.repeatedPosition = fields[3].toInt(&ok);
    read.repeatAskedPast = fields[4].contains('p');
    read.staysTold = fields[4].contains('l');
    return ok;
}

// A note of a read: "~p" the driver was asked past the record it found first
// (delivered again), "~l" the database knows what of it stays in the terminal.
QByteArray readNote(char kind, const QString &read)
{
    QByteArray line = QByteArray(1, kNoteMark) + kind + '\t';
    escapeInto(line, read);
    line += '\t';
    return checked(std::move(line));
}

bool parseReadNote(const QByteArray &line, char &kind, QString &read)
{
    QByteArray body;
    if (!checkedBody(line, body) || body.size() < 4 || body[0] != kNoteMark || (body[1] != 'p' && body[1] != 'l')
        || body[2] != '\t' || !body.endsWith('\t'))
        return false;
    kind = body[1];
    return unescape(body.mid(3, body.size() - 4), read);
}

// The read of that id in the list, added at its end when missing.
TSpoolRead &readIn(std::vector<TSpoolRead> &reads, const QString &id)
{
    const auto it = std::find_if(reads.begin(), reads.end(), [&](const TSpoolRead &r) { return r.id == id; });
    if (it != reads.end())
        return *it;
    reads.push_back(TSpoolRead{id});
    return reads.back();
}

// What two lines say of one read together.
void mergeRead(TSpoolRead &into, const TSpoolRead &read)
{
    if (!into.rule)
        into.rule = read.rule;
    if (into.repeatedRead.isEmpty()) {
        into.repeatedRead = read.repeatedRead;
        into.repeatedPosition = read.repeatedPosition;
    }
    into.repeatAskedPast = into.repeatAskedPast || read.repeatAskedPast;
    into.staysTold = into.staysTold || read.staysTold;
}

// A "~m" line: the file of an earlier spool of the same terminal and
// database, merged into this one.
QByteArray mergedLine(const QString &file)
{
    QByteArray line = QByteArray(1, kNoteMark) + "m\t";
    escapeInto(line, file);
    line += '\t';
    return checked(std::move(line));
}

bool parseMergedLine(const QByteArray &line, QString &file)
{
    QByteArray body;
    return checkedBody(line, body) && body.startsWith(QByteArray(1, kNoteMark) + "m\t") && body.endsWith('\t')
        && unescape(body.mid(3, body.size() - 4), file);
}

// A record's state: "t" tried or "s" stored (else waiting), "o" once it has
// left the terminal, "a" once the driver was asked past it, with the count
// the terminal then holds if it keeps it after it when known; "d" a copy in
// doubt, to be kept aside (TPendingRecord::copyInDoubt). An "n" that an
// earlier version wrote (the record's stamp had passed when the driver was
// asked past it) tells nothing that decides and is read as none.
QByteArray stateText(const THeldRecord &held)
{
    QByteArray text = held.state == THeldRecord::Stored ? "s" : held.state == THeldRecord::Tried ? "t" : "";
    if (!held.inTerminal)
        text += 'o';
    if (held.askedPast) {
        text += 'a';
        if (held.keptCount)
            text += QByteArray::number(*held.keptCount);
    }
    if (held.record.copyInDoubt)
        text += 'd';
    return text;
}

bool parseState(const QByteArray &text, THeldRecord &held)
{
    held.state = THeldRecord::Waiting;
    held.inTerminal = true;
    held.askedPast = false;
    held.keptCount.reset();
    held.record.copyInDoubt = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case 'd': held.record.copyInDoubt = true; break;
        case 'n': break;
        case 't': held.state = std::max(held.state, THeldRecord::Tried); break;
        case 's': held.state = THeldRecord::Stored; break;
        case 'o': held.inTerminal = false; break;
        case 'a': {
            held.askedPast = true;
            qsizetype end = i + 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            if (end > i + 1) {
                bool ok = false;
                held.keptCount = text.mid(i + 1, end - i - 1).toInt(&ok);
                if (!ok)
                    return false;
                i = end - 1;
            }
            break;
        }
        default: return false;
        }
    }
    return true;
}

// Places as ranges: "3-7,9".
void placesInto(QByteArray &out, std::vector<int> places)
{
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < places.size();) {
        size_t j = i;
        while (j + 1 < places.size() && places[j + 1] <= places[j] + 1)
            ++j;
        if (!out.endsWith('\t'))
            out += ',';
        out += QByteArray::number(places[i]);
        if (places[j] != places[i])
            out += '-' + QByteArray::number(places[j]);
        i = j + 1;
    }
}

// A note: "~t" (tried), "~s" (stored), "~a" (asked past) or "~k" (kept: the terminal refused it when asked
// past), the places, and for tried records stored at another stamp than their own "place@stamp". A "~n" that an
// earlier version wrote after its "~a" (asked past once the stamp's moment had passed) is read and ignored.
struct Note {
    char kind = 0;
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::pair<int, double>> moved;
};

bool parseNote(const QByteArray &line, Note &note)
{
    QByteArray body;
    if (!checkedBody(line, body) || body.size() < 4 || body[0] != kNoteMark || body[2] != '\t' || !body.endsWith('\t'))
        return false;
    note.kind = body[1];
    if (note.kind != 't' && note.kind != 's' && note.kind != 'a' && note.kind != 'k' && note.kind != 'n')
        return false;
    const QByteArray items = body.mid(3, body.size() - 4);
    for (const QByteArray &item : items.split(',')) {
        if (item.isEmpty())
            continue;
        bool ok = false;
        const qsizetype at = item.indexOf('@');
        const qsizetype dash = item.indexOf('-');
        if (at > 0) {
            const int place = item.left(at).toInt(&ok);
            const double stamp = ok ? item.mid(at + 1).toDouble(&ok) : 0;
            if (ok)
                note.moved.emplace_back(place, stamp);
        } else if (dash > 0) {
            const int first = item.left(dash).toInt(&ok);
            const int last = ok ? item.mid(dash + 1).toInt(&ok) : 0;
            if (ok)
                note.ranges.emplace_back(first, last);
        } else {
            const int place = item.toInt(&ok);
            if (ok)
                note.ranges.emplace_back(place, place);
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QString THistorySpool::folder()
{
    // A planted spool would be stored as attendance: the folder is the user's alone.
    try {
        return privateStateFolder(QStringLiteral("spool"));
    } catch (const EPrivateStateFolder &e) {
        if (e.folder().isEmpty())
            throw EHistorySpoolError(e.message());
        refuseFolder(e.folder(), e.message());
    }
}

QByteArray THistorySpool::recordLine(const THeldRecord &held)
{
    const TPendingRecord &record = held.record;
    QByteArray line;
    line.reserve(112);
    escapeInto(line, record.inTerminalID);
    line += '\t';
    escapeInto(line, record.keyID);
    line += '\t';
    escapeInto(line, record.operationID);
    line += '\t';
    appendStamp(line, record.timeStamp);
    line += '\t';
    // Most records are stored at the stamp they came with.
    if (record.received != record.timeStamp)
        appendStamp(line, record.received);
    line += '\t';
    line += stateText(held);
    line += '\t';
    if (held.position >= 0 || record.origin.any()) {
        line += QByteArray::number(held.position);
        line += '\t';
    }
    // The mail it came in, and which of the mail's identical lines it is.
    if (record.origin.any()) {
        escapeInto(line, record.origin.mail);
        line += '#' + QByteArray::number(record.origin.copy) + '\t';
    }
    return checked(std::move(line));
}

bool THistorySpool::parseRecordLine(const QByteArray &line, THeldRecord &held)
{
    QByteArray body;
    if (!checkedBody(line, body) || !body.endsWith('\t') || body.startsWith(kNoteMark))
        return false;
    const QList<QByteArray> fields = body.left(body.size() - 1).split('\t');
    if (fields.size() != 4 && fields.size() != 6 && fields.size() != 7 && fields.size() != 8)
        return false;
    TPendingRecord &record = held.record;
    bool ok = unescape(fields[0], record.inTerminalID) && unescape(fields[1], record.keyID)
        && unescape(fields[2], record.operationID);
    if (ok)
        record.timeStamp = fields[3].toDouble(&ok);
    if (ok && fields.size() == 4) {
        // Written before the spool kept its states: it may have been stored.
        record.received = record.timeStamp;
        held.state = THeldRecord::Tried;
        held.inTerminal = true;
        return true;
    }
    record.received = record.timeStamp;
    if (ok && !fields[4].isEmpty())
        record.received = fields[4].toDouble(&ok);
    held.position = -1;
    if (ok && fields.size() >= 7)
        held.position = fields[6].toInt(&ok);
    record.origin = {};
    if (ok && fields.size() == 8) {
        const qsizetype mark = fields[7].lastIndexOf('#');
        ok = mark > 0 && unescape(fields[7].left(mark), record.origin.mail);
        if (ok)
            record.origin.copy = fields[7].mid(mark + 1).toInt(&ok);
        ok = ok && record.origin.any();
    }
    return ok && held.position >= -1 && parseState(fields[5], held);
}

TSpoolContent THistorySpool::contentOf(const QString &terminalCode, const QString &connectionString)
{
    QFile file(pathFor(terminalCode, connectionString));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    // What follows the last line end was cut off, or is the room taken ahead.
    QList<QByteArray> lines = content.left(content.lastIndexOf('\n') + 1).split('\n');
    lines.removeLast();
    if (lines.isEmpty())
        return {};
    TSpoolLines read = readLines(lines);
    return {std::move(read.records), std::move(read.reads)};
}

QString THistorySpool::pathFor(const QString &terminalCode, const QString &connectionString)
{
    const QString identity = databaseIdentity(connectionString);
    const QByteArray hash = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return folder() + u'/' + fileNameText(terminalCode) + u'-' + QString::fromLatin1(hash) + QStringLiteral(".spool");
}

THistorySpool::THistorySpool(const QString &terminalCode, const QString &connectionString)
    : m_path(pathFor(terminalCode, connectionString)), m_terminal(terminalCode),
      m_identity(databaseIdentity(connectionString))
{
    QByteArray header = "KVORIX-HISTORIE 1\t";
    escapeInto(header, terminalCode);
    header += '\t';
    escapeInto(header, m_identity);
    header += '\t';
    m_header = checked(header);

    // The lock lives in a file of its own, which is never replaced.
    m_lockFd = lockFile(m_path);
    try {
        readLeftOver();
        adoptEarlierSpools();
    } catch (...) {
        ::close(m_lockFd);
        m_lockFd = -1;
        throw;
    }
}

int THistorySpool::lockFile(const QString &spool) const
{
    const QByteArray lockPath = local(spool + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fail(QStringLiteral("Záložní soubor historie '%1' nelze otevřít!").arg(spool), errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw EHistorySpoolError(
                QStringLiteral("Historii terminálu '%1' do této databáze právě načítá jiný program na tomto počítači.")
                    .arg(m_terminal));
        fail(QStringLiteral("Záložní soubor historie '%1' nelze zamknout!").arg(spool), error);
    }
    return fd;
}

bool THistorySpool::namesThisSpool(const QByteArray &firstLine) const
{
    QByteArray body;
    if (!checkedBody(firstLine, body) || !body.startsWith("KVORIX-HISTORIE 1\t") || !body.endsWith('\t'))
        return false;
    const QList<QByteArray> fields = body.mid(18, body.size() - 19).split('\t');
    QString terminal, identity;
    return fields.size() == 2 && unescape(fields[0], terminal) && unescape(fields[1], identity)
        && terminal == m_terminal && identityOfHeader(identity) == m_identity;
}

void THistorySpool::adoptEarlierSpools()
{
    const QFileInfo own(m_path);
    const QDir folder = own.absoluteDir();
    for (const QString &name : folder.entryList({fileNameText(m_terminal) + QStringLiteral("-*.spool")}, QDir::Files)) {
        if (name == own.fileName())
            continue;
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        file.close();
        QList<QByteArray> lines = content.left(content.lastIndexOf('\n') + 1).split('\n');
        lines.removeLast();
        // Another terminal's whose code reads alike, or another database's.
        if (lines.isEmpty() || !namesThisSpool(lines.first()))
            continue;
        // Locked as a read of it would lock it: none may be under way.
        const int lock = lockFile(path);
        const auto unlock = qScopeGuard([&] {
            ::unlink(local(path + QStringLiteral(".lock")).constData());
            ::close(lock);
        });
        if (m_merged.contains(name)) {
            // Merged before, and its removal cut off.
        } else if (m_size == 0 && !QFile::exists(m_path)) {
            // Taken over whole as this spool's file, in one step.
            if (::rename(local(path).constData(), local(m_path).constData()) != 0)
                fail(QStringLiteral("Záložní soubor historie '%1' nelze převzít!").arg(path), errno);
            readLeftOver();
            continue;
        } else {
            TSpoolLines earlier = readLines(lines);
            if (!earlier.damaged.isEmpty()) {
                m_damaged << earlier.damaged;
                QFile::copy(path, path + QStringLiteral(".poskozeny-") + QString::number(QDateTime::currentSecsSinceEpoch()));
            }
            // Its records before this spool's, and the note that they are
            // here, in one step; the earlier file goes after it.
            std::vector<THeldRecord> records = std::move(earlier.records);
            records.insert(records.end(), m_leftOver.begin(), m_leftOver.end());
            std::vector<TSpoolRead> reads = std::move(earlier.reads);
            for (const TSpoolRead &read : m_reads)
                mergeRead(readIn(reads, read.id), read);
            m_merged << name;
            keepOnly(records, reads);
        }
        if (::unlink(local(path).constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Záložní soubor historie '%1' nelze smazat!").arg(path), errno);
    }
}

THistorySpool::~THistorySpool()
{
    closeFile(true);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void THistorySpool::fail(const QString &what, int error) const
{
    throw EHistorySpoolError(what + u'\r' + getSystemErrorMessage(error));
}

// What the lines of a spool after its first hold: the records with what the
// notes say of them, the reads, the damaged lines, the read the last read
// line names, and the earlier spools merged into it (their removal may have
// been cut off).
THistorySpool::TSpoolLines THistorySpool::readLines(const QList<QByteArray> &lines)
{
    TSpoolLines result;
    // A record's place is its place among the record lines; a damaged line
    // that is not a note holds the place of the record it was.
    std::vector<int> placed;
    std::vector<Note> notes;
    QString read;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        THeldRecord record;
        Note note;
        QString merged, noted;
        char readNoteKind = 0;
        TSpoolRead named;
        if (lines[i].startsWith(QByteArray(1, kNoteMark) + 'r')) {
            // The read of the record lines that follow; unknown when damaged.
            if (parseReadLine(lines[i], named)) {
                read = named.id;
                mergeRead(readIn(result.reads, read), named);
            } else {
                read.clear();
                result.damaged << QString::fromUtf8(lines[i]);
            }
            result.lastRead = read;
        } else if (lines[i].startsWith(QByteArray(1, kNoteMark) + 'm') && parseMergedLine(lines[i], merged)) {
            result.merged << merged;
        } else if (lines[i].startsWith(kNoteMark) && parseReadNote(lines[i], readNoteKind, noted)) {
            TSpoolRead &of = readIn(result.reads, noted);
            (readNoteKind == 'p' ? of.repeatAskedPast : of.staysTold) = true;
            result.noted = true;
        } else if (lines[i].startsWith(kNoteMark) && parseNote(lines[i], note)) {
            notes.push_back(std::move(note));
        } else if (parseRecordLine(lines[i], record)) {
            record.read = read;
            placed.push_back(int(result.records.size()));
            result.records.push_back(record);
        } else {
            if (!lines[i].startsWith(kNoteMark))
                placed.push_back(-1);
            result.damaged << QString::fromUtf8(lines[i]);
        }
    }
    const auto at = [&](int place) -> THeldRecord * {
        return place >= 0 && size_t(place) < placed.size() && placed[size_t(place)] >= 0
            ? &result.records[size_t(placed[size_t(place)])]
            : nullptr;
    };
    for (const Note &note : notes) {
        if (note.kind == 'n')
            continue;
        if (note.kind == 'a' || note.kind == 'k') {
            for (const auto &[first, last] : note.ranges)
                for (int place = std::max(first, 0); place <= last && size_t(place) < placed.size(); ++place)
                    if (THeldRecord *held = at(place)) {
                        held->askedPast = note.kind == 'a';
                        held->keptCount.reset();
                    }
            // Asked past with the count the terminal holds if it keeps it.
            for (const auto &[place, count] : note.moved)
                if (THeldRecord *held = at(place); held && note.kind == 'a') {
                    held->askedPast = true;
                    held->keptCount = int(count);
                }
            continue;
        }
        const THeldRecord::State state = note.kind == 's' ? THeldRecord::Stored : THeldRecord::Tried;
        for (const auto &[first, last] : note.ranges)
            for (int place = std::max(first, 0); place <= last && size_t(place) < placed.size(); ++place)
                if (THeldRecord *held = at(place))
                    held->state = std::max(held->state, state);
        for (const auto &[place, stamp] : note.moved)
            if (THeldRecord *held = at(place)) {
                held->state = std::max(held->state, state);
                held->record.timeStamp = stamp;
            }
    }
    result.noted = result.noted || !notes.empty();
    return result;
}

void THistorySpool::readLeftOver()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EHistorySpoolError(QStringLiteral("Záložní soubor historie '%1' nelze přečíst!\r").arg(m_path)
                                 + file.errorString());
    const QByteArray content = file.readAll();
    file.close();
    m_size = content.lastIndexOf('\n') + 1;
    QList<QByteArray> lines = content.split('\n');
    // What follows the last line end was cut off while it was written: its
    // record was never confirmed to the terminal.
    lines.removeLast();
    if (lines.isEmpty()) {
        // Not even the first line was written whole: the spool holds nothing.
        if (::unlink(local(m_path).constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Záložní soubor historie '%1' nelze smazat!").arg(m_path), errno);
        m_size = 0;
        return;
    }
    if (lines.first() + '\n' != m_header && !namesThisSpool(lines.first())) {
        throw EHistorySpoolError(
            QStringLiteral("Záložní soubor historie '%1' nepatří tomuto terminálu a databázi!").arg(m_path));
    }
    if (content.size() > m_size) {
        // The zeros of a chunk taken by a run that ended, or a line cut off.
        const int fd = ::open(local(m_path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        const int error = fd < 0 || ::ftruncate(fd, m_size) != 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        if (error != 0)
            fail(QStringLiteral("Chyba zápisu do záložního souboru historie '%1'!").arg(m_path), error);
    }
    TSpoolLines read = readLines(lines);
    m_leftOver = std::move(read.records);
    m_reads = std::move(read.reads);
    m_damaged = std::move(read.damaged);
    m_lastRead = read.lastRead;
    m_merged = read.merged;
    if (!m_damaged.isEmpty()) {
        // The damaged lines are kept where a person can read them.
        const QString copy = m_path + QStringLiteral(".poskozeny-")
            + QString::number(QDateTime::currentSecsSinceEpoch());
        if (!QFile::copy(m_path, copy))
            throw EHistorySpoolError(QStringLiteral("Poškozený záložní soubor historie '%1' nelze uschovat!").arg(m_path));
    }
    // The records in their places and states, one line each, before anything
    // is appended: the places that notes name are the places of this list.
    if (read.noted || !m_damaged.isEmpty())
        keepOnly(std::vector<THeldRecord>(m_leftOver), std::vector<TSpoolRead>(m_reads));
}

void THistorySpool::openForAppending()
{
    const QByteArray path = local(m_path);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        fail(QStringLiteral("Záložní soubor historie '%1' nelze otevřít!").arg(m_path), errno);
    try {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            fail(QStringLiteral("Záložní soubor historie '%1' nelze otevřít!").arg(m_path), errno);
        // A line cut off and the zeros of a chunk taken by an earlier run go
        // before a line is appended; the chunk is taken anew.
        if (st.st_size != m_size && ::ftruncate(m_fd, m_size) != 0)
            fail(QStringLiteral("Chyba zápisu do záložního souboru historie '%1'!").arg(m_path), errno);
        m_capacity = m_size;
        reserve(m_size + m_header.size());
        if (m_size == 0) {
            storeLine(m_map, m_header);
            m_size = m_header.size();
        }
    } catch (...) {
        closeFile(false);
        throw;
    }
    m_stop = false;
    m_flusher = std::thread([this] { flushLoop(); });
}

void THistorySpool::reserve(qint64 size)
{
    if (size <= m_capacity)
        return;
    const qint64 capacity = (size + chunkSize - 1) / chunkSize * chunkSize;
    // Taken on the disk now: a full disk is told here, not by a fault of a
    // store into the mapping.
    const int error = ::posix_fallocate(m_fd, m_capacity, capacity - m_capacity);
    if (error != 0) {
        [[maybe_unused]] const int back = ::ftruncate(m_fd, m_capacity);
        fail(QStringLiteral("Chyba zápisu do záložního souboru historie '%1'!").arg(m_path), error);
    }
    void *map = m_map ? ::mremap(m_map, size_t(m_capacity), size_t(capacity), MREMAP_MAYMOVE)
                      : ::mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED)
        fail(QStringLiteral("Chyba zápisu do záložního souboru historie '%1'!").arg(m_path), errno);
    m_map = static_cast<char *>(map);
    m_capacity = capacity;
}

void THistorySpool::closeFile(bool trim)
{
    stopFlusher();
    if (m_map) {
        ::munmap(m_map, size_t(m_capacity));
        m_map = nullptr;
    }
    m_capacity = 0;
    if (m_fd >= 0) {
        // The zeros past the last line go; a reader would take them for the end anyway.
        if (trim)
            [[maybe_unused]] const int cut = ::ftruncate(m_fd, m_size);
        ::close(m_fd);
        m_fd = -1;
    }
}

QByteArray THistorySpool::readLineBefore(const THeldRecord &record)
{
    if (record.read == m_lastRead)
        return QByteArray();
    m_lastRead = record.read;
    const auto known = std::find_if(m_reads.begin(), m_reads.end(),
                                    [&](const TSpoolRead &read) { return read.id == record.read; });
    return readLine(known != m_reads.end() ? *known : TSpoolRead{record.read});
}

void THistorySpool::beginRead(const TSpoolRead &read)
{
    std::lock_guard writing(m_readsLock);
    TSpoolRead &known = readIn(m_reads, read.id);
    known = read;
    appendLine(readLine(read));
    m_lastRead = read.id;
}

void THistorySpool::append(const THeldRecord &record)
{
    // Records come from one thread at a time (the read's), notes from another.
    std::lock_guard writing(m_readsLock);
    appendLine(readLineBefore(record) + recordLine(record));
}

void THistorySpool::noteRepeatAskedPast(const QString &read)
{
    std::lock_guard writing(m_readsLock);
    appendLine(readNote('p', read));
    readIn(m_reads, read).repeatAskedPast = true;
}

void THistorySpool::noteStaysTold(const QString &read)
{
    std::lock_guard writing(m_readsLock);
    appendLine(readNote('l', read));
    readIn(m_reads, read).staysTold = true;
}

void THistorySpool::noteTried(const std::vector<TStoredRecord> &records)
{
    if (records.empty())
        return;
    QByteArray note = QByteArray(1, kNoteMark) + "t\t";
    std::vector<int> places;
    places.reserve(records.size());
    for (const TStoredRecord &record : records)
        if (!record.moved)
            places.push_back(record.sequence);
    placesInto(note, std::move(places));
    for (const TStoredRecord &record : records) {
        if (!record.moved)
            continue;
        if (!note.endsWith('\t'))
            note += ',';
        note += QByteArray::number(record.sequence) + '@' + QByteArray::number(record.timeStamp, 'g', 17);
    }
    note += '\t';
    appendLine(checked(std::move(note)));
}

void THistorySpool::noteStored(std::vector<int> places)
{
    if (places.empty())
        return;
    QByteArray note = QByteArray(1, kNoteMark) + "s\t";
    placesInto(note, std::move(places));
    note += '\t';
    appendLine(checked(std::move(note)));
}

void THistorySpool::noteAskedPast(int place, std::optional<int> keptCount)
{
    // The count goes as a place's "@": an earlier version reads the note still.
    QByteArray note = QByteArray(1, kNoteMark) + "a\t" + QByteArray::number(place);
    if (keptCount)
        note += '@' + QByteArray::number(*keptCount);
    appendLine(checked(note + '\t'));
}

void THistorySpool::noteKept(int place)
{
    appendLine(checked(QByteArray(1, kNoteMark) + "k\t" + QByteArray::number(place) + '\t'));
}

void THistorySpool::appendLine(const QByteArray &line)
{
    std::lock_guard writing(m_writeLock);
    if (m_fd < 0)
        openForAppending();
    reserve(m_size + line.size());
    storeLine(m_map + m_size, line);
    m_size += line.size();
    bool idle = false;
    {
        std::lock_guard lock(m_lock);
        ++m_appended;
        idle = m_flusherIdle;
    }
    // Woken only when it waits for lines: a wake-up is a system call.
    if (idle)
        m_flushWanted.notify_one();
}

void THistorySpool::flushLoop()
{
    std::unique_lock lock(m_lock);
    auto lastFlush = std::chrono::steady_clock::time_point();
    for (;;) {
        m_flusherIdle = true;
        m_flushWanted.wait(lock, [this] { return m_stop || m_appended > m_synced; });
        m_flusherIdle = false;
        if (m_appended == m_synced && m_stop)
            return;
        // A flush makes the page being filled read-only until the next store
        // into it faults, which costs as much as a system call: a store
        // faults at most once a pace. sync() and the end do not wait.
        m_flushWanted.wait_until(lock, lastFlush + flushPace, [this] { return m_stop || m_syncWanted > 0; });
        const quint64 target = m_appended;
        lock.unlock();
        // Writes the pages stored through the mapping as well (msync does no more).
        const int result = ::fdatasync(m_fd);
        const int error = result == 0 ? 0 : errno;
        lastFlush = std::chrono::steady_clock::now();
        lock.lock();
        if (error != 0) {
            m_flushError = error;
            m_flushed.notify_all();
            return;
        }
        m_synced = target;
        m_flushed.notify_all();
        if (m_stop && m_synced == m_appended)
            return;
    }
}

void THistorySpool::sync()
{
    if (m_fd < 0)
        return;
    std::unique_lock lock(m_lock);
    ++m_syncWanted;
    m_flushWanted.notify_one();
    m_flushed.wait(lock, [this] { return m_flushError != 0 || m_synced >= m_appended; });
    --m_syncWanted;
    if (m_flushError != 0)
        fail(QStringLiteral("Záložní soubor historie '%1' nelze uložit na disk!").arg(m_path), m_flushError);
}

void THistorySpool::stopFlusher()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_flushWanted.notify_one();
    if (m_flusher.joinable())
        m_flusher.join();
}

void THistorySpool::keepOnly(const std::vector<THeldRecord> &records, const std::vector<TSpoolRead> &reads)
{
    std::lock_guard readsWriting(m_readsLock);
    std::lock_guard writing(m_writeLock);
    if (records.empty() && reads.empty()) {
        closeFile(false);
        if (::unlink(local(m_path).constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Záložní soubor historie '%1' nelze smazat!").arg(m_path), errno);
        m_leftOver.clear();
        m_reads.clear();
        m_size = 0;
        m_lastRead.clear();
        return;
    }
    // A synced copy renamed over the spool: the old spool or the new one, never a half.
    const QString fresh = m_path + QStringLiteral(".novy");
    const QByteArray freshPath = local(fresh);
    ::unlink(freshPath.constData());
    const int fd = ::open(freshPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fail(QStringLiteral("Záložní soubor historie '%1' nelze vytvořit!").arg(fresh), errno);
    QByteArray content = m_header;
    // The earlier spools merged in whose removal may still be due.
    const QDir folder = QFileInfo(m_path).absoluteDir();
    m_merged.removeIf([&](const QString &name) { return !QFile::exists(folder.filePath(name)); });
    for (const QString &name : std::as_const(m_merged))
        content += mergedLine(name);
    const QString lastRead = std::exchange(m_lastRead, QString());
    std::vector<TSpoolRead> knownReads = std::exchange(m_reads, reads);
    // The reads that took no record first: each line names the read of the
    // record lines after it.
    for (const TSpoolRead &read : reads) {
        const bool took = std::any_of(records.begin(), records.end(),
                                      [&](const THeldRecord &record) { return record.read == read.id; });
        if (!took) {
            content += readLine(read);
            m_lastRead = read.id;
        }
    }
    for (const THeldRecord &record : records)
        content += readLineBefore(record) + recordLine(record);
    int error = 0;
    writeAllOrError(fd, content, error);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error == 0 && ::rename(freshPath.constData(), local(m_path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(freshPath.constData());
        m_lastRead = lastRead;
        m_reads = std::move(knownReads);
        fail(QStringLiteral("Záložní soubor historie '%1' nelze zapsat!").arg(m_path), error);
    }
    closeFile(false);
    const int dir = ::open(local(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_leftOver = records;
    m_size = content.size();
}
