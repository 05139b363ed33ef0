// Persons saved with their employment and card, edited and deleted, on SQLite
// and Firebird.
#include "CardCodeNotes.h"
#include "PersonList.h"
#include "TPersonStore.h"

#include "DatabaseErrors.h"
#include "DbTestDatabase.h"
#include "ProgramFolder.h"
#include "ShippedDefinition.h"
#include "TField.h"
#include "TDateTime.h"
#include "TDbTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

const QDate kToday(2025, 3, 10);
const QDate kStart(2025, 3, 1);

QVariant day(const QDate &d) { return wallClockDateTime(d, QTime(0, 0)); }

class PersonStoreTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *table : {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "Terminal",
                                  "PovoleniPristupuOsoby", "PuvodniDochazka", "HistoriePruchodu", "OperaceDochazky",
                                  "PuvDochProMonitorovani", "SYS_DB_LOG"})
            createTable(shippedStructure(), QLatin1String(table));
        for (const char *code : {"T2", "T1"})
            conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni) values (:k, :p, 1)"),
                          {QLatin1String(code), QLatin1String(code)});
        // A card of nobody, so that new cards number on from it.
        conn->execute(QStringLiteral("insert into Karta (Kod, ID) values ('FREE', 7)"));
        sql = std::make_unique<TLoggedSQL>(*conn, TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("tester"),
                                                                  QStringLiteral("Seznam osob")});
        store = std::make_unique<TPersonStore>(*sql);
    }

    TPersonEntry newPerson(const QString &rc, const QString &card) const
    {
        TPersonEntry e;
        e.rc = rc;
        e.jmeno = QStringLiteral("Jan");
        e.prijmeni = QStringLiteral("Nováček");
        e.datumNastupu = kStart;
        e.kodKarty = card;
        return e;
    }
    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {})
    {
        return scalar(QStringLiteral("select count(*) from ") + table
                          + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                      params)
            .toInt();
    }
    QString text(const QString &query, const QVariantList &params = {})
    {
        return scalar(query, params).toString().trimmed();
    }
    QDate date(const QString &query, const QVariantList &params = {})
    {
        return TLoggedSQL::toDate(scalar(query, params));
    }

    std::unique_ptr<TLoggedSQL> sql;
    std::unique_ptr<TPersonStore> store;
};

TEST_P(PersonStoreTest, NewPersonWithCardGetsEmploymentCardAssignmentAndAccess)
{
    const QString rc = QStringLiteral("O'Brien 1");
    store->save(newPerson(rc, QStringLiteral("12'34")), QString(), kToday);

    EXPECT_EQ(text("select OsobniCislo from PracovniPomer where RC = :rc", {rc}), rc);
    EXPECT_EQ(text("select TypPracovnihoPomeru from PracovniPomer where RC = :rc", {rc}), "HPP");
    EXPECT_EQ(date("select DatumNastupu from PracovniPomer where RC = :rc", {rc}), kStart);
    EXPECT_EQ(scalar("select ID from Karta where Kod = '12''34'").toInt(), 8);
    EXPECT_EQ(text("select Kod2 from Karta where Kod = '12''34'"), "12'34");
    EXPECT_EQ(text("select OznaceniMedia from Karta where Kod = '12''34'"), "12'34");
    EXPECT_EQ(date("select DatumPorizeni from Karta where Kod = '12''34'"), kStart);
    EXPECT_EQ(date("select DatumPrideleni from PrirazeniKarty where KodKarty = '12''34'"), kStart);
    EXPECT_EQ(scalar("select Primarni from PrirazeniKarty where KodKarty = '12''34'").toInt(), 0);
    // The access goes to the terminal with the smallest code.
    EXPECT_EQ(text("select Terminal from PovoleniPristupuOsoby where RC = :rc", {rc}), "T1");
    EXPECT_EQ(date("select PlatnostOd from PovoleniPristupuOsoby where RC = :rc", {rc}), kStart);
    EXPECT_GT(count("SYS_DB_LOG"), 0);

    const TPersonEntry loaded = store->load(rc, kToday);
    EXPECT_EQ(loaded.kodKarty, "12'34");
    EXPECT_EQ(loaded.datumNastupu, kStart);
    EXPECT_FALSE(loaded.datumUkonceni.isValid());
}

