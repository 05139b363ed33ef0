// From the entry of persons and a terminal to the raw attendance list: persons
// saved as the person form saves them, an Orvel terminal with its permitted
// operations as the terminal form adds them, the terminal tasks uploading the
// persons to and reading the punches from a simulated terminal through the
// Orvel driver library, and the raw attendance statement showing them with
// their persons, also after their cards and numbers change.
#include "RawAttendance.h"
#include "TPersonStore.h"
#include "TTerminalFormLists.h"

#include "DbTestDatabase.h"
#include "OrvelSimulator.h"
#include "ProgramFolder.h"
#include "ShippedDefinition.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TTerminalTaskRunner.h"

#include <QCoreApplication>
#include <tuple>
#include <gtest/gtest.h>

namespace {

using kvorix::testkit::OrvelSimulator;

class PunchesEndToEnd : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
        for (const char *table :
             {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "OperaceDochazky", "Terminal",
              "PovolenaOperaceTerminalu", "CasNastaveniOperace", "Rozdeleni", "RozdeleniOsob",
              "OperacePruchoduProSkupinu", "PuvodniDochazka", "HistoriePruchodu", "PuvDochProMonitorovani",
              "StavTerminalu", "PraceSTerminalem", "NepotvrzenaCteni", "ZaznamyNepotvrzenychCteni", "CekajiciZaznamy", "OdlozeneZaznamy", "ZaznamyZprav", "SpinaniRele", "PovoleniPristupuRozdeleni", "PovoleniPristupuOsoby",
              "PosledniVygenerovaneSaldo",
              "PovoleneCasyPristupu", "PovoleneCasyPristupuOsob", "S_AnoNe", "SYS_DDEF", "SYS_LOG", "SYS_DB_LOG"})
            createTable(shippedStructure(), QLatin1String(table));
        sql = std::make_unique<TLoggedSQL>(*conn, TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("tester"),
                                                                  QStringLiteral("Test")});
    }
    // Arrival and departure, and the terminal T1 at the simulator with both
    // operations as the terminal form adds them, with their codes in the terminal.
    void addTerminalT1(OrvelSimulator &terminal)
    {
        for (const auto &[kod, popis] : {std::pair{"01", "Příchod"}, {"02", "Odchod"}})
            conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values (:k, :p, :p2)"),
                          {QLatin1String(kod), QString::fromUtf8(popis), QString::fromUtf8(popis)});
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, C_TerminalType, C_CommType, "
                                     "C_Host, C_Port, Parametry) values ('T1', 'Vrátnice', 1, 'Orvel', 'ORVEL_T', 1, "
                                     "'127.0.0.1', :port, :params)"),
                      {terminal.port(), QStringLiteral("Comm timeout=500\rComm attempts=5")});
        TTerminalFormLists lists(*sql, QStringLiteral("T1"),
                                 [](const QString &failure) { ADD_FAILURE() << failure.toStdString(); });
        lists.addOperations({QStringLiteral("01"), QStringLiteral("02")});
        conn->execute(QStringLiteral("update PovolenaOperaceTerminalu set KodOperaceVTerminalu = "
                                     "case when Operace = '01' then '1' else '2' end where Terminal = 'T1'"));
    }

    std::unique_ptr<TLoggedSQL> sql;
};

