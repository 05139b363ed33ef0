#include "TPersonStore.h"

#include "DBUtils.h"
#include "DatabaseErrors.h"
#include "TDateTime.h"
#include "TDbTypes.h"
#include "TTerminalTaskRunner.h"

namespace {

QVariant dbDate(const QDate &date)
{
    return date.isValid() ? QVariant(wallClockDateTime(date, QTime(0, 0))) : QVariant();
}

// Card IDs taken again when another computer stored the same one first.
constexpr int kCardIdAttempts = 10;

} // namespace

TPersonEntry TPersonStore::load(const QString &rc, const QDate &today) const
{
    TPersonEntry entry;
    const QList<QVariantList> person =
        m_sql.rows(QStringLiteral("select RC, Jmeno, Prijmeni from Osoba where (RC = :rc)"), {rc});
    if (person.isEmpty())
        throw EPersonError(QStringLiteral("Osoba \"%1\" neexistuje.").arg(rc));
    entry.rc = person[0][0].toString();
    entry.jmeno = person[0][1].toString();
    entry.prijmeni = person[0][2].toString();
    const QList<QVariantList> employment = m_sql.rows(
        QStringLiteral("select OsobniCislo, DatumNastupu, DatumUkonceni from PracovniPomer where (RC = :rc) "
                       "order by DatumNastupu, OsobniCislo"),
        {rc});
    if (employment.isEmpty()) {
        entry.datumNastupu = today;
        return entry;
    }
    entry.loadedOsobniCislo = employment[0][0].toString();
    entry.loadedDatumNastupu = entry.datumNastupu = TLoggedSQL::toDate(employment[0][1]);
    entry.loadedDatumUkonceni = entry.datumUkonceni = TLoggedSQL::toDate(employment[0][2]);
    entry.kodKarty = openCardOf(rc, entry.loadedOsobniCislo, entry.loadedDatumNastupu);
    return entry;
}

void TPersonStore::save(const TPersonEntry &entry, const QString &originalRC, const QDate &today)
{
    const QString rc = entry.rc.trimmed();
    if (rc.isEmpty())
        throw EPersonError(QStringLiteral("Rodné číslo / ID musí být vyplněno."));
    if (!entry.datumNastupu.isValid())
        throw EPersonError(QStringLiteral("Počátek evidence musí být vyplněn."));
    m_sql.inTransaction([&] {
        if (originalRC.isEmpty())
            m_sql.execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, :jmeno, :prijmeni)"),
                          {rc, entry.jmeno, entry.prijmeni});
        else if (m_sql.execute(QStringLiteral("update Osoba set RC = :rc, Jmeno = :jmeno, Prijmeni = :prijmeni "
                                              "where (RC = :old)"),
                               {rc, entry.jmeno, entry.prijmeni, originalRC})
                 == 0)
            throw EPersonError(QStringLiteral("Osoba \"%1\" neexistuje.").arg(originalRC));
        const QString osobniCislo = saveEmployment(entry, rc);
        saveCard(entry, rc, osobniCislo, today);
    });
}

QString TPersonStore::saveEmployment(const TPersonEntry &entry, const QString &rc)
{
    if (!entry.loadedDatumNastupu.isValid()) {
        m_sql.execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni, "
                                     "TypPracovnihoPomeru, MaOchrannouLhutu, PrihlasenNaOSSZ, PrihlasenNaZP, "
                                     "OdhlasenNaOSSZ, OdhlasenNaZP, StatutarniZastupce, ZmenaZamestnaniNastup, "
                                     "ZmenaZamestnaniVystup, Zamestnanec) "
                                     "values (:rc, :oc, :dn, :du, 'HPP', 1, 0, 0, 0, 0, 0, 0, 0, 1)"),
                      {rc, rc, dbDate(entry.datumNastupu), dbDate(entry.datumUkonceni)});
        return rc;
    }
    // An employment left as it was keeps its personal number; a changed one
    // takes the person's RC, as every employment this form writes.
    if (entry.datumNastupu == entry.loadedDatumNastupu && entry.datumUkonceni == entry.loadedDatumUkonceni)
        return entry.loadedOsobniCislo;
    m_sql.execute(QStringLiteral("update PracovniPomer set OsobniCislo = :oc, DatumNastupu = :dn, DatumUkonceni = :du, "
                                 "TypPracovnihoPomeru = 'HPP' "
                                 "where (RC = :rc) and (OsobniCislo = :oldOc) and (DatumNastupu = :oldDn)"),
                  {rc, dbDate(entry.datumNastupu), dbDate(entry.datumUkonceni), rc, entry.loadedOsobniCislo,
                   dbDate(entry.loadedDatumNastupu)});
    return rc;
}