TEST_P(PersonStoreTest, EmptyCardFieldCreatesNoCard)
{
    store->save(newPerson("RC1", "  "), QString(), kToday);
    TPersonEntry e = store->load("RC1", kToday);
    e.jmeno = QStringLiteral("Petr");
    store->save(e, "RC1", kToday);

    EXPECT_EQ(text("select Jmeno from Osoba where RC = 'RC1'"), "Petr");
    EXPECT_EQ(count("Karta"), 1); // only the free card of the fixture
    EXPECT_EQ(count("PrirazeniKarty"), 0);
    EXPECT_EQ(count("PovoleniPristupuOsoby"), 0);
}

TEST_P(PersonStoreTest, NewCodeIsANewCardAndTheOldOneCreditsThroughTheDayOfTheChange)
{
    store->save(newPerson("RC1", "111"), QString(), kToday);
    TPersonEntry e = store->load("RC1", kToday);
    e.kodKarty = QStringLiteral("222");
    store->save(e, "RC1", kToday);

    // The old card keeps its code and ID, so that today's punches made with it
    // before the change still find the person; the new one is a card of its own.
    EXPECT_EQ(scalar("select ID from Karta where Kod = '111'").toInt(), 8);
    EXPECT_EQ(scalar("select ID from Karta where Kod = '222'").toInt(), 9);
    EXPECT_EQ(text("select Kod2 from Karta where Kod = '222'"), "222");
    EXPECT_EQ(date("select DatumVraceni from PrirazeniKarty where KodKarty = '111'"), kToday);
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = '222' and DatumVraceni is null"), 1);
    EXPECT_EQ(store->load("RC1", kToday).kodKarty, "222");

    // The list shows the person once, with the card held now.
    const QList<QVariantList> listed = sql->rows(personListSQL().join('\n'));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].last().toString().trimmed(), "222");
}

TEST_P(PersonStoreTest, EmptiedCodeClosesTheAssignmentAndTheSameCodeOpensItAgain)
{
    // The return keeps its moment, so that the card's later punches credit nobody.
    const QDateTime moment(kToday, QTime(10, 15, 30));
    store->setClock([moment] { return moment; });
    store->save(newPerson("RC1", "111"), QString(), kToday);
    TPersonEntry e = store->load("RC1", kToday);
    e.kodKarty.clear();
    store->save(e, "RC1", kToday);
    EXPECT_EQ(date("select DatumVraceni from PrirazeniKarty where KodKarty = '111'"), kToday);
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = '111' and CasVraceni = :m", {wallClockDateTime(kToday, QTime(10, 15, 30))}),
              1);
    EXPECT_EQ(store->load("RC1", kToday).kodKarty, "");
    EXPECT_EQ(sql->rows(personListSQL().join('\n')).size(), 1) << "the card given back is not listed";

    // Given again, the card is the person's anew from that moment; the return stays.
    e = store->load("RC1", kToday);
    e.kodKarty = QStringLiteral("111");
    store->save(e, "RC1", kToday);
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = '111' and DatumVraceni is null and CasVraceni is null "
                                      "and DatumPrideleni = :d and CasPrideleni = :m",
                    {day(kToday), wallClockDateTime(kToday, QTime(10, 15, 30))}),
              1);
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = '111' and DatumVraceni is not null"), 1);
    EXPECT_EQ(store->load("RC1", kToday).kodKarty, "111");

    // A return dated another day than the clock's has no moment.
    e = store->load("RC1", kToday);
    e.kodKarty.clear();
    store->save(e, "RC1", kToday.addDays(1));
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = '111' and DatumVraceni is not null and CasVraceni is null"), 1);
}

