/*
 * Keeps the database's count of spooled records current for this computer and account, and reads
 * everybody's counts back. A count is replaced by a delete and an insert, which needs no look at
 * whether a row exists. Both must share one transaction, or a failure between them would lose the
 * row; noteSpooledWaiting sees to that.
 */
#include "SpooledRecords.h"

#include "TCommand.h"
#include "TConnection.h"
#include "FirmClock.h"
#include "UpdateConflicts.h"
#include "UserAndComputerName.h"

namespace {

constexpr int kNameWidth = 64;

// Both statements bind their key here, so a name too long for kNameWidth is cut alike in each and
// the delete finds what the insert wrote.
void bindOwn(TCommand &command, const QString &terminalCode)
{
    TParameters &p = command.parameters();
    p.paramByName(QStringLiteral("code")).setValue(terminalCode);
    p.paramByName(QStringLiteral("computer")).setValue(getWindowsComputerName().left(kNameWidth));
    p.paramByName(QStringLiteral("account")).setValue(getWindowsUserName().left(kNameWidth));
}

void write(TConnection &connection, const QString &terminalCode, int count)
{
    TCommand remove(&connection);
    remove.setCommandText(QStringLiteral(
        "delete from CekajiciZaznamy where (KodTerminalu = :code) and (Pocitac = :computer) and (Ucet = :account)"));
    bindOwn(remove, terminalCode);
    remove.execute();
    // Zero leaves it at the delete: no row means that nothing waits.
    if (count <= 0)
        return;
    TCommand insert(&connection);
    insert.setCommandText(QStringLiteral("insert into CekajiciZaznamy (KodTerminalu, Pocitac, Ucet, Pocet, Zmeneno) "
                                         "values (:code, :computer, :account, :count, :noted)"));
    bindOwn(insert, terminalCode);
    insert.parameters().paramByName(QStringLiteral("count")).setValue(count);
    insert.parameters().paramByName(QStringLiteral("noted")).setValue(firmNow(connection));
    insert.execute();
}

} // namespace

void noteSpooledWaiting(TConnection &connection, const QString &terminalCode, int count)
{
    // Joins the caller's transaction, so the count is committed or rolled back together with the
    // caller's work.
    if (connection.inTransaction()) {
        write(connection, terminalCode, count);
        return;
    }
    inTransaction(connection, [&] { write(connection, terminalCode, count); });
}

std::vector<TSpooledWaiting> loadSpooledWaiting(TConnection &connection)
{
    TCommand query(&connection);
    query.setCommandText(QStringLiteral("select KodTerminalu, Pocitac, Ucet, Pocet, Zmeneno from CekajiciZaznamy "
                                        "order by KodTerminalu, Pocitac, Ucet"));
    std::vector<TSpooledWaiting> rows;
    for (const QVariantList &r : query.executeRows()) {
        TSpooledWaiting row;
        row.terminal = r.at(0).toString().trimmed();
        row.computer = r.at(1).toString().trimmed();
        row.account = r.at(2).toString().trimmed();
        row.count = r.at(3).toInt();
        // A null stamp becomes an invalid QDateTime.
        row.noted = r.at(4).isNull() ? QDateTime() : r.at(4).toDateTime();
        rows.push_back(std::move(row));
    }
    return rows;
}