TEST_P(PunchesEndToEnd, PunchesReadFromTheTerminalAreListedWithTheirPersons)
{
    OrvelSimulator terminal(30, 1);
    addTerminalT1(terminal);

    // Two persons with their cards, as the person form saves them.
    TPersonStore persons(*sql);
    const QDate start(2024, 1, 1);
    persons.save({QStringLiteral("800101/0001"), QStringLiteral("Jan"), QStringLiteral("Novák"), start, {},
                  QStringLiteral("000000C001")},
                 QString(), start);
    persons.save({QStringLiteral("850202/0002"), QStringLiteral("Eva"), QStringLiteral("Dvořáková"), start, {},
                  QStringLiteral("000000C002")},
                 QString(), start);

    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 6, 55, 10, 1));
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 7, 2, 0, 1));
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 15, 30, 0, 2));

    TTerminalTaskRunner runner(*conn, QStringLiteral("KVORIX"), QStringLiteral("tester"));
    runner.setShowUI(false);
    runner.setClock([] { return EncodeDate(2024, 5, 6) + EncodeTime(16, 0, 0, 0); });
    ASSERT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0)
        << runner.lastReporter()->GetLogText().toStdString();
    EXPECT_EQ(terminal.historyCount(), 0); // every record confirmed to the terminal

    TDataSet list(conn.get());
    QStringList lines = rawAttendanceSQL();
    lines << QStringLiteral("order by PuvodniDochazka.DatumCasOperace");
    list.setSQLLines(lines);
    list.open();
    QStringList shown;
    for (; !list.eof(); list.next())
        shown << QStringLiteral("%1 %2 %3 %4")
                     .arg(list.fieldByName(QStringLiteral("prijmeni")).asString().trimmed(),
                          list.fieldByName(QStringLiteral("KodOperace")).asString().trimmed(),
                          list.fieldByName(QStringLiteral("OperacePopis")).asString().trimmed(),
                          list.fieldByName(QStringLiteral("DatumCasOperace")).asQDateTime().toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(shown, (QStringList{"Novák 01 Příchod 06:55:10", "Dvořáková 01 Příchod 07:02:00",
                                  "Novák 02 Odchod 15:30:00"}));

    // A corrected "Rodné číslo / ID" keeps the person's punches with the person.
    TPersonEntry novak = persons.load(QStringLiteral("800101/0001"), start);
    novak.rc = QStringLiteral("800101/0011");
    persons.save(novak, QStringLiteral("800101/0001"), start);
    list.close();
    list.open();
    QStringList corrected;
    for (; !list.eof(); list.next())
        corrected << list.fieldByName(QStringLiteral("prijmeni")).asString().trimmed() + u' '
                         + list.fieldByName(QStringLiteral("RC")).asString().trimmed();
    EXPECT_EQ(corrected, (QStringList{"Novák 800101/0011", "Dvořáková 850202/0002", "Novák 800101/0011"}));
}