// A card that had a holder is the next one's from the moment it is given, as
// a return keeps its moment: saved the way the person form saves, the new
// assignment is dated by the save, not by the new holder's employment start,
// so that the punches made while the card was in nobody's hand stay nobody's.
// A card nobody held is the employment's from its start.
TEST_P(PersonStoreTest, AnAssignmentOfACardThatHadAHolderKeepsItsMoment)
{
    QDateTime clock(kToday, QTime(20, 30));
    store->setClock([&clock] { return clock; });
    store->save(newPerson("RC1", "111"), QString(), kStart);
    EXPECT_EQ(count("PrirazeniKarty", "KodKarty = '111' and DatumPrideleni = :d and CasPrideleni is null",
                    {day(kStart)}),
              1) << "a card nobody held: from the start";
    TPersonEntry back = store->load("RC1", kToday);
    back.kodKarty.clear();
    store->save(back, "RC1", kToday);

    clock = QDateTime(kToday, QTime(20, 45, 20));
    store->save(newPerson("RC2", "111"), QString(), kToday);
    const QString assignedTo = QStringLiteral("KodKarty = '111' and RC = :rc and DatumPrideleni = :d and %1");
    EXPECT_EQ(count("PrirazeniKarty", assignedTo.arg("CasPrideleni = :m"),
                    {QStringLiteral("RC2"), day(kToday), wallClockDateTime(kToday, QTime(20, 45, 20))}),
              1);

    // Its holder's start moved earlier keeps the moment; moved past it, the
    // assignment begins with the employment.
    TPersonEntry e = store->load("RC2", kToday);
    e.datumNastupu = kStart.addDays(-30);
    store->save(e, "RC2", kToday);
    EXPECT_EQ(count("PrirazeniKarty", assignedTo.arg("CasPrideleni is not null"), {QStringLiteral("RC2"), day(kToday)}),
              1);
    e = store->load("RC2", kToday);
    e.datumNastupu = kToday.addDays(2);
    store->save(e, "RC2", kToday);
    EXPECT_EQ(count("PrirazeniKarty", assignedTo.arg("CasPrideleni is null"), {QStringLiteral("RC2"), day(kToday.addDays(2))}),
              1);

    // A person whose record keeping starts later gets a card given back from that start.
    e = store->load("RC2", kToday);
    e.kodKarty.clear();
    store->save(e, "RC2", kToday);
    TPersonEntry later = newPerson("RC3", "111");
    later.datumNastupu = kToday.addDays(7);
    store->save(later, QString(), kToday);
    EXPECT_EQ(count("PrirazeniKarty", assignedTo.arg("CasPrideleni is null"), {QStringLiteral("RC3"), day(kToday.addDays(7))}),
              1);
}

