#include "TTerminalLease.h"

#include "BrokerText.h"
#include "ComputerClockCheck.h"
#include "ConnectionRows.h"
#include "ContainerValueText.h"
#include "DatabaseErrors.h"
#include "FirmClock.h"
#include "GTranslate.h"
#include "PrivateStateFolder.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TDateTime.h"
#include "UpdateConflicts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>

namespace {

QDateTime toMilliseconds(const QDateTime &moment)
{
    const QTime t = moment.time();
    return QDateTime(moment.date(), QTime(t.hour(), t.minute(), t.second(), t.msec()));
}

// A text someone else wrote, shown as data: quoted, every control character
// (line ends too) as a visible escape.
QString quotedData(const QString &text)
{
    QString visible;
    for (const QChar c : visibleBrokerText(text)) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            visible += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            visible += c;
    }
    return u'\u201e' + visible + u'\u201c';
}

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The steady clock counts from the computer's start; this tells which start.
QByteArray bootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
    }();
    return id;
}

QString computerOf(const QString &copy)
{
    return ConnectionRows::parseName(copy).computer;
}

// A row of another computer as this account last saw it, and since when
// (the steady clock, in the computer's start named).
struct TSighting {
    QByteArray boot;
    qint64 since = 0;
    QString copy, from, until; // the row's copy and times as written
};

QString wallText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::mutex g_sightingsLock;
QHash<QString, TSighting> g_sightings; // where the state folder cannot be used

QString sightingFile(const QString &database, const QString &terminalCode)
{
    const QByteArray key = (database + u'\n' + terminalCode).toUtf8();
    try {
        return privateStateFolder(QStringLiteral("leases")) + u'/'
            + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    } catch (const TGException &) {
        return QString();
    }
}

// Whether this account has seen the row unchanged for the nanoseconds given
// (left: for how long it must still see it so); a row it has not seen so is
// noted as seen from now.
bool seenUnchangedFor(const QString &database, const QString &terminalCode, const TTerminalHolder &row, qint64 span,
                      qint64 &left)
{
    const QString path = sightingFile(database, terminalCode);
    const QString key = database + u'\n' + terminalCode;
    std::lock_guard lock(g_sightingsLock);
    TSighting seen = g_sightings.value(key);
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> f = file.readAll().trimmed().split('\t');
            if (f.size() == 5)
                seen = {f[0], f[1].toLongLong(), QString::fromUtf8(QByteArray::fromPercentEncoding(f[2])), QString::fromLatin1(f[3]),
                        QString::fromLatin1(f[4])};
        }
    }
    const qint64 now = steadyNow();
    if (seen.boot == bootId() && seen.copy == row.copy && seen.from == wallText(row.since)
        && seen.until == wallText(row.until) && seen.since <= now) {
        left = std::max<qint64>(0, span - (now - seen.since));
        return left == 0;
    }
    left = span;
    seen = {bootId(), now, row.copy, wallText(row.since), wallText(row.until)};
    g_sightings.insert(key, seen);
    if (!path.isEmpty()) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(seen.boot + '\t' + QByteArray::number(seen.since) + '\t' + seen.copy.toUtf8().toPercentEncoding() + '\t'
                       + seen.from.toLatin1() + '\t' + seen.until.toLatin1() + '\n');
            file.commit();
        }
    }
    return false;
}

} // namespace

int TTerminalLease::period()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KVORIX_TEST_LEASE_SECONDS", &ok);
    return ok ? std::max(seconds, 4) : kDefaultSeconds;
}

QString TTerminalLease::ownCopy()
{
    return ConnectionRows::ownRowName();
}

QDateTime TTerminalLease::databaseNow(TConnection &connection)
{
    if (connection.isFirebird()) {
        TCommand query(&connection);
        query.setCommandText(QStringLiteral("select current_timestamp from rdb$database"));
        const QVariantList row = query.executeRow();
        if (!row.isEmpty() && row.at(0).toDateTime().isValid())
            return toMilliseconds(row.at(0).toDateTime());
    }
    return toMilliseconds(dateTimeToQDateTime(Now()));
}