TEST_P(PunchesEndToEnd, StaffEnteredFirstReachesTheNewTerminalAndANewCardKeepsTheDaysEarlierPunches)
{
    for (const auto &[kod, popis] : {std::pair{"01", "Příchod"}, {"02", "Odchod"}})
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values (:k, :p, :p2)"),
                      {QLatin1String(kod), QString::fromUtf8(popis), QString::fromUtf8(popis)});
    // The staff first, while there is no terminal yet.
    TPersonStore persons(*sql);
    const QDate start(2024, 1, 1);
    for (const auto &[rc, first, last, card] :
         {std::tuple{"800101/0001", "Jan", "Novák", "000000C001"}, {"850202/0002", "Eva", "Dvořáková", "000000C002"}})
        persons.save({QLatin1String(rc), QString::fromUtf8(first), QString::fromUtf8(last), start, {}, QLatin1String(card)},
                     QString(), start);

    // Then the terminal, as the terminal form creates it.
    OrvelSimulator terminal(30, 1);
    conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, C_TerminalType, C_CommType, "
                                 "C_Host, C_Port, Parametry) values ('T1', 'Vrátnice', 1, 'Orvel', 'ORVEL_T', 1, "
                                 "'127.0.0.1', :port, :params)"),
                  {terminal.port(), QStringLiteral("Comm timeout=500\rComm attempts=5")});
    EXPECT_EQ(persons.permitAtTheOnlyTerminal(), 2);
    TTerminalFormLists lists(*sql, QStringLiteral("T1"), [](const QString &failure) { ADD_FAILURE() << failure.toStdString(); });
    lists.addOperations({QStringLiteral("01"), QStringLiteral("02")});
    conn->execute(QStringLiteral("update PovolenaOperaceTerminalu set KodOperaceVTerminalu = "
                                 "case when Operace = '01' then '1' else '2' end where Terminal = 'T1'"));

    const QDate day(2024, 5, 6);
    TTerminalTaskRunner runner(*conn, QStringLiteral("KVORIX"), QStringLiteral("tester"));
    runner.setShowUI(false);
    runner.setClock([day] { return EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(6, 0, 0, 0); });
    if (conn->isFirebird())
        runner.setServerClock([day] { return std::optional<TDateTime>(EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(6, 0, 0, 0)); });
    ASSERT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmSettings), 0)
        << runner.lastReporter()->GetLogText().toStdString();
    EXPECT_EQ(terminal.cardCount(), 2) << "both persons sent";

    // Novák punches in with his card, and at ten gets a new one; he leaves with it.
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 6, 55, 10, 1));
    TPersonEntry novak = persons.load(QStringLiteral("800101/0001"), day);
    novak.kodKarty = QStringLiteral("000000C003");
    persons.save(novak, QStringLiteral("800101/0001"), day);
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C003"), 2024, 5, 6, 15, 30, 0, 2));
    runner.setClock([day] { return EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(16, 0, 0, 0); });
    ASSERT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0)
        << runner.lastReporter()->GetLogText().toStdString();
    TDataSet list(conn.get());
    QStringList lines = rawAttendanceSQL();
    lines << QStringLiteral("order by PuvodniDochazka.DatumCasOperace");
    list.setSQLLines(lines);
    list.open();
    QStringList shown;
    for (; !list.eof(); list.next())
        shown << list.fieldByName(QStringLiteral("prijmeni")).asString().trimmed() + u' '
                     + list.fieldByName(QStringLiteral("Karta")).asString().trimmed();
    EXPECT_EQ(shown, (QStringList{"Novák 000000C001", "Novák 000000C003"}));

    // With nobody permitted, the upload says so and leaves the terminal's persons as they are.
    conn->execute(QStringLiteral("delete from PovoleniPristupuOsoby"));
    EXPECT_NE(runner.RunTerminalTask(TTerminalTaskRunner::tmSettings), 0);
    EXPECT_TRUE(runner.lastReporter()->GetLogText().contains(QStringLiteral("nemá povolen přístup žádná osoba")))
        << runner.lastReporter()->GetLogText().toStdString();
    EXPECT_EQ(terminal.cardCount(), 2);
}