QString TPersonStore::openCardOf(const QString &rc, const QString &osobniCislo, const QDate &start) const
{
    return m_sql
        .value(QStringLiteral("select KodKarty from PrirazeniKarty where (RC = :rc) and (OsobniCislo = :oc) "
                              "and (DatumNastupu = :dn) and (DatumVraceni is null) order by DatumPrideleni, KodKarty"),
               {rc, osobniCislo, dbDate(start)})
        .toString();
}

void TPersonStore::saveCard(const TPersonEntry &entry, const QString &rc, const QString &osobniCislo,
                            const QDate &today)
{
    const TEmployment employment{rc, osobniCislo, entry.datumNastupu};
    const QString code = entry.kodKarty.trimmed();
    const QString current = openCardOf(rc, osobniCislo, entry.datumNastupu);
    if (code.isEmpty()) {
        if (!current.isEmpty())
            closeAssignment(employment, current, today);
        return;
    }
    if (current == code) {
        m_sql.execute(QStringLiteral("update Karta set DatumPorizeni = :dp where (Kod = :kod)"),
                      {dbDate(entry.datumNastupu), code});
    } else if (m_sql.value(QStringLiteral("select count(*) from Karta where (Kod = :kod)"), {code}).toInt() > 0) {
        const QList<QVariantList> holder = m_sql.rows(
            QStringLiteral("select RC from PrirazeniKarty where (KodKarty = :kod) and (DatumVraceni is null) "
                           "and not ((RC = :rc) and (OsobniCislo = :oc) and (DatumNastupu = :dn))"),
            {code, rc, osobniCislo, dbDate(entry.datumNastupu)});
        if (!holder.isEmpty())
            throw EPersonError(QStringLiteral("Kód ID média \"%1\" je již přidělen osobě \"%2\".")
                                   .arg(code, holder[0][0].toString()));
        if (!current.isEmpty())
            closeAssignment(employment, current, today);
    } else if (!current.isEmpty()) {
        // The same card with a new code: its ID stays, its assignments follow
        // the code (also where the database does not carry the change itself).
        m_sql.execute(QStringLiteral("update Karta set Kod = :kod, Kod2 = :kod2, OznaceniMedia = :oznaceni, "
                                     "DatumPorizeni = :dp where (Kod = :old)"),
                      {code, code, code, dbDate(entry.datumNastupu), current});
        m_sql.execute(QStringLiteral("update PrirazeniKarty set KodKarty = :kod where (KodKarty = :old)"),
                      {code, current});
    } else {
        insertCard(code, entry.datumNastupu);
    }
    assignCard(employment, code);
    permitAtFirstTerminal(employment);
}

void TPersonStore::insertCard(const QString &code, const QDate &start)
{
    for (int attempt = 1;; ++attempt) {
        const qint32 id = m_cardIdSource ? m_cardIdSource()
                                         : getNextRecordSerialNumber(m_sql.connection(), QStringLiteral("Karta"),
                                                                     QStringLiteral("ID"));
        try {
            m_sql.execute(QStringLiteral("insert into Karta (Kod, ID, Kod2, OznaceniMedia, DatumPorizeni) "
                                         "values (:kod, :id, :kod2, :oznaceni, :dp)"),
                          {code, id, code, code, dbDate(start)});
            return;
        } catch (const EDatabaseError &e) {
            if (!isKeyViolation(e.message()) || attempt >= kCardIdAttempts)
                throw;
            if (m_sql.value(QStringLiteral("select count(*) from Karta where (Kod = :kod)"), {code}).toInt() > 0)
                throw EPersonError(QStringLiteral("Kód ID média \"%1\" již existuje.").arg(code));
        }
    }
}