QDateTime TTerminalLease::clockNow(TConnection &connection) const
{
    const QDateTime now = databaseNow(connection);
    return connection.isFirebird() ? now : now.addSecs(m_clockAhead);
}

std::optional<TTerminalHolder> TTerminalLease::row(TConnection &connection, const QString &terminalCode)
{
    TCommand query(&connection);
    query.setCommandText(
        QStringLiteral("select Kopie, Kdo, Od, Do from PraceSTerminalem where (KodTerminalu = :code)"));
    query.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
    const QVariantList row = query.executeRow();
    if (row.isEmpty())
        return std::nullopt;
    return TTerminalHolder{row.at(0).toString().trimmed(),
                           row.at(1).toString().trimmed(),
                           toMilliseconds(row.at(2).toDateTime()),
                           toMilliseconds(row.at(3).toDateTime()),
                           false,
                           std::nullopt};
}

bool TTerminalLease::binding(TConnection &connection, const QString &terminalCode, TTerminalHolder &row,
                             const QDateTime &now, const QString &copy)
{
    if (connection.isFirebird() || computerOf(row.copy).compare(computerOf(copy), Qt::CaseInsensitive) == 0)
        return row.until >= now && row.until <= now.addSecs(std::max(period(), kDefaultSeconds) + 60);
    // Another computer's clock wrote the row: only whether it changes tells.
    const QString file = QFileInfo(connection.parsedConnectionString().value(QStringLiteral("Data Source")))
                             .absoluteFilePath();
    qint64 left = 0;
    const bool unchanged =
        seenUnchangedFor(computerOf(copy) + u'\n' + file, terminalCode, row, qint64(period()) * 1000000000, left);
    row.otherClock = true;
    row.takenFrom = toMilliseconds(QDateTime::currentDateTime().addMSecs(left / 1000000));
    return !unchanged;
}

std::optional<TTerminalHolder> TTerminalLease::holder(TConnection &connection, const QString &terminalCode)
{
    std::optional<TTerminalHolder> found = row(connection, terminalCode);
    if (found && !binding(connection, terminalCode, *found, databaseNow(connection), ownCopy()))
        return std::nullopt;
    return found;
}

QString TTerminalLease::busyText(TConnection &connection, const QString &terminalCode, const TTerminalHolder &holder)
{
    const ConnectionRows::TRow copy = ConnectionRows::parseName(holder.copy);
    const QString who = quotedData(holder.who.isEmpty() ? holder.copy : holder.who);
    if (!holder.otherClock) {
        qint64 firmBehind = 0;
        try {
            firmBehind = firmBehindServerSeconds(connection);
        } catch (const TGException &) {
            // Told by the server's clock then.
        }
        return gtr("Terminál %1 právě obsluhuje %2 (počítač %3, od %4); bude volný nejpozději v %5.")
            .arg(terminalCode, who, quotedData(copy.computer), momentInSentence(firmMoment(holder.since, firmBehind)),
                 momentInSentence(firmMoment(holder.until, firmBehind)));
    }
    // Its times are the other computer's clock's: it is free once nobody
    // renews it for a whole lease period.
    QString text = gtr("Terminál %1 právě obsluhuje %2 (počítač %3, od %4); bude volný, až se jeho záznam nezmění po "
                       "celou dobu držení terminálu (%5 s)")
                       .arg(terminalCode, who, quotedData(copy.computer), momentInSentence(holder.since))
                       .arg(period());
    if (holder.takenFrom)
        text += gtr(", nejdříve v %1").arg(momentInSentence(*holder.takenFrom));
    return text + u'.';
}

bool TTerminalLease::release(TConnection &connection, const QString &terminalCode)
{
    TCommand remove(&connection);
    remove.setCommandText(QStringLiteral("delete from PraceSTerminalem where (KodTerminalu = :code)"));
    remove.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
    return remove.execute() > 0;
}

