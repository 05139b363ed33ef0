#include "TPersonStore.h"

#include "CardIdentity.h"
#include "DBUtils.h"
#include "DatabaseErrors.h"
#include "RowAsRead.h"
#include "TDateTime.h"
#include "TDbTypes.h"
#include "TField.h"
#include "TSQLiteRows.h"
#include "TTerminalTaskRunner.h"
#include "UnknownCardCredit.h"

#include <algorithm>

namespace {

QVariant dbDate(const QDate &date)
{
    return date.isValid() ? QVariant(wallClockDateTime(date, QTime(0, 0))) : QVariant();
}

// Card IDs taken again when another computer stored the same one first.
constexpr int kCardIdAttempts = 10;

// The tables that hold an employment's key without a foreign key to it (the
// others are declared to follow it): the punches and the passages.
constexpr const char *kUnboundEmploymentTables[] = {"PuvodniDochazka", "HistoriePruchodu"};

QString trimmedText(const QVariant &value)
{
    return value.toString().trimmed();
}

[[noreturn]] void rowNotLocated()
{
    throw EDatabaseError(rowNotLocatedMessage());
}

} // namespace

TPersonEntry TPersonStore::load(const QString &rc, const QDate &today) const
{
    TPersonEntry entry;
    const QList<QVariantList> person =
        m_sql.rows(QStringLiteral("select RC, Jmeno, Prijmeni, Titul from Osoba where (RC = :rc)"), {rc});
    if (person.isEmpty())
        throw EPersonError(QStringLiteral("Osoba \"%1\" neexistuje.").arg(rc));
    entry.rc = person[0][0].toString();
    entry.loadedJmeno = entry.jmeno = person[0][1].toString();
    entry.loadedPrijmeni = entry.prijmeni = person[0][2].toString();
    entry.loadedTitul = trimmedText(person[0][3]);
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
    entry.loadedKodKarty = entry.kodKarty = openCardOf(rc, entry.loadedOsobniCislo, employment[0][1]);
    return entry;
}

void TPersonStore::save(const TPersonEntry &entry, const QString &originalRC, const QDate &today)
{
    const QString rc = entry.rc.trimmed();
    if (rc.isEmpty())
        throw EPersonError(QStringLiteral("Rodné číslo / ID musí být vyplněno."));
    if (!entry.datumNastupu.isValid())
        throw EPersonError(QStringLiteral("Počátek evidence musí být vyplněn."));
    m_credited = 0;
    m_sql.inTransaction([&] {
        m_credited = 0;
        QVariant storedStart;
        if (originalRC.isEmpty()) {
            m_sql.execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, :jmeno, :prijmeni)"),
                          {rc, entry.jmeno, entry.prijmeni});
        } else {
            storedStart = checkAsRead(entry, originalRC);
            updatePerson(entry, rc, originalRC);
        }
        const TEmployment employment = saveEmployment(entry, rc, storedStart);
        saveCard(entry, employment, today);
    });
}

// Every value the form read is compared as the database holds it
// (sameStoredValue): the texts without the blanks a fixed-length column is
// padded with, the dates by their day whatever form of the time another
// program stored with them. The card is the one of the list's row: a person
// with two open cards is shown once for each, and saved from either.
QVariant TPersonStore::checkAsRead(const TPersonEntry &entry, const QString &originalRC) const
{
    // A date as the lists read it, whatever form another program wrote it in.
    const auto same = [](TFieldType type, const QVariant &read, const QVariant &now) {
        return sameStoredValue(type, read, isDateTimeType(type) && !now.isNull() ? QVariant(readSQLiteDateTime(now)) : now);
    };
    const QList<QVariantList> person =
        m_sql.rows(QStringLiteral("select Titul, Jmeno, Prijmeni from Osoba where (RC = :rc)"), {originalRC});
    if (person.isEmpty() || !same(TFieldType::String, entry.loadedTitul, trimmedText(person[0][0]))
        || !same(TFieldType::String, entry.loadedJmeno, trimmedText(person[0][1]))
        || !same(TFieldType::String, entry.loadedPrijmeni, trimmedText(person[0][2])))
        rowNotLocated();
    if (!entry.loadedDatumNastupu.isValid()) {
        // The form read a person without an employment.
        if (m_sql.value(QStringLiteral("select count(*) from PracovniPomer where (RC = :rc)"), {originalRC}).toInt() > 0)
            rowNotLocated();
        return {};
    }
    const QList<QVariantList> employments =
        m_sql.rows(QStringLiteral("select DatumNastupu, DatumUkonceni from PracovniPomer where (RC = :rc) "
                                  "and (OsobniCislo = :oc)"),
                   {originalRC, entry.loadedOsobniCislo});
    for (const QVariantList &row : employments) {
        if (!same(TFieldType::Date, dbDate(entry.loadedDatumNastupu), row[0]))
            continue;
        const QStringList open = openCardsOf({originalRC, entry.loadedOsobniCislo, entry.loadedDatumNastupu, row[0]});
        const QString card = entry.loadedKodKarty.trimmed();
        if (!same(TFieldType::Date, dbDate(entry.loadedDatumUkonceni), row[1])
            || (card.isEmpty() ? !open.isEmpty() : !open.contains(card)))
            rowNotLocated();
        return row[0];
    }
    rowNotLocated();
}

