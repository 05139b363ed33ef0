/*
 * Writes and deletes the rows that tie operations, times, groups and persons to one terminal, and
 * builds the condition that limits lists of employments. The add and remove methods hand an error
 * text, the SQL and its values to runRow, row by row; runRow catches a TGException, so their loops
 * go on. What a whole call shares, the next order number or the relay mask, is read before the
 * loop and outside runRow, so a failure there reaches the caller before any row is written.
 */
#include "TTerminalFormLists.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "TDateTime.h"
#include "TDbTypes.h"

namespace {

// Midnight makes a permission start with the day itself, whatever the time at which it is added.
QVariant dbDay(const QDate &date) { return wallClockDateTime(date, QTime(0, 0)); }

} // namespace

// The subquery brings in its own Osoba and PracovniPomer, which the restrictions refer to by name.
// The alias must therefore differ from both: otherwise the inner table would hide the outer row
// and the key comparisons would compare a row with itself.
QString visibleEmploymentCondition(const QString &alias, const QString &personRestriction,
                                   const QString &employmentRestriction)
{
    const QString restrictions = joinSQLConditions({personRestriction, employmentRestriction});
    // An empty result means no limit, so the caller has to leave the condition out instead of
    // joining it with "and".
    if (restrictions.isEmpty())
        return {};
    // Both texts go into one arg call, which replaces in a single pass, so a "%1" inside the
    // restrictions is not taken for the alias.
    return QStringLiteral("exists(select 1 from PracovniPomer, Osoba where (Osoba.RC = PracovniPomer.RC) and "
                          "(PracovniPomer.RC = %1.RC) and (PracovniPomer.OsobniCislo = %1.OsobniCislo) and "
                          "(PracovniPomer.DatumNastupu = %1.DatumNastupu) and %2)")
        .arg(alias, restrictions);
}

// The values stand in the order of the placeholders in the SQL. Only a TGException is held back
// here; any other exception ends the caller's loop.
void TTerminalFormLists::runRow(const QString &prefix, const QString &sql, const QVariantList &values)
{
    try {
        m_sql.execute(sql, values);
    } catch (const TGException &e) {
        // The reporter may be empty, and calling an empty std::function would throw from inside
        // the handler.
        if (m_report)
            m_report(prefix + e.message());
    }
}

QVariant TTerminalFormLists::relayMask() const
{
    // A null mask converts to 0 as well, so it also ends as the null that addGroups and addPersons
    // store in PovoleniSpinaniRele.
    const int mask = m_sql.value(QStringLiteral("select MaskaRele from Terminal where (Kod = :t)"), {m_terminal}).toInt();
    return mask != 0 ? QVariant(mask) : QVariant();
}

void TTerminalFormLists::addOperations(const QStringList &operations)
{
    if (operations.isEmpty())
        return;
    // Read once and then counted up in memory. The number is used up even when its insert fails:
    // starting from 5, three operations get 5, 6 and 7, and if the second fails the third still
    // has 7. The terminal is written as an SQL constant because the where clause is passed as
    // text.
    qint32 next = getNextRecordSerialNumber(m_sql.connection(), QStringLiteral("PovolenaOperaceTerminalu"),
                                            QStringLiteral("poradoveCislo"),
                                            QStringLiteral("where (Terminal = %1)")
                                                .arg(DB_VariantToSQLConst(m_sql.connection(), m_terminal)));
    for (const QString &operation : operations)
        runRow(QStringLiteral("Chyba při vkládání povolené operace terminálu!\r"),
               QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal,Operace,poradoveCislo,OteviratZamek) "
                              "values (:t, :op, :n, 0)"),
               {m_terminal, operation, next++});
}

void TTerminalFormLists::removeOperations(const QList<TPermittedOperationRow> &rows)
{
    // The order number is part of the match, so the same operation permitted under another number
    // stays.
    for (const TPermittedOperationRow &row : rows)
        runRow(QStringLiteral("Chyba při mazání povolené operace terminálu!\rChyba "),
               QStringLiteral("delete from PovolenaOperaceTerminalu where (Terminal = :t) and (Operace = :op) and "
                              "(PoradoveCislo = :n)"),
               {m_terminal, row.operace, row.poradoveCislo});
}

void TTerminalFormLists::addDefaultTime(const TPermittedOperationRow &row)
{
    // The time is a fraction of a day: 0.25 * 24 hours gives 06:00.
    runRow(QStringLiteral("Chyba při vkládání implicitní operace terminálu.\r"),
           QStringLiteral("insert into CasNastaveniOperace (Terminal,Operace,poradoveCislo,CasNastaveniOperace) "
                          "values (:t, :op, :n, :cas)"),
           {m_terminal, row.operace, row.poradoveCislo, dateTimeToQDateTime(0.25)});
}