TTerminalLease::TTerminalLease(TConnection &connection, const QString &terminalCode, const QString &who, int seconds,
                               const TLeaseCopy &copy)
    : m_connection(connection), m_code(terminalCode), m_who(who.left(100)),
      m_copy(copy.name.isEmpty() ? ownCopy() : copy.name), m_seconds(std::max(seconds > 0 ? seconds : period(), 4)),
      m_clockAhead(copy.clockAhead)
{
    const QDateTime now = clockNow(connection);
    // The row may go between the insert and its reading (given back by its
    // holder, removed as expired by another copy): the insert is tried again.
    for (int attempt = 1;; ++attempt) {
        QString failure;
        try {
            tryInsert(now);
            break;
        } catch (const TGException &e) {
            failure = e.message();
        }
        const std::optional<TTerminalHolder> held = row(connection, terminalCode);
        if (!held) {
            // Not for want of a free row: the database refused the insert itself.
            if (!isKeyViolation(failure) && !isDatabaseHeldByAnother(failure))
                throw TGException(failure);
            // A key refused for a row this copy cannot read: another copy is
            // taking the terminal this moment (Firebird refuses a key of a
            // transaction not yet committed) or gave it back since. Once
            // committed, the row names its holder.
            if (attempt >= 5) {
                if (isKeyViolation(failure))
                    throw ETerminalBusy(gtr("Terminál %1 právě přebírá jiný program.").arg(terminalCode));
                throw TGException(failure);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
            continue;
        }
        std::optional<TTerminalHolder> seen = held;
        const bool ownOrGone = held->copy == m_copy
            || ConnectionRows::isStaleRowOfThisComputer(ConnectionRows::parseName(held->copy));
        if ((binding(connection, terminalCode, *seen, now, m_copy) && !ownOrGone) || attempt >= 4)
            throw ETerminalBusy(busyText(connection, terminalCode, *seen));
        // An expired row, or one of a copy that no longer runs: removed only
        // as it was seen, so that a row another copy took meanwhile stays.
        TCommand remove(&connection);
        remove.setCommandText(QStringLiteral(
            "delete from PraceSTerminalem where (KodTerminalu = :code) and (Kopie = :copy) and (Do = :until)"));
        remove.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
        remove.parameters().paramByName(QStringLiteral("copy")).setValue(held->copy);
        remove.parameters().paramByName(QStringLiteral("until")).setValue(held->until);
        remove.execute();
    }
    m_renewer = std::thread([this] { renewWhileHeld(); });
}

void TTerminalLease::tryInsert(const QDateTime &now)
{
    const qint64 asked = steadyNow();
    TCommand insert(&m_connection);
    insert.setCommandText(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) "
                                         "values (:code, :copy, :who, :since, :until)"));
    TParameters &p = insert.parameters();
    p.paramByName(QStringLiteral("code")).setValue(m_code);
    p.paramByName(QStringLiteral("copy")).setValue(m_copy);
    p.paramByName(QStringLiteral("who")).setValue(m_who);
    p.paramByName(QStringLiteral("since")).setValue(now);
    p.paramByName(QStringLiteral("until")).setValue(now.addSecs(m_seconds));
    insert.execute();
    m_since = now;
    {
        std::lock_guard lock(m_untilLock);
        m_until = now.addSecs(m_seconds);
    }
    m_trustedUntil = asked + qint64(m_seconds) * 1000000000;
}

bool TTerminalLease::held() const
{
    // A fenced transaction that moved the row on holds it until it ends.
    return !m_lost.load() && (m_holding.load() > 0 || steadyNow() < m_trustedUntil.load());
}

QString TTerminalLease::lostText() const
{
    return gtr("Terminál %1 mezitím převzal jiný program: práce s ním trvala déle, než ji tento program držel (počítač "
               "nebo databáze neodpovídaly). Čtení skončilo bez potvrzení terminálu; nepotvrzené záznamy předá terminál "
               "znovu.")
        .arg(m_code);
}