void TPersonStore::updatePerson(const TPersonEntry &entry, const QString &rc, const QString &originalRC)
{
    QStringList sets;
    QVariantList values;
    if (rc != originalRC) {
        sets << QStringLiteral("RC = :rc");
        values << rc;
    }
    const auto change = [&](const char *column, const QString &now, const QString &loaded) {
        if (now.trimmed() == loaded.trimmed())
            return;
        sets << QStringLiteral("%1 = :%1").arg(QLatin1String(column));
        values << now;
    };
    change("Jmeno", entry.jmeno, entry.loadedJmeno);
    change("Prijmeni", entry.prijmeni, entry.loadedPrijmeni);
    if (sets.isEmpty())
        return;
    if (m_sql.execute(QStringLiteral("update Osoba set ") + sets.join(QStringLiteral(", "))
                          + QStringLiteral(" where (RC = :old)"),
                      values + QVariantList{originalRC})
        == 0)
        rowNotLocated();
    if (rc == originalRC)
        return;
    // The employments and what hangs on them follow the person's key by their
    // foreign keys; the punches and passages are carried here.
    for (const char *table : kUnboundEmploymentTables)
        m_sql.execute(QStringLiteral("update %1 set RC = :rc where (RC = :old)").arg(QLatin1String(table)),
                      {rc, originalRC});
}

void TPersonStore::carryEmploymentKey(const TEmployment &from, const TEmployment &to)
{
    // Without a foreign key these rows may hold the start in another form
    // than the employment: they are found by its instant, and take the start
    // as the employment holds it now.
    for (const char *table : kUnboundEmploymentTables) {
        QVariantList values{to.osobniCislo};
        const QString start = storedStartOf(to, values);
        const QString where = employmentIs(from, values, QStringLiteral("old"));
        m_sql.execute(QStringLiteral("update %1 set OsobniCislo = :oc, DatumNastupu = %2 where %3")
                          .arg(QLatin1String(table), start, where),
                      values);
    }
}

TPersonStore::TEmployment TPersonStore::saveEmployment(const TPersonEntry &entry, const QString &rc,
                                                       const QVariant &storedStart)
{
    if (!entry.loadedDatumNastupu.isValid()) {
        const TEmployment made{rc, rc, entry.datumNastupu, dbDate(entry.datumNastupu)};
        m_sql.execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni, "
                                     "TypPracovnihoPomeru, MaOchrannouLhutu, PrihlasenNaOSSZ, PrihlasenNaZP, "
                                     "OdhlasenNaOSSZ, OdhlasenNaZP, StatutarniZastupce, ZmenaZamestnaniNastup, "
                                     "ZmenaZamestnaniVystup, Zamestnanec) "
                                     "values (:rc, :oc, :dn, :du, 'HPP', 1, 0, 0, 0, 0, 0, 0, 0, 1)"),
                      {rc, rc, made.stored, dbDate(entry.datumUkonceni)});
        return made;
    }
    // The employment as the database holds it now (its RC followed the person's).
    const TEmployment stored{rc, entry.loadedOsobniCislo, entry.loadedDatumNastupu, storedStart};
    // An employment left as it was keeps its personal number; a changed one
    // takes the person's RC, as every employment this form writes.
    if (entry.datumNastupu == entry.loadedDatumNastupu && entry.datumUkonceni == entry.loadedDatumUkonceni)
        return stored;
    const bool sameStart = entry.datumNastupu == entry.loadedDatumNastupu;
    const TEmployment changed{rc, rc, entry.datumNastupu, sameStart ? storedStart : dbDate(entry.datumNastupu)};
    // A start left as it was keeps the form the database holds it in.
    QVariantList values{rc};
    if (!sameStart)
        values << changed.stored;
    values << dbDate(entry.datumUkonceni);
    const QString where = employmentIs(stored, values, QStringLiteral("old"));
    if (m_sql.execute(QStringLiteral("update PracovniPomer set OsobniCislo = :oc, ")
                          + (sameStart ? QString() : QStringLiteral("DatumNastupu = :dn, "))
                          + QStringLiteral("DatumUkonceni = :du, TypPracovnihoPomeru = 'HPP' where ") + where,
                      values)
        == 0)
        rowNotLocated();
    if (changed.osobniCislo != stored.osobniCislo || changed.start != stored.start)
        carryEmploymentKey(stored, changed);
    return changed;
}