// What the person form says of a card code, by the firm's terminals as their
// drivers declare them: Orvel terminals know a card by the code's first 10
// characters (8 behind "00" in the Tarnik id format), which must be
// hexadecimal, and cannot tell two equal identifiers apart; Tarnik terminals
// take 16 characters (5 with fingerprints).
TEST(CardCodeNotes, WhatTheFirmsTerminalsMakeOfACode)
{
    setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
    const TCardTerminal orvel{QStringLiteral("T1"), QStringLiteral("Orvel"), QStringLiteral("ORVEL_T"), QString()};
    const TCardTerminal orvel3{QStringLiteral("T3"), QStringLiteral("Orvel"), QStringLiteral("ORVEL_RJ"),
                               QStringLiteral("Comm timeout=500\r\nTarnik id format=NE")};
    const TCardTerminal tarnikFormat{QStringLiteral("T5"), QStringLiteral("Orvel"), QStringLiteral("ORVEL_T"),
                                     QStringLiteral("Tarnik id format=ANO")};
    const TCardTerminal tarnik{QStringLiteral("T2"), QStringLiteral("Tarnik"), QStringLiteral("TR100"), QString()};
    const TCardTerminal fingers{QStringLiteral("T4"), QStringLiteral("Tarnik"), QStringLiteral("TR200F"), QString()};
    const TCardTerminal head{QStringLiteral("T6"), QStringLiteral("Tarnik"), QStringLiteral("CRH10"), QString()};
    const QList<TCardHolder> novak{{QStringLiteral("0000000000"), QStringLiteral("Jan Novák")}};
    const QString cut = QStringLiteral("Orvel (T1): karta se pozná jen podle prvních 10 znaků, jako 0000000000.");
    const struct {
        const char *code;
        QList<TCardTerminal> terminals;
        QList<TCardHolder> others;
        QStringList notes;
    } cases[] = {
        {"000000c001", {orvel}, {}, {}},
        {"0000000000001234", {orvel}, {}, {cut}},
        {"0000000000001234", {orvel}, novak,
         {cut, QStringLiteral("Orvel (T1): karta se nerozliší od karty 0000000000 osoby Jan Novák, nepošle se ani jedna.")}},
        {"GHIJKLMNOP", {orvel, orvel3},
         {{QStringLiteral("GHIJKLMNOP"), QStringLiteral("Eva Divná")}},
         {QStringLiteral("Orvel (T1, T3): kód nelze poslat, jeho prvních 10 znaků musí být šestnáctkové číslice (0–9, A–F).")}},
        {"12AB", {orvel}, {}, {QStringLiteral("Orvel (T1): kód nelze poslat, je kratší než 10 znaků.")}},
        {"12345678XYZ", {tarnikFormat}, {},
         {QStringLiteral("Orvel (T5): karta se pozná jen podle prvních 8 znaků, jako 0012345678.")}},
        {"12345", {tarnik, fingers, head}, {}, {QStringLiteral("Tarnik (T2): kód nelze poslat, musí mít 16 znaků.")}},
        {"0000000000000001", {tarnik, fingers}, {}, {QStringLiteral("Tarnik (T4): kód nelze poslat, musí mít 5 znaků.")}},
        {"GHIJKLMNOP", {}, {}, {}},
        {"  ", {orvel, tarnik}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(cardCodeNotes(QLatin1String(c.code), c.terminals, c.others), c.notes);
    }
}

TEST_P(PersonStoreTest, CardHeldByAnotherPersonIsRefusedAndNothingOfTheSaveStays)
{
    store->save(newPerson("RC1", "111"), QString(), kToday);
    EXPECT_THROW(store->save(newPerson("RC2", "111"), QString(), kToday), EPersonError);
    EXPECT_EQ(count("Osoba", "RC = 'RC2'"), 0);
    EXPECT_EQ(count("PracovniPomer", "RC = 'RC2'"), 0);
    // A card of nobody is taken over; the person's own card is closed.
    TPersonEntry e = store->load("RC1", kToday);
    e.kodKarty = QStringLiteral("FREE");
    store->save(e, "RC1", kToday);
    EXPECT_EQ(store->load("RC1", kToday).kodKarty, "FREE");
    EXPECT_EQ(date("select DatumVraceni from PrirazeniKarty where KodKarty = '111'"), kToday);
}

// Codes that differ only in the case of their letters are one card: a second
// person cannot hold it under the other spelling (a punch would find both), a
// card nobody holds is taken as it is stored, and the holder's own code typed
// in another case changes nothing.
TEST_P(PersonStoreTest, ACodeInAnotherCaseIsTheSameCard)
{
    store->save(newPerson("RC1", "aabbccddee"), QString(), kToday);
    EXPECT_THROW(store->save(newPerson("RC2", "AABBCCDDEE"), QString(), kToday), EPersonError);
    EXPECT_EQ(count("Karta", "Kod = 'AABBCCDDEE'"), 0);
    EXPECT_EQ(store->holderOf("AaBbCcDdEe"), "RC1");

    store->save(newPerson("RC2", "free"), QString(), kToday);
    EXPECT_EQ(store->load("RC2", kToday).kodKarty, "FREE");
    EXPECT_EQ(count("Karta", "Kod = 'free'"), 0);

    TPersonEntry e = store->load("RC1", kToday);
    e.kodKarty = QStringLiteral("AABBCCDDEE");
    store->save(e, "RC1", kToday);
    EXPECT_EQ(store->load("RC1", kToday).kodKarty, "aabbccddee");
    EXPECT_EQ(count("PrirazeniKarty", "RC = 'RC1'"), 1);
    EXPECT_EQ(count("PrirazeniKarty", "DatumVraceni is not null"), 0);
}

TEST_P(PersonStoreTest, NewStartDateMovesCardAssignmentAndAccess)
{
    store->save(newPerson("RC1", "111"), QString(), kToday);
    TPersonEntry e = store->load("RC1", kToday);
    const QDate later(2025, 3, 5);
    e.datumNastupu = later;
    store->save(e, "RC1", kToday);

    EXPECT_EQ(date("select DatumNastupu from PracovniPomer where RC = 'RC1'"), later);
    EXPECT_EQ(date("select DatumPorizeni from Karta where Kod = '111'"), later);
    EXPECT_EQ(date("select DatumPrideleni from PrirazeniKarty where KodKarty = '111'"), later);
    EXPECT_EQ(date("select PlatnostOd from PovoleniPristupuOsoby where RC = 'RC1'"), later);
    EXPECT_EQ(count("PrirazeniKarty"), 1);
}

TEST_P(PersonStoreTest, ChangesMadeMeanwhileOnAnotherComputerAreNeverOverwritten)
{
    // What the other computer saved after this one read the person, what this
    // one then changes, and whether its save must be refused.
    const auto run = [this](const char *statement, const QVariantList &params = {}) {
        return [this, statement, params] { conn->execute(QLatin1String(statement), params); };
    };
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
        std::function<void(TPersonEntry &)> edit;
        bool refused;
    } cases[] = {
        {"both change the first name", run("update Osoba set Jmeno = 'Josef' where RC = 'RC1'"),
         [](TPersonEntry &e) { e.jmeno = QStringLiteral("Petr"); }, true},
        {"other column changed there", run("update Osoba set Prijmeni = 'Starý' where RC = 'RC1'"),
         [](TPersonEntry &e) { e.jmeno = QStringLiteral("Petr"); }, true},
        {"title given there", run("update Osoba set Titul = 'Ing.' where RC = 'RC1'"),
         [](TPersonEntry &e) { e.jmeno = QStringLiteral("Petr"); }, true},
        {"person deleted there", [this] { TPersonStore(*sql).remove(QStringLiteral("RC1")); },
         [](TPersonEntry &e) { e.jmeno = QStringLiteral("Petr"); }, true},
        {"person deleted there, nothing changed here", [this] { TPersonStore(*sql).remove(QStringLiteral("RC1")); },
         [](TPersonEntry &) {}, true},
        {"both end the record keeping",
         run("update PracovniPomer set DatumUkonceni = :d where RC = 'RC1'", {day(QDate(2025, 5, 31))}),
         [](TPersonEntry &e) { e.datumUkonceni = QDate(2025, 6, 30); }, true},
        {"both change the card", run("update PrirazeniKarty set KodKarty = 'FREE' where RC = 'RC1'"),
         [](TPersonEntry &e) { e.kodKarty = QStringLiteral("222"); }, true},
        {"card changed there, name here", run("update PrirazeniKarty set KodKarty = 'FREE' where RC = 'RC1'"),
         [](TPersonEntry &e) { e.prijmeni = QStringLiteral("Nový"); }, true},
        // The card's return and its new assignment are refused together.
        {"end changed there, card here",
         run("update PracovniPomer set DatumUkonceni = :d where RC = 'RC1'", {day(QDate(2025, 5, 31))}),
         [](TPersonEntry &e) { e.kodKarty = QStringLiteral("222"); }, true},
        {"nothing changed there", [] {}, [](TPersonEntry &e) { e.prijmeni = QStringLiteral("Nový"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *table : {"PovoleniPristupuOsoby", "PrirazeniKarty", "PracovniPomer", "Osoba"})
            conn->execute(QStringLiteral("delete from ") + QLatin1String(table));
        store->save(newPerson("RC1", "111"), QString(), kToday);
        TPersonEntry e = store->load("RC1", kToday);
        c.meanwhile();
        const auto written = [this] {
            return count("Osoba", "Jmeno = 'Petr' or Prijmeni = 'Nový'") + count("PrirazeniKarty", "KodKarty = '222'")
                   + count("PrirazeniKarty", "DatumVraceni is not null");
        };
        const int before = written();
        c.edit(e);
        if (c.refused) {
            try {
                store->save(e, "RC1", kToday);
                ADD_FAILURE() << "saved over the other computer's change";
            } catch (const EDatabaseError &error) {
                EXPECT_EQ(error.message(), rowNotLocatedMessage());
            }
            EXPECT_EQ(written(), before) << "nothing of the refused save stays";
        } else {
            EXPECT_NO_THROW(store->save(e, "RC1", kToday));
            EXPECT_EQ(text("select Prijmeni from Osoba where RC = 'RC1'"), "Nový");
        }
    }
}

// A person another program wrote, with its dates in another form than this
// program writes them (on SQLite without milliseconds, or a date alone), is
// saved: a new name, the end of the record keeping and a new card, the old
// one given back.
TEST_P(PersonStoreTest, APersonWrittenByAnotherProgramWithItsDatesInAnotherFormIsSaved)
{
    const QStringList forms = firebird() ? QStringList{QStringLiteral("'2025-03-01'")}
                                         : QStringList{QStringLiteral("'2025-03-01 00:00:00'"), QStringLiteral("'2025-03-01'")};
    int n = 0;
    for (const QString &start : forms) {
        SCOPED_TRACE(start.toStdString());
        const QString rc = QStringLiteral("R%1").arg(++n);
        const QString card = QStringLiteral("K%1").arg(n);
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'Eva', 'Malá')"), {rc});
        conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :oc, %1)")
                          .arg(start),
                      {rc, rc});
        conn->execute(QStringLiteral("insert into Karta (Kod, ID) values (:k, :id)"), {card, 1000 * n});
        conn->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                     "DatumPrideleni, Primarni) values (:rc, :oc, %1, :k, %1, 0)")
                          .arg(start),
                      {rc, rc, card});
        TPersonEntry e = store->load(rc, kToday);
        ASSERT_EQ(e.kodKarty, card);
        e.jmeno = QStringLiteral("Eva Marie");
        e.datumUkonceni = QDate(2025, 12, 31);
        e.kodKarty = card + u'N';
        EXPECT_NO_THROW(store->save(e, rc, kToday));
        const TPersonEntry saved = store->load(rc, kToday);
        EXPECT_EQ(saved.jmeno, QStringLiteral("Eva Marie"));
        EXPECT_EQ(saved.datumUkonceni, QDate(2025, 12, 31));
        EXPECT_EQ(saved.kodKarty, card + u'N');
        EXPECT_EQ(count("PrirazeniKarty", "KodKarty = :k and DatumVraceni is not null", {card}), 1)
            << "the old card given back";
    }
}