int TTerminalLease::moveOn(TConnection &connection) const
{
    // Trusted from the moment asked: the row's new time is counted from a later one.
    const qint64 asked = steadyNow();
    // Later than the row's time before, whatever the clock did: a renewal always changes the row.
    std::unique_lock untilLock(m_untilLock);
    const QDateTime newUntil = std::max(clockNow(connection).addSecs(m_seconds), m_until.addMSecs(1));
    TCommand renew(&connection);
    renew.setCommandText(QStringLiteral("update PraceSTerminalem set Do = :until where (KodTerminalu = :code) and "
                                        "(Kopie = :copy) and (Od = :since)"));
    TParameters &p = renew.parameters();
    p.paramByName(QStringLiteral("until")).setValue(newUntil);
    p.paramByName(QStringLiteral("code")).setValue(m_code);
    p.paramByName(QStringLiteral("copy")).setValue(m_copy);
    p.paramByName(QStringLiteral("since")).setValue(m_since);
    const int touched = renew.execute();
    if (touched == 1)
        m_until = newUntil;
    untilLock.unlock();
    if (touched == 1) {
        qint64 until = m_trustedUntil.load();
        const qint64 next = asked + qint64(m_seconds) * 1000000000;
        while (until != 0 && until < next && !m_trustedUntil.compare_exchange_weak(until, next)) {
        }
    }
    return touched;
}

void TTerminalLease::fence(TConnection &connection) const
{
    if (m_lost.load() || moveOn(connection) != 1) {
        m_lost = true;
        throw ETerminalLeaseLost(lostText());
    }
}

TTerminalLease::TFencedWork::TFencedWork(const TTerminalLease &lease) : m_lease(lease)
{
    std::unique_lock lock(m_lease.m_lock);
    m_lease.m_released.wait(lock, [this] { return !m_lease.m_renewing; });
    ++m_lease.m_fencing;
}

TTerminalLease::TFencedWork::~TFencedWork()
{
    {
        std::lock_guard lock(m_lease.m_lock);
        --m_lease.m_fencing;
    }
    m_lease.m_released.notify_all();
}

void TTerminalLease::inFencedTransaction(const TTerminalLease *lease, TConnection &connection,
                                         const std::function<void()> &work)
{
    if (!lease) {
        inTransaction(connection, work);
        return;
    }
    const TFencedWork fencing(*lease);
    inTransaction(connection, [&] {
        lease->fence(connection);
        // The row is this transaction's until it ends: nobody takes the terminal meanwhile.
        ++lease->m_holding;
        const auto released = qScopeGuard([lease] { --lease->m_holding; });
        work();
        // Once more: the row committed runs a lease period from now, however long the work took.
        lease->fence(connection);
    });
}

void TTerminalLease::renewWhileHeld()
{
    const qint64 quarter = qint64(m_seconds) * 1000000000 / 4;
    std::unique_lock lock(m_lock);
    for (;;) {
        // A failed renewal is tried again soon: the row still holds until its time.
        const auto wait = std::chrono::nanoseconds(std::clamp(m_trustedUntil.load() - steadyNow() - 3 * quarter,
                                                              qint64(250000000), quarter));
        if (m_released.wait_for(lock, wait, [this] { return m_done; }))
            return;
        // Moved on by a fence meanwhile: nothing to do yet. While a fenced
        // transaction is open, its fence moves the row on.
        if (m_trustedUntil.load() - steadyNow() > 3 * quarter || m_fencing > 0)
            continue;
        m_renewing = true;
        lock.unlock();
        bool gone = false;
        try {
            // This thread's own connection of the database (TConnection.h).
            gone = moveOn(m_connection) == 0;
        } catch (const TGException &) {
            // Tried again; the lease is trusted only until its time.
        }
        lock.lock();
        m_renewing = false;
        m_released.notify_all();
        if (gone) {
            // Taken over (or released by an administrator): the work ends without confirming.
            m_lost = true;
            return;
        }
    }
}

TTerminalLease::~TTerminalLease()
{
    {
        std::lock_guard lock(m_lock);
        m_done = true;
    }
    m_released.notify_all();
    m_renewer.join();
    try {
        TCommand release(&m_connection);
        release.setCommandText(QStringLiteral(
            "delete from PraceSTerminalem where (KodTerminalu = :code) and (Kopie = :copy) and (Od = :since)"));
        release.parameters().paramByName(QStringLiteral("code")).setValue(m_code);
        release.parameters().paramByName(QStringLiteral("copy")).setValue(m_copy);
        release.parameters().paramByName(QStringLiteral("since")).setValue(m_since);
        release.execute();
    } catch (const TGException &) {
    }
}
