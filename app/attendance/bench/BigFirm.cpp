/*
 * Fills a fresh Firebird database with a large firm for the benchmarks. The tables come from the
 * shipped definition through the program's creator, then the persons are inserted one by one, and
 * the server derives employments and punches from them in single statements. That order matters,
 * because both later statements select from Osoba. Everything is computed from loop counters, so
 * each run gets the same rows.
 */
#include "BigFirm.h"

#include "DBCreator.h"
#include "ShippedDefinition.h"

#include <iterator>

namespace {

// Surnames and first names of a Czech firm, with those whose order the
// Czech key decides (ch, č, ř, š, ž and the accents).
const char *const kSurnames[] = {
    "Novák",    "Svoboda",  "Novotný",  "Dvořák",    "Černý",    "Procházka", "Kučera",    "Veselý",  "Horák",
    "Němec",    "Marek",    "Pospíšil", "Hájek",     "Jelínek",  "Král",      "Růžička",   "Beneš",   "Fiala",
    "Sedláček", "Doležal",  "Zeman",    "Kolář",     "Navrátil", "Čermák",    "Vaněk",     "Urban",   "Blažek",
    "Kříž",     "Kovář",    "Kratochvíl", "Bartoš",  "Vlček",    "Polák",     "Musil",     "Kopecký", "Šimek",
    "Konečný",  "Malý",     "Holub",    "Čech",      "Štěpánek", "Staněk",    "Kadlec",    "Dostál",  "Soukup",
    "Šťastný",  "Mareš",    "Sýkora",   "Moravec",   "Tichý",    "Valenta",   "Vávra",     "Matoušek", "Chalupa",
    "Chvátal",  "Charvát",  "Řezníček", "Žák",       "Šindelář", "Ondráček",  "Bureš",     "Hrubý",   "Mach",
    "Vacek",    "Ševčík",   "Hruška",   "Brabec",    "Chlup",    "Hudec",     "Straka",    "Müller",  "Ďurica"};
// Held as UTF-8 like the surnames, hence the fromUtf8 where they are inserted.
const char *const kFirstNames[] = {"Jan",   "Petr",   "Pavel",  "Jiří",   "Josef", "Tomáš",   "Martin",
                                   "Marie", "Jana",   "Eva",    "Hana",   "Anna",  "Kateřina", "Lucie",
                                   "Věra",  "Alena",  "Chrudoš", "Čestmír", "Řehoř", "Šárka",   "Žofie"};

} // namespace

// The database member is built before this body runs, so its connection string is ready here.
BigFirm::BigFirm() : persons(fbbench::rows(20000))
{
    conn = std::make_unique<TConnection>(database.connectionString);
    TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
    for (const char *table : {"Osoba", "PracovniPomer", "PrirazeniKarty", "OperaceDochazky", "S_AnoNe",
                              "PuvodniDochazka"})
        creator.createTable(QLatin1String(table),
                            *shippedStructure().definition().currentFindElement(QLatin1String(table)), true);
    // One transaction spans all the person inserts, instead of one for each row.
    conn->beginTransaction();
    for (int i = 0; i < persons; ++i) {
        // Padded to ten digits, so the first person gets 0750101000 and each key is unique.
        const QString rc = QStringLiteral("%1").arg(750101000 + i, 10, 10, QLatin1Char('0'));
        // A first name lasts for seven persons while the surname changes with each. The step of 31
        // shares no factor with the 72 surnames, so 72 persons in a row use all of them: person 0
        // is Novák, person 1 Vlček.
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (?, ?, ?)"),
                      {rc, QString::fromUtf8(kFirstNames[(i / 7) % std::size(kFirstNames)]),
                       QString::fromUtf8(kSurnames[(i * 31) % std::size(kSurnames)])});
    }
    conn->commit();
    conn->executeDirect(QStringLiteral(
        "insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) "
        "select RC, cast(RC as varchar(15)), timestamp '2015-01-01 00:00:00' from Osoba"));
    // The names with a colon are the block's own variables, not parameters to bind; only %1 is
    // filled in from here. The punches of a person lie 37 hours apart, so the tenth, k = 9, comes
    // 333 hours after the first, on 14 January 2026 at 21:00.
    conn->executeDirect(QStringLiteral(
        "execute block as declare rc varchar(15); declare k integer; begin "
        "for select RC from Osoba into :rc do begin k = 0; while (k < %1) do begin "
        "insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, Terminal, Karta, "
        "VlozenoManualne) "
        "values (:rc, :rc, timestamp '2015-01-01 00:00:00', "
        "dateadd(:k * 37 hour to timestamp '2026-01-01 00:00:00'), mod(:k, 4), 'T1', :rc, 0); k = k + 1; end end end")
                             .arg(kPunchesEach));
    // The codes 0 to 3 are those that mod(:k, 4) gave the punches, so every punch finds its
    // operation.
    for (int k = 0; k < 4; ++k)
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values (?, ?, ?)"),
                      {QString::number(k), QStringLiteral("Operace %1").arg(k), QStringLiteral("Operace %1").arg(k)});
}
