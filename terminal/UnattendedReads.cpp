/*
 * Lists the master terminals with the state of their last unattended read, and writes that state
 * back after a read. Loading runs one joined query, turns each row into a TUnattendedRead, then
 * hands the records waiting in spools to the terminals they belong to. Noting an outcome tries an
 * update first and inserts when no row was there, with the same values bound to either. The check
 * for a clerk's look works on a loaded entry alone.
 */
#include "UnattendedReads.h"

#include "DriverTerminalWays.h"
#include "FirmClock.h"
#include "TCommand.h"
#include "TConnection.h"
#include "UserAndComputerName.h"

#include <algorithm>

namespace {

// Texts are cut to these widths before binding, so a longer error or computer name loses its end.
constexpr int kErrorWidth = 255;
constexpr int kComputerWidth = 64;

// A null column gives an invalid QDateTime, which unattendedReadNeedsLook takes as a terminal
// never read.
QDateTime moment(const QVariant &value)
{
    return value.isNull() ? QDateTime() : value.toDateTime();
}

QString text(const QVariant &value) { return value.toString().trimmed(); }

// The columns Driver, C_CommType, C_Host, C_Port, C_ComPort, useRemoteBroker,
// remoteBrokerHost, remoteBrokerPort, remoteBrokerLineCode from first on.
QString lineOf(const QVariantList &r, int first)
{
    const auto at = [&](int i) { return r.at(first + i); };
    // The broker flag overrides the connection type. Otherwise type 1 with host "Gate" and port
    // 3001 gives tcp:gate:3001, and a null type counts as 0 and falls to the driver's name.
    // Lowercasing keeps a mere difference in spelling from splitting one line in two.
    if (at(5).toInt() == 1)
        return QStringLiteral("broker:%1:%2:%3").arg(text(at(6)).toLower(), text(at(7)), text(at(8)));
    switch (at(1).toInt()) {
    case 1: return QStringLiteral("tcp:%1:%2").arg(text(at(2)).toLower(), text(at(3)));
    case 2:
    case 3: return QStringLiteral("serial:%1").arg(text(at(4)));
    default: return QStringLiteral("driver:%1").arg(text(at(0)).toLower());
    }
}

} // namespace

std::vector<TUnattendedRead> loadUnattendedReads(TConnection &connection)
{
    TCommand query(&connection);
    // Columns are read by position below: the nine from T.Driver (14) to T.remoteBrokerLineCode
    // (22) must stay together in the order lineOf expects. The left joins keep terminals that have
    // no noted read or no holder.
    query.setCommandText(QStringLiteral(
        "select T.Kod, T.Popis, T.IntervalCteni, T.GenerovatNastaveniBezCasu, C.Cas, C.Selhalo, C.Chyba, C.Zaznamu, "
        "C.Pocitac, C.CasNastaveniHodin, P.Kopie, P.Kdo, P.Od, P.Do, "
        "T.Driver, T.C_CommType, T.C_Host, T.C_Port, T.C_ComPort, T.useRemoteBroker, T.remoteBrokerHost, "
        "T.remoteBrokerPort, T.remoteBrokerLineCode, C.Odlozeno, C.NeznamychKaret, C.ChybneHodiny, "
        "T.C_TerminalType, T.Parametry "
        "from Terminal T "
        "left outer join CteniBezObsluhy C on (C.KodTerminalu = T.Kod) "
        "left outer join PraceSTerminalem P on (P.KodTerminalu = T.Kod) "
        "where (T.KodUrceni in (1,2,6)) and (T.KodRidicihoTerminalu is null) "
        "order by T.Kod"));
    const QList<QVariantList> rows = query.executeRows();
    std::vector<TUnattendedRead> reads;
    reads.reserve(size_t(rows.size()));
    QDateTime now;
    qint64 firmBehind = 0;
    for (const QVariantList &r : rows) {
        TUnattendedRead read;
        read.code = r.at(0).toString().trimmed();
        read.name = r.at(1).toString().trimmed();
        read.interval = r.at(2).toString().trimmed();
        // A terminal that exchanges files has no clock: its driver says so.
        read.setsClock = (r.at(3).isNull() || r.at(3).toInt() != 1)
                         && driverTerminalWays(r.at(14).toString(), r.at(26).toString(), r.at(27).toString()).setsClock;
        read.lastRead = moment(r.at(4));
        read.failed = !r.at(5).isNull() && r.at(5).toInt() != 0;
        read.error = r.at(6).toString().trimmed();
        read.records = r.at(7).toInt();
        read.computer = r.at(8).toString().trimmed();
        read.clockSet = moment(r.at(9));
        read.outside = {r.at(23).toInt(), r.at(24).toInt(), r.at(25).toInt()};
        if (!r.at(10).isNull()) {
            // Asked at the first holder row and then reused, so that the holders are measured
            // against one moment.
            if (!now.isValid()) {
                now = TTerminalLease::databaseNow(connection);
                firmBehind = firmBehindServerSeconds(connection);
            }
            // A row whose end has passed leaves read.holder empty, as if the terminal were free;
            // an end equal to now still counts as held.
            TTerminalHolder holder{r.at(10).toString().trimmed(), r.at(11).toString().trimmed(), moment(r.at(12)),
                                   moment(r.at(13)), false, std::nullopt};
            // Held by the server's clock, shown by the firm's.
            if (holder.until >= now) {
                // The shift comes after the comparison with now, since both sides of that must be
                // server time.
                holder.since = firmMoment(holder.since, firmBehind);
                holder.until = firmMoment(holder.until, firmBehind);
                read.holder = holder;
            }
        }
        read.line = lineOf(r, 14);
        reads.push_back(std::move(read));
    }
    for (TSpooledWaiting &waiting : loadSpooledWaiting(connection)) {
        // Records waiting for a terminal outside the list, such as one with a controlling
        // terminal, are passed over.
        const auto it = std::find_if(reads.begin(), reads.end(),
                                     [&](const TUnattendedRead &read) { return read.code == waiting.terminal; });
        if (it != reads.end())
            it->spooled.push_back(std::move(waiting));
    }
    return reads;
}