TEST_P(PersonStoreTest, ASaveWaitsForAnotherProgramsWriteAndIsRefusedWholeWhenItOutlastsTheWait)
{
    if (firebird())
        GTEST_SKIP() << "the file lock of another program is SQLite's";
    store->save(newPerson("RC1", "111"), QString(), kToday);
    // Another program writes in a transaction of its own and holds the
    // database for holdMs.
    const auto anotherProgramWrites = [this](int holdMs, std::promise<void> &holding) {
        return std::thread([this, holdMs, &holding] {
            TConnection other(connectionString);
            other.open();
            other.beginTransaction();
            other.execute(QStringLiteral("update Karta set Kod2 = 'X' where Kod = 'FREE'"));
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            other.commit();
            other.close();
        });
    };
    // The save reads before it writes (the person unchanged, the card new).
    TPersonEntry e = store->load("RC1", kToday);
    e.kodKarty = QStringLiteral("222");

    {
        // Shorter than the busy wait: the save waits for it and is done.
        std::promise<void> holding;
        std::thread other = anotherProgramWrites(700, holding);
        holding.get_future().wait();
        EXPECT_NO_THROW(store->save(e, "RC1", kToday));
        other.join();
        EXPECT_EQ(store->load("RC1", kToday).kodKarty, "222");
    }
    {
        // Longer than the busy wait: the system's words, and nothing of the save stays.
        TConnection impatient(connectionString + QStringLiteral(";BusyTimeout=200"));
        impatient.open();
        TLoggedSQL impatientSql(impatient, TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("tester"),
                                                         QStringLiteral("Seznam osob")});
        TPersonStore impatientStore(impatientSql);
        e = store->load("RC1", kToday);
        e.kodKarty = QStringLiteral("333");
        std::promise<void> holding;
        std::thread other = anotherProgramWrites(1500, holding);
        holding.get_future().wait();
        try {
            impatientStore.save(e, "RC1", kToday);
            ADD_FAILURE() << "saved while another program held the database";
        } catch (const EDatabaseError &error) {
            EXPECT_TRUE(isDatabaseUnavailable(error.message())) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("jiný počítač nebo program"))) << error.message().toStdString();
        }
        other.join();
        EXPECT_EQ(count("Karta", "Kod = '333'"), 0);
        EXPECT_EQ(store->load("RC1", kToday).kodKarty, "222");
        // Once the other program is done the same save goes through.
        impatientStore.save(e, "RC1", kToday);
        EXPECT_EQ(store->load("RC1", kToday).kodKarty, "333");
        impatient.close();
    }
}