QString TPersonStore::openCardOf(const QString &rc, const QString &osobniCislo, const QVariant &storedStart) const
{
    return openCardsOf({rc, osobniCislo, TLoggedSQL::toDate(storedStart), storedStart}).value(0);
}

QStringList TPersonStore::openCardsOf(const TEmployment &e) const
{
    QVariantList values;
    const QString where = employmentIs(e, values);
    QStringList codes;
    for (const QVariantList &row :
         m_sql.rows(QStringLiteral("select KodKarty from PrirazeniKarty where ") + where
                        + QStringLiteral(" and (DatumVraceni is null) order by DatumPrideleni, KodKarty"),
                    values))
        codes << row[0].toString().trimmed();
    return codes;
}

QString TPersonStore::employmentIs(const TEmployment &e, QVariantList &values, const QString &name) const
{
    values << e.rc << e.osobniCislo;
    const QDateTime start =
        e.stored.isNull() ? wallClockDateTime(e.start, QTime(0, 0)) : readSQLiteDateTime(e.stored);
    return QStringLiteral("(RC = :%1rc) and (OsobniCislo = :%1oc) and ").arg(name)
        + sameInstantCondition(m_sql.connection(), QStringLiteral("DatumNastupu"), TFieldType::DateTime, start, values,
                               name + QStringLiteral("dn"));
}

QString TPersonStore::storedStartOf(const TEmployment &e, QVariantList &values) const
{
    return QStringLiteral("(select DatumNastupu from PracovniPomer where ")
        + employmentIs(e, values, QStringLiteral("start")) + u')';
}

QStringList TPersonStore::sameCardCodes(const QString &code) const
{
    // Found by the database in a superset of the card's codes (its upper()
    // folds all letters on some databases, a to z alone on others), then
    // told by the rule itself.
    TCardCodes codes;
    for (const QVariantList &row :
         m_sql.rows(QStringLiteral("select Kod from Karta where (Kod = :kod) or (upper(Kod) = :ascii) or "
                                   "(upper(Kod) = :letters)"),
                    {code, cardIdentity(code), code.toUpper()}))
        codes.add(row[0].toString());
    QStringList same = codes.sameAs(code);
    // The code as typed first, when it is stored so.
    if (same.removeAll(code) > 0)
        same.prepend(code);
    return same;
}

QStringList TPersonStore::cardsOfPunch(const QString &key) const
{
    TCardCodes codes;
    for (const QVariantList &row : m_sql.rows(QStringLiteral("select Kod from Karta")))
        codes.add(row[0].toString());
    return codes.cardsOf(key);
}

QString TPersonStore::holderOf(const QString &cardCode) const
{
    for (const QString &code : sameCardCodes(cardCode)) {
        const QString holder =
            m_sql.value(QStringLiteral("select RC from PrirazeniKarty where (KodKarty = :kod) and (DatumVraceni is null)"),
                        {code})
                .toString()
                .trimmed();
        if (!holder.isEmpty())
            return holder;
    }
    return QString();
}

