#include "TTerminalLease.h"

#include "BrokerText.h"
#include "ConnectionRows.h"
#include "ContainerValueText.h"
#include "GTranslate.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TDateTime.h"

#include <QLocale>

#include <algorithm>
#include <chrono>

namespace {

QDateTime toMilliseconds(const QDateTime &moment)
{
    const QTime t = moment.time();
    return QDateTime(moment.date(), QTime(t.hour(), t.minute(), t.second(), t.msec()));
}

QString momentText(const QDateTime &moment)
{
    // The date in the message's language: the Czech text has a Czech date
    // whatever the computer's regional format (an English one under C or en_US).
    if (!catalogueInUse())
        return QLocale(QLocale::Czech, QLocale::Czechia).toString(moment, QStringLiteral("d.M.yyyy H:mm:ss"));
    return formatDateTime(qDateTimeToDateTime(moment));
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

std::optional<TTerminalHolder> TTerminalLease::row(TConnection &connection, const QString &terminalCode)
{
    TCommand query(&connection);
    query.setCommandText(
        QStringLiteral("select Kopie, Kdo, Od, Do from PraceSTerminalem where (KodTerminalu = :code)"));
    query.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
    const QVariantList row = query.executeRow();
    if (row.isEmpty())
        return std::nullopt;
    return TTerminalHolder{row.at(0).toString().trimmed(), row.at(1).toString().trimmed(),
                           toMilliseconds(row.at(2).toDateTime()), toMilliseconds(row.at(3).toDateTime())};
}

bool TTerminalLease::binding(const TTerminalHolder &row, const QDateTime &now)
{
    // A minute more for the clocks of computers that share a database file.
    return row.until >= now && row.until <= now.addSecs(std::max(period(), kDefaultSeconds) + 60);
}

std::optional<TTerminalHolder> TTerminalLease::holder(TConnection &connection, const QString &terminalCode)
{
    std::optional<TTerminalHolder> found = row(connection, terminalCode);
    if (found && !binding(*found, databaseNow(connection)))
        return std::nullopt;
    return found;
}

QString TTerminalLease::busyText(const QString &terminalCode, const TTerminalHolder &holder)
{
    const ConnectionRows::TRow copy = ConnectionRows::parseName(holder.copy);
    return gtr("Terminál %1 právě obsluhuje %2 (počítač %3, od %4); bude volný nejpozději v %5.")
        .arg(terminalCode, quotedData(holder.who.isEmpty() ? holder.copy : holder.who), quotedData(copy.computer),
             momentText(holder.since), momentText(holder.until));
}

bool TTerminalLease::release(TConnection &connection, const QString &terminalCode)
{
    TCommand remove(&connection);
    remove.setCommandText(QStringLiteral("delete from PraceSTerminalem where (KodTerminalu = :code)"));
    remove.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
    return remove.execute() > 0;
}

TTerminalLease::TTerminalLease(TConnection &connection, const QString &terminalCode, const QString &who, int seconds)
    : m_connection(connection), m_code(terminalCode), m_who(who.left(100)), m_copy(ownCopy()),
      m_seconds(std::max(seconds > 0 ? seconds : period(), 4))
{
    const QDateTime now = databaseNow(connection);
    QString failure;
    try {
        tryInsert(now);
    } catch (const TGException &e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) {
        const std::optional<TTerminalHolder> held = row(connection, terminalCode);
        // Not for want of a free row: the database refused the insert itself.
        if (!held)
            throw TGException(failure);
        const bool ownOrGone = held->copy == m_copy
            || ConnectionRows::isStaleRowOfThisComputer(ConnectionRows::parseName(held->copy));
        if (binding(*held, now) && !ownOrGone)
            throw ETerminalBusy(busyText(terminalCode, *held));
        // An expired row, or one of a copy that no longer runs: removed only
        // as it was seen, so that a row another copy took meanwhile stays.
        TCommand remove(&connection);
        remove.setCommandText(QStringLiteral(
            "delete from PraceSTerminalem where (KodTerminalu = :code) and (Kopie = :copy) and (Do = :until)"));
        remove.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
        remove.parameters().paramByName(QStringLiteral("copy")).setValue(held->copy);
        remove.parameters().paramByName(QStringLiteral("until")).setValue(held->until);
        remove.execute();
        try {
            tryInsert(now);
        } catch (const TGException &) {
            if (const std::optional<TTerminalHolder> other = row(connection, terminalCode))
                throw ETerminalBusy(busyText(terminalCode, *other));
            throw;
        }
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
    m_trustedUntil = asked + qint64(m_seconds) * 1000000000;
}

bool TTerminalLease::held() const
{
    return !m_lost.load() && steadyNow() < m_trustedUntil.load();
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
    TCommand renew(&connection);
    renew.setCommandText(QStringLiteral("update PraceSTerminalem set Do = :until where (KodTerminalu = :code) and "
                                        "(Kopie = :copy) and (Od = :since)"));
    TParameters &p = renew.parameters();
    p.paramByName(QStringLiteral("until")).setValue(databaseNow(connection).addSecs(m_seconds));
    p.paramByName(QStringLiteral("code")).setValue(m_code);
    p.paramByName(QStringLiteral("copy")).setValue(m_copy);
    p.paramByName(QStringLiteral("since")).setValue(m_since);
    const int touched = renew.execute();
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
        // Moved on by a fence meanwhile: nothing to do yet.
        if (m_trustedUntil.load() - steadyNow() > 3 * quarter)
            continue;
        lock.unlock();
        try {
            // This thread's own connection of the database (TConnection.h).
            if (moveOn(m_connection) == 0) {
                // Taken over (or released by an administrator): the work ends without confirming.
                m_lost = true;
                return;
            }
        } catch (const TGException &) {
            // Tried again; the lease is trusted only until its time.
        }
        lock.lock();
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