TEST_P(PersonStoreTest, CorrectedNumberAndStartCarryToThePunchesAndPassages)
{
    store->save(newPerson("RC1", "111"), QString(), kToday);
    const QVariant punch = wallClockDateTime(QDate(2025, 3, 5), QTime(7, 0));
    conn->execute("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, "
                  "VlozenoManualne) values ('RC1', 'RC1', :dn, :t, '01', 0)",
                  {day(kStart), punch});
    conn->execute("insert into HistoriePruchodu (Terminal, DatumCasPruchodu, Karta, KodOperace, Uspesny, "
                  "VlozenoManualne, RC, OsobniCislo, DatumNastupu) values ('T1', :t, '111', '01', 1, 0, 'RC1', "
                  "'RC1', :dn)",
                  {punch, day(kStart)});
    // Another person's punch stays as it is.
    conn->execute("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, "
                  "VlozenoManualne) values ('RC2', 'RC2', :dn, :t, '01', 0)",
                  {day(kStart), punch});

    TPersonEntry e = store->load("RC1", kToday);
    e.rc = QStringLiteral("RC1-X");
    store->save(e, "RC1", kToday);
    EXPECT_EQ(count("PuvodniDochazka", "RC = 'RC1-X'"), 1);
    EXPECT_EQ(count("HistoriePruchodu", "RC = 'RC1-X'"), 1);
    EXPECT_EQ(count("PuvodniDochazka", "RC = 'RC2'"), 1);
    EXPECT_EQ(count("PrirazeniKarty", "RC = 'RC1-X'"), 1);
    EXPECT_EQ(count("PovoleniPristupuOsoby", "RC = 'RC1-X'"), 1);
    EXPECT_EQ(store->load("RC1-X", kToday).kodKarty, "111");

    // A new start of record keeping renumbers the employment (its personal
    // number becomes the corrected RC): the punches follow its key.
    e = store->load("RC1-X", kToday);
    e.datumNastupu = QDate(2025, 2, 1);
    store->save(e, "RC1-X", kToday);
    EXPECT_EQ(count("PuvodniDochazka", "RC = 'RC1-X' and OsobniCislo = 'RC1-X' and DatumNastupu = :dn",
                    {day(QDate(2025, 2, 1))}),
              1);
    EXPECT_EQ(count("HistoriePruchodu", "RC = 'RC1-X' and OsobniCislo = 'RC1-X' and DatumNastupu = :dn",
                    {day(QDate(2025, 2, 1))}),
              1);
    EXPECT_EQ(count("PuvodniDochazka", "RC = 'RC2' and OsobniCislo = 'RC2' and DatumNastupu = :dn", {day(kStart)}),
              1);
}