void TPersonStore::assignCard(const TEmployment &e, const QString &code)
{
    const QVariantList key{e.rc, e.osobniCislo, dbDate(e.start), code};
    const QString where = QStringLiteral("where (RC = :rc) and (OsobniCislo = :oc) and (DatumNastupu = :dn) "
                                         "and (KodKarty = :kod)");
    const QList<QVariantList> rows =
        m_sql.rows(QStringLiteral("select DatumPrideleni, DatumVraceni from PrirazeniKarty ") + where, key);
    bool open = false, sameDay = false;
    QDate openDate;
    for (const QVariantList &row : rows) {
        if (row[1].isNull()) {
            open = true;
            openDate = TLoggedSQL::toDate(row[0]);
        } else if (TLoggedSQL::toDate(row[0]) == e.start) {
            sameDay = true;
        }
    }
    if (open) {
        if (openDate != e.start)
            m_sql.execute(QStringLiteral("update PrirazeniKarty set DatumPrideleni = :dp ") + where
                              + QStringLiteral(" and (DatumVraceni is null)"),
                          QVariantList{dbDate(e.start)} + key);
    } else if (sameDay) {
        // The card given back earlier is given again on the same day.
        m_sql.execute(QStringLiteral("update PrirazeniKarty set DatumVraceni = null ") + where
                          + QStringLiteral(" and (DatumPrideleni = :dp)"),
                      key + QVariantList{dbDate(e.start)});
    } else {
        m_sql.execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                     "DatumPrideleni, Primarni) values (:rc, :oc, :dn, :kod, :dp, 0)"),
                      key + QVariantList{dbDate(e.start)});
    }
}

void TPersonStore::closeAssignment(const TEmployment &e, const QString &code, const QDate &today)
{
    // The day before today is the card's last: today it no longer credits the person.
    m_sql.execute(QStringLiteral("update PrirazeniKarty set DatumVraceni = :dv where (RC = :rc) and "
                                 "(OsobniCislo = :oc) and (DatumNastupu = :dn) and (KodKarty = :kod) "
                                 "and (DatumVraceni is null)"),
                  {dbDate(today.addDays(-1)), e.rc, e.osobniCislo, dbDate(e.start), code});
}

void TPersonStore::permitAtFirstTerminal(const TEmployment &e)
{
    const QString terminal = TTerminalTaskRunner(m_sql.connection(), m_sql.context().applicationID,
                                                 m_sql.context().userName)
                                 .GetFirstTerminalCode();
    if (terminal.isEmpty())
        return;
    const QVariantList key{terminal, e.rc, e.osobniCislo, dbDate(e.start)};
    const QString where =
        QStringLiteral("where (Terminal = :t) and (RC = :rc) and (OsobniCislo = :oc) and (DatumNastupu = :dn)");
    const QList<QVariantList> rows =
        m_sql.rows(QStringLiteral("select PlatnostOd from PovoleniPristupuOsoby ") + where, key);
    if (rows.isEmpty())
        m_sql.execute(QStringLiteral("insert into PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, "
                                     "PlatnostOd, Pristup) values (:t, :rc, :oc, :dn, :od, 0)"),
                      key + QVariantList{dbDate(e.start)});
    else if (TLoggedSQL::toDate(rows[0][0]) != e.start)
        m_sql.execute(QStringLiteral("update PovoleniPristupuOsoby set PlatnostOd = :od, Pristup = 0 ") + where,
                      QVariantList{dbDate(e.start)} + key);
}

void TPersonStore::remove(const QString &rc)
{
    m_sql.inTransaction([&] {
        const QList<QVariantList> cards =
            m_sql.rows(QStringLiteral("select distinct KodKarty from PrirazeniKarty where (RC = :rc)"), {rc});
        m_sql.execute(QStringLiteral("DELETE FROM PovoleniPristupuOsoby WHERE (RC = :rc)"), {rc});
        m_sql.execute(QStringLiteral("DELETE FROM PrirazeniKarty WHERE (RC = :rc)"), {rc});
        // A card that another person holds as well stays with that person.
        for (const QVariantList &card : cards)
            m_sql.execute(QStringLiteral("DELETE FROM Karta WHERE (Kod = :kod) AND NOT EXISTS "
                                         "(SELECT * FROM PrirazeniKarty WHERE (PrirazeniKarty.KodKarty = Karta.Kod))"),
                          {card[0]});
        m_sql.execute(QStringLiteral("DELETE FROM PracovniPomer WHERE (RC = :rc)"), {rc});
        m_sql.execute(QStringLiteral("DELETE FROM Osoba WHERE (RC = :rc)"), {rc});
    });
}