void TTerminalFormLists::removeDefaultTimes(const QList<TDefaultTimeRow> &rows)
{
    // The time is compared for equality, so cas has to be the value as stored; one operation can
    // lose one of its times and keep the others.
    for (const TDefaultTimeRow &row : rows)
        runRow(QStringLiteral("Chyba při mazání implicitní operace terminálu!!\r"),
               QStringLiteral("delete from CasNastaveniOperace where (Terminal = :t) and (Operace = :op) and "
                              "(poradoveCislo = :n) and (CasNastaveniOperace = :cas)"),
               {m_terminal, row.operace, row.poradoveCislo, row.cas});
}

void TTerminalFormLists::addGroups(const QList<TGroupRow> &rows, const QDate &today)
{
    // One read serves all rows, so every permission added by this call carries the same mask.
    const QVariant mask = relayMask();
    for (const TGroupRow &row : rows)
        runRow(QStringLiteral("Chyba při vkládání povolené skupiny terminálu!\r"),
               QStringLiteral("insert into PovoleniPristupuRozdeleni (Terminal,TypRozdeleni,Rozdeleni,PlatnostOd,"
                              "Pristup,PovoleniSpinaniRele) values (:t, :typ, :kod, :od, 0, :rele)"),
               {m_terminal, row.typRozdeleni, row.kod, dbDay(today), mask});
}

void TTerminalFormLists::removeGroups(const QList<TGroupPermissionRow> &rows)
{
    // PlatnostOd belongs to the match: a permission of the same group that starts on another day
    // is not touched.
    for (const TGroupPermissionRow &row : rows)
        runRow(QStringLiteral("Chyba při mazání povolené skupiny terminálu!\r"),
               QStringLiteral("delete from PovoleniPristupuRozdeleni where (Terminal = :t) and (TypRozdeleni = :typ) "
                              "and (Rozdeleni = :kod) and (PlatnostOd = :od)"),
               {m_terminal, row.typRozdeleni, row.rozdeleni, row.platnostOd});
}

void TTerminalFormLists::addPersons(const QList<TEmploymentRow> &rows, const QDate &today)
{
    const QVariant mask = relayMask();
    // An employment is named by RC, OsobniCislo and DatumNastupu together, so all three are copied
    // from the row into the permission.
    for (const TEmploymentRow &row : rows)
        runRow(QStringLiteral("Chyba při vkládání povolené osoby terminálu!\r"),
               QStringLiteral("insert into PovoleniPristupuOsoby (Terminal,RC,OsobniCislo,DatumNastupu,PlatnostOd,"
                              "Pristup,PovoleniSpinaniRele) values (:t, :rc, :oc, :dn, :od, 0, :rele)"),
               {m_terminal, row.rc, row.osobniCislo, row.datumNastupu, dbDay(today), mask});
}

void TTerminalFormLists::removePersons(const QList<TPersonPermissionRow> &rows)
{
    for (const TPersonPermissionRow &row : rows)
        runRow(QStringLiteral("Chyba při mazání povolené osoby terminálu!\r"),
               QStringLiteral("DELETE FROM PovoleniPristupuOsoby WHERE (Terminal = :t) AND (RC = :rc) "
                              "AND (OsobniCislo = :oc) AND (DatumNastupu = :dn) AND (PlatnostOd = :od)"),
               {m_terminal, row.rc, row.osobniCislo, row.datumNastupu, row.platnostOd});
}

void TTerminalFormLists::addPassageOperations(const TGroupRow &group, const QStringList &operations)
{
    // The group is the same for the whole call and only the operation changes; unlike in
    // addOperations, no order number is stored.
    for (const QString &operation : operations)
        runRow(QStringLiteral("Chyba při vkládání průchodové operace!\r"),
               QStringLiteral("insert into OperacePruchoduProSkupinu (Terminal,TypRozdeleni,Rozdeleni,Operace) "
                              "values (:t, :typ, :kod, :op)"),
               {m_terminal, group.typRozdeleni, group.kod, operation});
}

void TTerminalFormLists::removePassageOperations(const TGroupRow &group, const QStringList &operations)
{
    // Deletes the named operations for this one group; the same operations recorded for other
    // groups of the terminal stay.
    for (const QString &operation : operations)
        runRow(QStringLiteral("Chyba při mazání průchodové operace terminálu!\r"),
               QStringLiteral("delete from OperacePruchoduProSkupinu where (Terminal = :t) and (TypRozdeleni = :typ) "
                              "and (Rozdeleni = :kod) and (Operace = :op)"),
               {m_terminal, group.typRozdeleni, group.kod, operation});
}