// A card given to a person after the reads stored its punches as an unknown
// card's: the save credits to her, in its own transaction, the punches made
// while the card is hers (from the start of her record keeping, for a card
// nobody held before), under any spelling and by the 10 characters an Orvel
// terminal keeps; the form is told how many. A card that had a holder before
// is the new holder's only from its assignment: earlier punches stay nobody's.
TEST_P(PersonStoreTest, ACardSavedAfterItsPunchesCreditsThem)
{
    const auto passage = [&](const char *card, const QDate &day, const QTime &time) {
        conn->execute("insert into HistoriePruchodu (Terminal, DatumCasPruchodu, Karta, KodOperace, Uspesny, "
                      "VlozenoManualne) values ('T1', :t, :k, '01', 0, 0)",
                      {wallClockDateTime(day, time), QLatin1String(card)});
    };
    passage("abcdef0123ff", kToday.addDays(-2), QTime(7, 0));
    passage("ABCDEF0123", kToday.addDays(-1), QTime(7, 0));
    passage("ABCDEF0123", kToday.addDays(-1), QTime(15, 30));
    // Before her record keeping began, and another card's.
    passage("ABCDEF0123FF", kStart.addDays(-1), QTime(7, 0));
    passage("999", kToday.addDays(-1), QTime(7, 0));
    store->save(newPerson("RC1", "ABCDEF0123FF"), QString(), kToday);
    EXPECT_EQ(store->creditedPassages(), 3);
    EXPECT_EQ(count("PuvodniDochazka", "RC = 'RC1' and OsobniCislo = 'RC1' and KodOperace = '01' and Terminal = 'T1'"),
              3);
    EXPECT_EQ(count("HistoriePruchodu", "RC is null"), 2);
    // Saved again: nothing is credited twice.
    store->save(store->load("RC1", kToday), "RC1", kToday);
    EXPECT_EQ(store->creditedPassages(), 0);
    EXPECT_EQ(count("PuvodniDochazka"), 3);

    // Given back, and given to another person today: the punch of yesterday
    // was made while the card was in nobody's hand.
    TPersonEntry e = store->load("RC1", kToday);
    e.kodKarty.clear();
    store->save(e, "RC1", kToday);
    passage("ABCDEF0123", kToday.addDays(1), QTime(7, 0));
    store->save(newPerson("RC2", "ABCDEF0123FF"), QString(), kToday);
    EXPECT_EQ(store->creditedPassages(), 1);
    EXPECT_EQ(count("PuvodniDochazka", "RC = 'RC2'"), 1);
    EXPECT_EQ(count("HistoriePruchodu", "RC is null"), 2);
}