void TPersonStore::saveCard(const TPersonEntry &entry, const TEmployment &employment, const QDate &today)
{
    // The card of the list's row the form read, open (checkAsRead()).
    const QString current = entry.loadedKodKarty.trimmed();
    QString code = entry.kodKarty.trimmed();
    if (code.isEmpty()) {
        if (!current.isEmpty())
            closeAssignment(employment, current, today);
        return;
    }
    // A code that differs from a stored one only as one card's codes may
    // (CardIdentity.h) is that card, as it is stored.
    const QStringList same = sameCardCodes(code);
    if (!current.isEmpty() && sameCard(current, code))
        code = current;
    else if (!same.isEmpty())
        code = same.first();
    if (current == code) {
        // The card came with the employment: its acquisition follows a new
        // start; a card acquired another day keeps its date.
        if (entry.datumNastupu != entry.loadedDatumNastupu) {
            const QVariant acquired = m_sql.value(QStringLiteral("select DatumPorizeni from Karta where (Kod = :kod)"),
                                                  {code});
            if (!acquired.isNull() && TLoggedSQL::toDate(acquired) == entry.loadedDatumNastupu)
                m_sql.execute(QStringLiteral("update Karta set DatumPorizeni = :dp where (Kod = :kod)"),
                              {dbDate(entry.datumNastupu), code});
        }
    } else {
        if (!same.isEmpty()) {
            for (const QString &stored : same) {
                QVariantList values{stored};
                const QString own = employmentIs(employment, values);
                const QList<QVariantList> holder = m_sql.rows(
                    QStringLiteral("select RC from PrirazeniKarty where (KodKarty = :kod) and (DatumVraceni is null) "
                                   "and not (%1)").arg(own),
                    values);
                if (!holder.isEmpty())
                    throw EPersonError(QStringLiteral("Kód ID média \"%1\" je již přidělen osobě \"%2\".")
                                           .arg(stored, holder[0][0].toString()));
            }
        } else {
            // A new code is a new card: the old one keeps its code for the
            // punches already made with it.
            insertCard(code, entry.datumNastupu);
        }
        if (!current.isEmpty())
            closeAssignment(employment, current, today);
    }
    assignCard(employment, code, entry.loadedDatumNastupu, today);
    m_credited = creditUnknownCardPassages(m_sql.connection(), code, employment.rc, employment.osobniCislo,
                                           employment.stored);
    permitAtTerminal(employment, m_accessTerminal);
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

void TPersonStore::assignCard(const TEmployment &e, const QString &code, const QDate &oldStart, const QDate &today)
{
    // The rows of the card's assignments to the employment, followed by the values of `where`.
    const auto ofCard = [&](QVariantList values, QString &where) {
        where = QStringLiteral("where ") + employmentIs(e, values) + QStringLiteral(" and (KodKarty = :kod)");
        return values << code;
    };
    QString where;
    const QVariantList key = ofCard({}, where);
    const QList<QVariantList> rows = m_sql.rows(
        QStringLiteral("select DatumPrideleni, DatumVraceni, CasPrideleni from PrirazeniKarty ") + where, key);
    for (const QVariantList &row : rows) {
        if (!row[1].isNull())
            continue;
        // Open already. An assignment with its moment (the card had a holder
        // before) keeps it while the employment has begun by then; one without
        // follows the employment's start where it stood on the start (a card
        // given on a later day, beside another, keeps its day).
        const QDate assigned = TLoggedSQL::toDate(row[0]);
        const bool onTheStart = assigned == oldStart || !oldStart.isValid();
        if (row[2].isNull() ? assigned != e.start && (onTheStart || assigned < e.start) : assigned < e.start) {
            const QVariantList values = ofCard({dbDate(e.start)}, where);
            m_sql.execute(QStringLiteral("update PrirazeniKarty set DatumPrideleni = :dp, CasPrideleni = null ")
                              + where + QStringLiteral(" and (DatumVraceni is null)"),
                          values);
        }
        return;
    }
    // A card nobody has held is the employment's from its start. A card that
    // was given out before is its new holder's from the moment it is given
    // (or the employment's start, when that is later): a punch made while it
    // was in nobody's hand belongs to nobody, whenever it is read.
    const bool heldBefore =
        m_sql.value(QStringLiteral("select count(*) from PrirazeniKarty where (KodKarty = :kod)"), {code}).toInt() > 0;
    const QDate day = heldBefore ? std::max(today, e.start) : e.start;
    const QDateTime now = toWallClock(m_clock());
    const QVariant moment = heldBefore && day == today && now.date() == today ? QVariant(now) : QVariant();
    for (const QVariantList &row : rows) {
        if (TLoggedSQL::toDate(row[0]) != day)
            continue;
        // Given back earlier the same day by this very employment: its row
        // opens again, as if the card had never left.
        const QVariantList values = QVariantList(key) << row[0];
        m_sql.execute(QStringLiteral("update PrirazeniKarty set DatumVraceni = null, CasVraceni = null ") + where
                          + QStringLiteral(" and (DatumPrideleni = :dp)"),
                      values);
        return;
    }
    // The employment's start as the database holds it, which a value read
    // back may not be exactly (Firebird's ten-thousandths).
    QVariantList values{e.rc, e.osobniCislo};
    const QString start = storedStartOf(e, values);
    values << code << dbDate(day) << moment;
    m_sql.execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                 "DatumPrideleni, CasPrideleni, Primarni) values (:rc, :oc, %1, :kod, :dp, :cp, 0)")
                      .arg(start),
                  values);
}