void noteUnattendedRead(TConnection &connection, const QString &terminalCode, const QDateTime &began, bool failed,
                        const QString &error, int records, const std::optional<QDateTime> &clockSet,
                        const TOutsideAttendance &outside)
{
    const QString computer = getWindowsComputerName().left(kComputerWidth);
    const QString text = error.left(kErrorWidth);
    // Serves the update and the insert alike. The clock is bound only when given, because the
    // update's text has no :clock otherwise; an empty error is stored as null.
    auto bind = [&](TCommand &command) {
        TParameters &p = command.parameters();
        p.paramByName(QStringLiteral("code")).setValue(terminalCode);
        p.paramByName(QStringLiteral("began")).setValue(began);
        p.paramByName(QStringLiteral("failed")).setValue(failed ? 1 : 0);
        p.paramByName(QStringLiteral("error")).setValue(text.isEmpty() ? QVariant() : QVariant(text));
        p.paramByName(QStringLiteral("records")).setValue(records);
        p.paramByName(QStringLiteral("computer")).setValue(computer);
        p.paramByName(QStringLiteral("aside")).setValue(outside.keptAside);
        p.paramByName(QStringLiteral("unknown")).setValue(outside.unknownCards);
        p.paramByName(QStringLiteral("doubted")).setValue(outside.clockDoubted);
        if (clockSet)
            p.paramByName(QStringLiteral("clock")).setValue(*clockSet);
    };
    TCommand update(&connection);
    // Without a clock moment the column is left out, so the one noted by an earlier read stays in
    // the row.
    update.setCommandText(QStringLiteral("update CteniBezObsluhy set Cas = :began, Selhalo = :failed, Chyba = :error, "
                                         "Zaznamu = :records, Pocitac = :computer, Odlozeno = :aside, NeznamychKaret = :unknown, "
                                         "ChybneHodiny = :doubted")
                          + (clockSet ? QStringLiteral(", CasNastaveniHodin = :clock") : QString())
                          + QStringLiteral(" where (KodTerminalu = :code)"));
    bind(update);
    if (update.execute() > 0)
        return;
    TCommand insert(&connection);
    insert.setCommandText(QStringLiteral("insert into CteniBezObsluhy (KodTerminalu, Cas, Selhalo, Chyba, Zaznamu, "
                                         "Pocitac, CasNastaveniHodin, Odlozeno, NeznamychKaret, ChybneHodiny) values (:code, :began, "
                                         ":failed, :error, :records, :computer, :clock, :aside, :unknown, :doubted)"));
    // The insert names :clock in any case, so it needs an explicit null when the read set no
    // clock.
    if (!clockSet)
        insert.parameters().paramByName(QStringLiteral("clock")).setValue(QVariant());
    bind(insert);
    // Any TGException of the insert leads to a second update, whose parameters are still bound. If
    // that changes no row either, the insert's own failure is raised.
    try {
        insert.execute();
    } catch (const TGException &) {
        // A reader on another computer made the row meanwhile.
        if (update.execute() == 0)
            throw;
    }
}

bool unattendedReadNeedsLook(const TUnattendedRead &read, const QDateTime &now)
{
    // Tested before lastRead, so waiting records are reported even for a terminal without an
    // unattended read.
    if (!read.spooled.empty())
        return true;
    if (!read.lastRead.isValid())
        return false;
    // The comparison is strict: a read begun Monday at 8:00 is still recent on Tuesday at 8:00 and
    // overdue a moment later.
    return read.failed || read.lastRead.addDays(1) < now;
}