// Cards given back in the person form at ten: Novák's is given to nobody,
// Dvořáková's goes to Malý at five past. The punches read later go to whoever
// held the card at their moment; Novák's card after ten belongs to nobody and
// is said so. The upload that follows goes well and sends the cards held now:
// Dvořáková's card once, for Malý, and Novák's not at all.
TEST_P(PunchesEndToEnd, ACardGivenBackCreditsItsHolderOnlyUpToTheMomentAndReachesTheTerminalForItsNewHolder)
{
    OrvelSimulator terminal(30, 1);
    addTerminalT1(terminal);

    const QDate day(2024, 5, 6);
    TPersonStore persons(*sql);
    QTime clock(8, 0);
    persons.setClock([&] { return QDateTime(day, clock); });
    const QDate start(2024, 1, 1);
    for (const auto &[rc, first, last, card] :
         {std::tuple{"800101/0001", "Jan", "Novák", "000000C001"}, {"850202/0002", "Eva", "Dvořáková", "000000C002"},
          {"900303/0003", "Petr", "Malý", ""}})
        persons.save({QLatin1String(rc), QString::fromUtf8(first), QString::fromUtf8(last), start, {}, QLatin1String(card)},
                     QString(), start);

    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 9, 0, 0, 1));
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 9, 1, 0, 1));
    clock = QTime(10, 0);
    for (const char *rc : {"800101/0001", "850202/0002"}) {
        TPersonEntry back = persons.load(QLatin1String(rc), day);
        back.kodKarty.clear();
        persons.save(back, QLatin1String(rc), day);
    }
    clock = QTime(10, 5);
    TPersonEntry maly = persons.load(QStringLiteral("900303/0003"), day);
    maly.kodKarty = QStringLiteral("000000C002");
    persons.save(maly, QStringLiteral("900303/0003"), day);
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 10, 20, 0, 2));
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 10, 30, 0, 1));

    TTerminalTaskRunner runner(*conn, QStringLiteral("KVORIX"), QStringLiteral("tester"));
    runner.setShowUI(false);
    runner.setClock([day] { return EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(11, 0, 0, 0); });
    if (conn->isFirebird())
        runner.setServerClock([day] { return std::optional<TDateTime>(EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(11, 0, 0, 0)); });
    ASSERT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmSettings), 0)
        << runner.lastReporter()->GetLogText().toStdString();
    EXPECT_TRUE(runner.lastReporter()->GetFinalMessage().startsWith(
        QStringLiteral("Generování nastavení do terminálu proběhlo úspěšně")));
    EXPECT_EQ(terminal.cardCount(), 1) << "the card given again, once, for its new holder";

    TDataSet list(conn.get());
    QStringList lines = rawAttendanceSQL();
    lines << QStringLiteral("order by PuvodniDochazka.DatumCasOperace");
    list.setSQLLines(lines);
    list.open();
    QStringList shown;
    for (; !list.eof(); list.next())
        shown << list.fieldByName(QStringLiteral("prijmeni")).asString().trimmed() + u' '
                     + list.fieldByName(QStringLiteral("Karta")).asString().trimmed();
    EXPECT_EQ(shown, (QStringList{"Novák 000000C001", "Dvořáková 000000C002", "Malý 000000C002"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from HistoriePruchodu where Karta = '000000C001' and Uspesny = 0"))
                  .toInt(),
              1);
    EXPECT_TRUE(runner.lastReporter()->GetLogText().contains(QStringLiteral("Nenalezen zaměstnanec")))
        << runner.lastReporter()->GetLogText().toStdString();
}

// Novák gives his card back at 20:30 in the person form and Malý gets it at
// 20:45:20. The punches made with it in between belong to nobody, the one read
// before Malý got the card and the one read after alike; the card is Malý's
// from the moment of his assignment, not from his employment's start, and
// Novák's up to his return.
TEST_P(PunchesEndToEnd, APunchBetweenAReturnAndANewAssignmentBelongsToNobodyWheneverItIsRead)
{
    OrvelSimulator terminal(30, 1);
    addTerminalT1(terminal);
    const QDate day(2024, 5, 6);
    const QDate start(2024, 1, 1);
    TPersonStore persons(*sql);
    QDateTime clock(start, QTime(8, 0));
    persons.setClock([&] { return clock; });
    persons.save({QStringLiteral("800101/0001"), QStringLiteral("Jan"), QStringLiteral("Novák"), start, {},
                  QStringLiteral("000000C002")},
                 QString(), start);
    persons.save({QStringLiteral("900303/0003"), QStringLiteral("Petr"), QStringLiteral("Malý"), start, {}, QString()},
                 QString(), start);
    const auto readAt = [&](const QTime &time) {
        TTerminalTaskRunner runner(*conn, QStringLiteral("KVORIX"), QStringLiteral("tester"));
        runner.setShowUI(false);
        runner.setClock([&] { return EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(time.hour(), time.minute(), 0, 0); });
        EXPECT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0)
            << runner.lastReporter()->GetLogText().toStdString();
        EXPECT_EQ(terminal.historyCount(), 0);
    };

    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 20, 10, 0, 1));
    clock = QDateTime(day, QTime(20, 30));
    TPersonEntry novak = persons.load(QStringLiteral("800101/0001"), day);
    novak.kodKarty.clear();
    persons.save(novak, QStringLiteral("800101/0001"), day);
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 20, 40, 30, 1));
    readAt(QTime(20, 42));

    clock = QDateTime(day, QTime(20, 45, 20));
    TPersonEntry maly = persons.load(QStringLiteral("900303/0003"), day);
    maly.kodKarty = QStringLiteral("000000C002");
    persons.save(maly, QStringLiteral("900303/0003"), day);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PrirazeniKarty where RC = '900303/0003' and "
                                    "DatumPrideleni = :d and CasPrideleni = :m"),
                     {wallClockDateTime(day, QTime(0, 0)), wallClockDateTime(day, QTime(20, 45, 20))})
                  .toInt(),
              1);
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 20, 40, 50, 2));
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C002"), 2024, 5, 6, 20, 50, 0, 1));
    readAt(QTime(21, 0));

    // The punches as "surname time" (nobody's without a name), in order.
    const auto punches = [this](const QStringList &sql) {
        TDataSet rows(conn.get());
        rows.setSQLLines(sql);
        rows.open();
        QStringList shown;
        for (; !rows.eof(); rows.next())
            shown << (rows.fieldByName(QStringLiteral("prijmeni")).asString().trimmed() + u' '
                      + rows.fieldByName(QStringLiteral("Kdy")).asQDateTime().toString(QStringLiteral("HH:mm:ss")))
                         .trimmed();
        return shown;
    };
    EXPECT_EQ(punches({QStringLiteral("select O.Prijmeni as prijmeni, P.DatumCasOperace as Kdy from PuvodniDochazka P, "
                                      "Osoba O where O.RC = P.RC order by P.DatumCasOperace")}),
              (QStringList{"Novák 20:10:00", "Malý 20:50:00"}));
    EXPECT_EQ(punches({QStringLiteral("select '' as prijmeni, DatumCasPruchodu as Kdy from HistoriePruchodu "
                                      "where Uspesny = 0 and RC is null order by DatumCasPruchodu")}),
              (QStringList{"20:40:30", "20:40:50"}));
}