void TPersonStore::closeAssignment(const TEmployment &e, const QString &code, const QDate &today)
{
    // Today is the card's last day, and now its last moment: the punches made
    // with it before (and read from the terminal later) still credit the
    // person, those made after it belong to nobody. A return dated another
    // day than the clock's has no moment.
    const QDateTime now = toWallClock(m_clock());
    QVariantList values{dbDate(today), now.date() == today ? QVariant(now) : QVariant()};
    const QString employment = employmentIs(e, values);
    values << code;
    m_sql.execute(QStringLiteral("update PrirazeniKarty set DatumVraceni = :dv, CasVraceni = :cv where ") + employment
                      + QStringLiteral(" and (KodKarty = :kod) and (DatumVraceni is null)"),
                  values);
}

void TPersonStore::permitAtTerminal(const TEmployment &e, const QString &accessTerminal)
{
    const QString terminal = !accessTerminal.isEmpty()
        ? accessTerminal
        : TTerminalTaskRunner(m_sql.connection(), m_sql.context().applicationID, m_sql.context().userName)
              .GetFirstTerminalCode();
    if (terminal.isEmpty())
        return;
    QVariantList key{terminal};
    const QString where = QStringLiteral("where (Terminal = :t) and ") + employmentIs(e, key);
    const QList<QVariantList> rows =
        m_sql.rows(QStringLiteral("select PlatnostOd from PovoleniPristupuOsoby ") + where, key);
    if (rows.isEmpty()) {
        QVariantList values{terminal, e.rc, e.osobniCislo};
        const QString start = storedStartOf(e, values);
        values << dbDate(e.start);
        m_sql.execute(QStringLiteral("insert into PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, "
                                     "PlatnostOd, Pristup) values (:t, :rc, :oc, %1, :od, 0)")
                          .arg(start),
                      values);
    } else if (TLoggedSQL::toDate(rows[0][0]) != e.start) {
        m_sql.execute(QStringLiteral("update PovoleniPristupuOsoby set PlatnostOd = :od, Pristup = 0 ") + where,
                      QVariantList{dbDate(e.start)} + key);
    }
}

int TPersonStore::permitAtTheOnlyTerminal()
{
    int permitted = 0;
    m_sql.inTransaction([&] {
        permitted = 0;
        if (m_sql.value(QStringLiteral("select count(*) from Terminal")).toInt() != 1)
            return;
        const QList<QVariantList> employments = m_sql.rows(QStringLiteral(
            "select PP.RC, PP.OsobniCislo, PP.DatumNastupu from PracovniPomer PP "
            "where exists (select * from PrirazeniKarty PK where (PK.RC = PP.RC) and (PK.OsobniCislo = PP.OsobniCislo) "
            "and (PK.DatumNastupu = PP.DatumNastupu) and (PK.DatumVraceni is null)) "
            "and not exists (select * from PovoleniPristupuOsoby P where (P.RC = PP.RC) "
            "and (P.OsobniCislo = PP.OsobniCislo) and (P.DatumNastupu = PP.DatumNastupu))"));
        for (const QVariantList &e : employments) {
            permitAtTerminal({e[0].toString(), e[1].toString(), TLoggedSQL::toDate(e[2]), e[2]}, QString());
            ++permitted;
        }
    });
    return permitted;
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