TEST_P(PersonStoreTest, CardIdTakenByAnotherComputerIsTakenAgain)
{
    // The fixture makes keys only; the database's unique index on the ID:
    conn->executeDirect(QStringLiteral("create unique index Karta_ID on Karta (ID)"));
    // the first ID offered is one another computer stored meanwhile.
    QList<qint32> offered{7, 9};
    store->setCardIdSource([&] { return offered.takeFirst(); });
    store->save(newPerson("RC1", "111"), QString(), kToday);
    EXPECT_EQ(scalar("select ID from Karta where Kod = '111'").toInt(), 9);
    EXPECT_TRUE(offered.isEmpty());
}

TEST_P(PersonStoreTest, DeleteRemovesThePersonWithAllItsRowsAndCardsInOneGo)
{
    store->save(newPerson("RC1", "111"), QString(), kToday);
    // A second employment with a card of its own, and a person who stays.
    conn->execute("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('RC1', 'X2', :d)",
                  {day(QDate(2024, 1, 1))});
    conn->execute("insert into Karta (Kod, ID) values ('333', 20)");
    conn->execute("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                  "values ('RC1', 'X2', :d, '333', :d2)",
                  {day(QDate(2024, 1, 1)), day(QDate(2024, 1, 1))});
    store->save(newPerson("RC2", "444"), QString(), kToday);

    store->remove("RC1");
    EXPECT_EQ(count("Osoba", "RC = 'RC1'"), 0);
    EXPECT_EQ(count("PracovniPomer", "RC = 'RC1'"), 0);
    EXPECT_EQ(count("PrirazeniKarty", "RC = 'RC1'"), 0);
    EXPECT_EQ(count("PovoleniPristupuOsoby", "RC = 'RC1'"), 0);
    EXPECT_EQ(count("Karta", "Kod in ('111', '333')"), 0);
    EXPECT_EQ(count("Karta", "Kod in ('444', 'FREE')"), 2);
    EXPECT_EQ(count("PrirazeniKarty", "RC = 'RC2'"), 1);
}

TEST_P(PersonStoreTest, FailedDeleteLeavesEverything)
{
    store->save(newPerson("RC1", "111"), QString(), kToday);
    // A row that holds the person and may not be cascaded away.
    conn->executeDirect(QStringLiteral("create table Hold (RC varchar(15) not null references Osoba (RC))"));
    conn->execute("insert into Hold (RC) values ('RC1')");
    EXPECT_THROW(store->remove("RC1"), EDatabaseError);
    EXPECT_EQ(count("Osoba", "RC = 'RC1'"), 1);
    EXPECT_EQ(count("PrirazeniKarty", "RC = 'RC1'"), 1);
    EXPECT_EQ(count("Karta", "Kod = '111'"), 1);
    EXPECT_EQ(count("PovoleniPristupuOsoby", "RC = 'RC1'"), 1);
}

TEST_P(PersonStoreTest, ActiveOnlyFilterListsRunningEmploymentsOnly)
{
    const QDate today = QDate(2025, 6, 15);
    struct Case {
        const char *rc;
        QDate start, end;
        bool listed;
    } cases[] = {{"TODAY", today, {}, true},
                 {"ENDED", QDate(2025, 1, 1), today.addDays(-1), false},
                 {"ENDS_TODAY", QDate(2025, 1, 1), today, true},
                 {"TOMORROW", today.addDays(1), {}, false},
                 {"NONE", {}, {}, false}};
    for (const Case &c : cases) {
        conn->execute("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'a', 'b')", {QLatin1String(c.rc)});
        if (c.start.isValid())
            conn->execute("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni) "
                          "values (:rc, :oc, :dn, :du)",
                          {QLatin1String(c.rc), QLatin1String(c.rc), day(c.start),
                           c.end.isValid() ? day(c.end) : QVariant()});
    }
    QStringList statement = personListSQL();
    statement << QStringLiteral("WHERE ")
                     + personActiveOnlyCondition(*conn, true, qDateTimeToDateTime(day(today).toDateTime()));
    QStringList listed;
    for (const QVariantList &row : sql->rows(statement.join('\n')))
        listed << row[0].toString();
    for (const Case &c : cases)
        EXPECT_EQ(listed.contains(QLatin1String(c.rc)), c.listed) << c.rc;
    EXPECT_EQ(personActiveOnlyCondition(*conn, false, 0), QString());
    // Off, every person is listed, one without employment too.
    EXPECT_EQ(sql->rows(personListSQL().join('\n')).size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Db, PersonStoreTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
