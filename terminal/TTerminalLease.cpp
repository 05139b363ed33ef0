#include "TTerminalLease.h"

#include "ConnectionRows.h"
#include "ContainerValueText.h"
#include "GTranslate.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TDateTime.h"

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
    return formatDateTime(qDateTimeToDateTime(moment));
}

} // namespace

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

std::optional<TTerminalHolder> TTerminalLease::holder(TConnection &connection, const QString &terminalCode)
{
    std::optional<TTerminalHolder> found = row(connection, terminalCode);
    if (found && found->until < databaseNow(connection))
        return std::nullopt;
    return found;
}

QString TTerminalLease::busyText(const QString &terminalCode, const TTerminalHolder &holder)
{
    const ConnectionRows::TRow copy = ConnectionRows::parseName(holder.copy);
    return gtr("Terminál %1 právě obsluhuje %2 (počítač %3, od %4); bude volný nejpozději v %5.")
        .arg(terminalCode, holder.who.isEmpty() ? holder.copy : holder.who, copy.computer, momentText(holder.since),
             momentText(holder.until));
}

TTerminalLease::TTerminalLease(TConnection &connection, const QString &terminalCode, const QString &who, int seconds)
    : m_connection(connection), m_code(terminalCode), m_who(who.left(100)), m_copy(ownCopy()),
      m_seconds(std::max(seconds, 4))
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
        if (held->until >= now && !ownOrGone)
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
}

void TTerminalLease::renewWhileHeld()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        if (m_released.wait_for(lock, std::chrono::seconds(m_seconds / 4), [this] { return m_done; }))
            return;
        lock.unlock();
        try {
            // This thread's own connection of the database (TConnection.h).
            TCommand renew(&m_connection);
            renew.setCommandText(QStringLiteral(
                "update PraceSTerminalem set Do = :until where (KodTerminalu = :code) and (Kopie = :copy)"));
            renew.parameters().paramByName(QStringLiteral("until")).setValue(databaseNow(m_connection).addSecs(m_seconds));
            renew.parameters().paramByName(QStringLiteral("code")).setValue(m_code);
            renew.parameters().paramByName(QStringLiteral("copy")).setValue(m_copy);
            renew.execute();
        } catch (const TGException &) {
            // The row then expires; the work that holds it fails on the same database.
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
        release.setCommandText(
            QStringLiteral("delete from PraceSTerminalem where (KodTerminalu = :code) and (Kopie = :copy)"));
        release.parameters().paramByName(QStringLiteral("code")).setValue(m_code);
        release.parameters().paramByName(QStringLiteral("copy")).setValue(m_copy);
        release.execute();
    } catch (const TGException &) {
    }
}