// Persons whose cards the Orvel terminal cannot hold apart: a long code whose
// first ten characters are another person's card, and a code that is no
// hexadecimal number. The upload leaves them out and names them, and fails
// instead of saying it went well; the terminal holds every other card once,
// and the rest of the settings go out.
TEST_P(PunchesEndToEnd, AnUploadLeavesOutAndNamesThePersonsWhoseCardsTheTerminalCannotHoldApart)
{
    OrvelSimulator terminal(30, 1);
    addTerminalT1(terminal);
    const QDate start(2024, 1, 1);
    TPersonStore persons(*sql);
    for (const auto &[rc, first, last, card] :
         {std::tuple{"1", "Jan", "Novák", "0000000000"}, {"2", "Eva", "Dvořáková", "0000000000001234"},
          {"3", "Petr", "Malý", "GHIJKLMNOP"}, {"4", "Ema", "Nová", "000000C004"}})
        persons.save({QLatin1String(rc), QString::fromUtf8(first), QString::fromUtf8(last), start, {}, QLatin1String(card)},
                     QString(), start);
    // A relay closure: its plans go out after the persons.
    conn->execute(QStringLiteral("insert into SpinaniRele (Terminal, MaskaRele, DenVTydnu, CasOd, CasDo) "
                                 "values ('T1', 1, 31, :od, :do)"),
                  {wallClockDateTime(QDate(1899, 12, 30), QTime(8, 0)), wallClockDateTime(QDate(1899, 12, 30), QTime(9, 0))});

    TTerminalTaskRunner runner(*conn, QStringLiteral("KVORIX"), QStringLiteral("tester"));
    runner.setShowUI(false);
    EXPECT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmSettings), TAgentStatusNotificator::arError);
    const QString log = runner.lastReporter()->GetLogText();
    EXPECT_EQ(runner.lastReporter()->GetFinalMessage(), QStringLiteral("Při generování nastavení terminálu došlo k chybám!"));
    EXPECT_TRUE(log.contains(QStringLiteral("Uživatelé: Jan Novák (0000000000), Eva Dvořáková (0000000000001234) mají v "
                                            "terminálu stejnou kartu 0000000000.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Uživatel: Petr Malý (GHIJKLMNOP) má kód identifikačního média, který není "
                                            "šestnáctkové číslo.")))
        << log.toStdString();
    ASSERT_EQ(terminal.cardsInUse(), 1);
    EXPECT_EQ(terminal.cards().at(0).mid(2, 5).toHex().toUpper(), QByteArray("000000C004"));
    EXPECT_EQ(terminal.planLists().count(1), 1u) << "the settings after the persons went out";
    EXPECT_EQ(scalar(QStringLiteral("select NeuspesnychNastaveni from StavTerminalu where KodTerminalu = 'T1'")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, PunchesEndToEnd, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
