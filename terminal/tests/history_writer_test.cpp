// How the history writer stores one record: the person who held the card at
// that moment, the table by the terminal's kind, the presence row, and what
// counts as already stored.

#include "TerminalDbTest.h"

#include "TOperationIDMappingList.h"
#include "TTerminalSettingsList.h"
#include "TTerminalLease.h"
#include "UnknownCardCredit.h"
#include "TThreadedHistoryWriter.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class HistoryWriter : public TerminalDbTest {
protected:
    void SetUp() override
    {
        TerminalDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("ABC1"));
        addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("ČIP"));
        addPerson(QStringLiteral("RC3"), QStringLiteral("3"), QStringLiteral("O'Brien"));
        addTerminal(QStringLiteral("A"), 1, QString());
        addTerminal(QStringLiteral("P"), 2, QString());
        addTerminal(QStringLiteral("B"), 6, QString());
        exec(QStringLiteral("insert into PuvDochProMonitorovani (RC, OsobniCislo, DatumNastupu, Pritomnost) "
                            "select RC, OsobniCislo, DatumNastupu, 0 from PracovniPomer"));
    }
    // Writes the records with the terminal settings as the rows now are;
    // answers the writer's error lines.
    QStringList write(const QList<TPendingRecord> &records, const QString &defaultOperation = QStringLiteral("01"),
                      bool threaded = false)
    {
        const TTerminalSettingsList terminals(*conn);
        const TOperationIDMappingList operations(*conn);
        TThreadedHistoryWriter writer(threaded, *conn, operations, terminals, defaultOperation);
        for (int i = 0; i < records.size(); ++i) {
            TPendingRecord record = records[i];
            record.sequence = i;
            writer.AddRecord(record);
        }
        writer.Finish();
        writer.stopThread();
        allStored = writer.AllStored();
        notices = writer.noticeLines();
        committed = writer.committedRecords();
        repeated = writer.repeatedCount();
        return writer.errorLines();
    }
    // The records as the host writes them again after a crash: it may have stored them.
    static QList<TPendingRecord> mayBeStored(QList<TPendingRecord> records)
    {
        for (TPendingRecord &record : records)
            record.mayBeStored = true;
        return records;
    }
    QString monitor(const QString &rc)
    {
        return scalar(QStringLiteral("select KodOperace || ' ' || Pritomnost || ' ' || Terminal from "
                                     "PuvDochProMonitorovani where RC = :rc"),
                      {rc})
            .toString();
    }
    static bool waitFor(const std::function<bool()> &condition, int ms = 30000)
    {
        for (int waited = 0; !condition(); waited += 20) {
            if (waited >= ms)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    bool allStored = false;
    int repeated = 0;
    QStringList notices;
    std::vector<TStoredRecord> committed;
};

TEST_P(HistoryWriter, TheCardIsMatchedToItsHolderAtThatMoment)
{
    // The card went back on the 5th and went to another person the same day:
    // the earlier assignment wins at that moment.
    exec(QStringLiteral("update PrirazeniKarty set DatumVraceni = :d where RC = 'RC1'"), {wall(day())});
    exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('RC3', '9', :d)"),
         {wall(EncodeDate(2024, 1, 1))});
    exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                        "values ('RC3', '9', :dn, 'ABC1', :d)"),
         {wall(EncodeDate(2024, 1, 1)), wall(day())});
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("abc1"), QStringLiteral("01"), at(8, 0)},
                       {QStringLiteral("A"), QStringLiteral("O'Brien"), QStringLiteral("01"), at(8, 0)}})
                    .isEmpty());
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC1' and Karta = 'abc1'")), 1);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC3' and Karta = :k"),
                    {QStringLiteral("O'Brien")}),
              1);
    // Only a to z change their case: "čip" is not "ČIP", and belongs to nobody.
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("čip"), QStringLiteral("01"), at(8, 0)}}).isEmpty());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].contains(QStringLiteral("Nenalezen zaměstnanec k načtenému číslu karty/čipu: 'čip' !")));
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Karta = :k"), {QStringLiteral("čip")}), 0);
}

// A card given back in the program at 10:00 is its holder's up to that
// moment and nobody's after it (reported), although the return's date is the
// whole day; given to another person at 10:05 under an assignment dated from
// that person's start, it is that person's only after the return.
TEST_P(HistoryWriter, AReturnWithItsMomentCreditsTheHolderOnlyUpToIt)
{
    exec(QStringLiteral("update PrirazeniKarty set DatumVraceni = :d, CasVraceni = :m where RC = 'RC2'"),
         {wall(day()), wall(at(10, 0))});
    exec(QStringLiteral("update PrirazeniKarty set DatumVraceni = :d, CasVraceni = :m where RC = 'RC1'"),
         {wall(day()), wall(at(10, 0))});
    exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('RC3', '9', :d)"),
         {wall(EncodeDate(2023, 6, 1))});
    exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                        "values ('RC3', '9', :dn, 'ABC1', :dn2)"),
         {wall(EncodeDate(2023, 6, 1)), wall(EncodeDate(2023, 6, 1))});
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("01"), at(9, 0)},
                       {QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("02"), at(10, 0)},
                       {QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("01"), at(11, 0)},
                       {QStringLiteral("A"), QStringLiteral("ČIP"), QStringLiteral("01"), at(9, 59)},
                       {QStringLiteral("A"), QStringLiteral("ČIP"), QStringLiteral("02"), at(10, 1)}})
                    .isEmpty());
    const auto holders = [this](const QString &card) {
        QStringList found;
        QSqlQuery q(conn->database());
        q.prepare(QStringLiteral("select RC from PuvodniDochazka where Karta = ? order by DatumCasOperace"));
        q.addBindValue(card);
        q.exec();
        while (q.next())
            found << q.value(0).toString().trimmed();
        return found;
    };
    EXPECT_EQ(holders(QStringLiteral("ABC1")), (QStringList{"RC1", "RC1", "RC3"}));
    EXPECT_EQ(holders(QStringLiteral("ČIP")), QStringList{"RC2"});
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Karta = :k and Uspesny = 0"), {QStringLiteral("ČIP")}),
              1);
    ASSERT_EQ(notices.size(), 2) << notices.join(u'|').toStdString();
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("Nenalezen zaměstnanec k načtenému číslu karty/čipu: 'ČIP' !")));
}

// The punch of a card that belonged to nobody is kept with its card at every
// kind of terminal, never an error that would keep the terminal from being
// cleared; the notice says what became of it and what to do.
TEST_P(HistoryWriter, AnUnknownCardsPunchIsKeptAsAnUnsuccessfulPassage)
{
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "queued" : "direct");
        const QList<TPendingRecord> records = {{QStringLiteral("A"), QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 0)},
                                               {QStringLiteral("B"), QStringLiteral("NIKDO"), QStringLiteral("02"), at(8, 1)},
                                               {QStringLiteral("P"), QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 2)},
                                               {QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 3)}};
        EXPECT_TRUE(write(threaded ? mayBeStored(records) : records, QStringLiteral("01"), threaded).isEmpty());
        EXPECT_TRUE(allStored);
        // Kept once, also when the host writes them again.
        EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Karta = 'NIKDO' and Uspesny = 0 and RC is null")),
                  3);
        EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"),
                        QStringLiteral("Karta = 'NIKDO' and Terminal = 'B' and KodOperace = '02'")),
                  1);
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
        // Attendance terminals say what happened and how to mend it; the passage terminal stores it as always.
        ASSERT_EQ(notices.size(), 4) << notices.join(u'|').toStdString();
        for (const QString &terminal : {QStringLiteral("A"), QStringLiteral("B")}) {
            const QString &notice = notices[terminal == QLatin1String("A") ? 1 : 3];
            EXPECT_TRUE(notice.startsWith(QStringLiteral("Nenalezen zaměstnanec k načtenému číslu karty/čipu: 'NIKDO' !")))
                << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral("Terminál: %1, Klíč: NIKDO").arg(terminal))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral("uložen v historii průchodů jako neúspěšný průchod")));
            EXPECT_TRUE(notice.contains(QStringLiteral("Přiřaďte kartu osobě")));
            EXPECT_TRUE(notice.contains(QStringLiteral("\"Ignorovat neznámá id média\"")));
        }
    }
}

// A card given to a person while a read runs: the batches stored before the
// save are credited by it, and a batch after it finds the new holder; none of
// the card's punches stays an unknown card's.
TEST_P(HistoryWriter, ACardSavedBetweenTwoBatchesOfOneReadLosesNoPunch)
{
    const TTerminalSettingsList terminals(*conn);
    const TOperationIDMappingList operations(*conn);
    TThreadedHistoryWriter writer(false, *conn, operations, terminals, QStringLiteral("01"));
    const auto punch = [&](int sequence, int hour) {
        TPendingRecord record{QStringLiteral("A"), QStringLiteral("NOVA1"), QStringLiteral("01"), at(hour, 0)};
        record.sequence = sequence;
        writer.AddRecord(record);
        writer.Finish();
    };
    punch(0, 7);
    // The clerk's save, in a transaction of its own on another connection.
    auto clerk = newConnection();
    clerk->beginTransaction();
    clerk->execute(QStringLiteral("insert into Karta (Kod, ID, DatumPorizeni, Blokovana) values ('NOVA1', 99, :d, 0)"),
                   {wall(EncodeDate(2024, 1, 1))});
    clerk->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                  "DatumPrideleni) values ('RC3', '3', :dn, 'NOVA1', :d)"),
                   {wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1))});
    EXPECT_EQ(creditUnknownCardPassages(*clerk, QStringLiteral("NOVA1"), QStringLiteral("RC3"), QStringLiteral("3"),
                                        wall(EncodeDate(2024, 1, 1))),
              1);
    clerk->commit();
    punch(1, 8);
    writer.stopThread();
    EXPECT_TRUE(writer.errorLines().isEmpty()) << writer.errorLines().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC3' and Karta = 'NOVA1'")), 2);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("RC is null")), 0);
}

// A card given to a person after its punches were read as an unknown card's:
// the save credits each as the read would have stored it, at an attendance
// terminal into the attendance, at a passage terminal (one deleted since
// too) as her passage, and her presence row follows them as at a read.
TEST_P(HistoryWriter, ACardSavedLaterCreditsItsPunchesAndThePresenceRowAsAReadWould)
{
    addTerminal(QStringLiteral("D"), 2, QString());
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("NOVA2"), QStringLiteral("02"), at(7, 0)},
                       {QStringLiteral("D"), QStringLiteral("NOVA2"), QStringLiteral("01"), at(9, 0)},
                       {QStringLiteral("P"), QStringLiteral("NOVA2"), QStringLiteral("03"), at(8, 0)}})
                    .isEmpty());
    exec(QStringLiteral("delete from Terminal where Kod = 'D'"));
    exec(QStringLiteral("insert into Karta (Kod, ID, DatumPorizeni, Blokovana) values ('NOVA2', 98, :d, 0)"),
         {wall(EncodeDate(2024, 1, 1))});
    exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                        "values ('RC3', '3', :dn, 'NOVA2', :d)"),
         {wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1))});
    conn->beginTransaction();
    EXPECT_EQ(creditUnknownCardPassages(*conn, QStringLiteral("NOVA2"), QStringLiteral("RC3"), QStringLiteral("3"),
                                        wall(EncodeDate(2024, 1, 1))),
              3);
    conn->commit();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC3' and Terminal = 'A'")), 1);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("RC = 'RC3' and Uspesny = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("RC is null")), 0);
    EXPECT_EQ(monitor(QStringLiteral("RC3")), QStringLiteral("01 1 D"));
}

// A file mailed again: a line another mail brought is not stored again and is
// counted, two identical lines of one mail are two punches, and a record that
// failed leaves no note that would make its next delivery a repeat.
TEST_P(HistoryWriter, ALineAnotherMailBroughtIsStoredOnce)
{
    const QString first(64, u'a'), again(64, u'b'), third(64, u'c');
    const auto line = [this](const QString &mail, int copy, int hour, const QString &operation) {
        TPendingRecord record{QStringLiteral("A"), QStringLiteral("ABC1"), operation, at(hour, 0)};
        record.received = record.timeStamp;
        record.origin = {mail, copy};
        return record;
    };
    const QString op = QStringLiteral("01");
    EXPECT_TRUE(write({line(first, 1, 8, op), line(first, 2, 8, op)}).isEmpty());
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 2);
    EXPECT_EQ(repeated, 0);
    // Sent again with the double tap touched once more: only the third touch is new.
    EXPECT_TRUE(write({line(again, 1, 8, op), line(again, 2, 8, op), line(again, 3, 8, op)}).isEmpty());
    EXPECT_TRUE(allStored);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 3);
    EXPECT_EQ(repeated, 2);
    // No operation and no default: the record fails and its line is not noted.
    EXPECT_EQ(write({line(third, 1, 9, QString())}, QString()).size(), 2);
    EXPECT_EQ(count(QStringLiteral("ZaznamyZprav"), QStringLiteral("Poradi = 1 and Karta = 'ABC1' and KodOperace = ''")), 0);
    const QStringList retried = write({line(third, 1, 9, QString())});
    EXPECT_TRUE(retried.isEmpty()) << retried.join(u'\n').toStdString();
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 4);
}

TEST_P(HistoryWriter, TheTerminalsKindChoosesTheTable)
{
    exec(QStringLiteral("insert into Rozdeleni (KodTypuRozdeleni, Kod) values (7, 'G')"));
    exec(QStringLiteral("insert into RozdeleniOsob (RC, OsobniCislo, DatumNastupu, KodTypuRozdeleni, Rozdeleni, "
                        "PlatnostOd) values ('RC1', '1', :dn, 7, 'G', :od)"),
         {wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 3, 1))});
    exec(QStringLiteral("insert into OperacePruchoduProSkupinu (Terminal, TypRozdeleni, Rozdeleni, Operace) "
                        "values ('B', 7, 'G', '03')"));
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("02"), at(8, 0)},
                       {QStringLiteral("P"), QStringLiteral("ABC1"), QStringLiteral("03"), at(8, 1)},
                       {QStringLiteral("P"), QStringLiteral("NIKDO"), QStringLiteral("03"), at(8, 2)},
                       {QStringLiteral("B"), QStringLiteral("ABC1"), QStringLiteral("03"), at(8, 3)},
                       {QStringLiteral("B"), QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 4)}})
                    .isEmpty());
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = 'A' and KodOperace = '02'")), 1);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Terminal = 'P' and Uspesny = 1 and RC = 'RC1'")), 1);
    // An unknown card at a passage terminal is an unsuccessful passage.
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"),
                    QStringLiteral("Terminal = 'P' and Karta = 'NIKDO' and Uspesny = 0 and RC is null")),
              1);
    // At a terminal of both kinds: the group's pass operation is a passage, another operation attendance.
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Terminal = 'B' and KodOperace = '03'")), 1);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = 'B' and KodOperace = '01'")), 1);
}

TEST_P(HistoryWriter, UnknownCardsAndMissingOperationsByKind)
{
    // Kinds 0 and 2 skip an unknown card quietly when told to; a passage terminal stores it.
    exec(QStringLiteral("update Terminal set IgnorovatNeznamaIDMedia = 1"));
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 0)},
                       {QStringLiteral("B"), QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 0)},
                       {QStringLiteral("P"), QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 0)}})
                    .isEmpty());
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 0);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu")), 1);
    // No operation and no default: kinds 0 and 2 fail for a known card only, kind 1 for every card.
    exec(QStringLiteral("update Terminal set IgnorovatNeznamaIDMedia = 0"));
    const QStringList errors = write({{QStringLiteral("A"), QStringLiteral("ABC1"), QString(), at(9, 0)},
                                      {QStringLiteral("P"), QStringLiteral("NIKDO"), QString(), at(9, 0)},
                                      {QStringLiteral("B"), QStringLiteral("NIKDO"), QString(), at(9, 0)}},
                                     QString());
    ASSERT_EQ(errors.size(), 4);
    EXPECT_TRUE(errors[1].contains(QStringLiteral("Terminál: 'A' musí mít zadanou alespoň jednu povolenou operaci!")));
    EXPECT_TRUE(errors[3].contains(QStringLiteral("Terminál: 'P' musí mít zadanou alespoň jednu povolenou operaci!")));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].contains(QStringLiteral("Nenalezen zaměstnanec")));
    // The default operation fills the gap.
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("ABC1"), QString(), at(9, 0)}}).isEmpty());
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("KodOperace = '01'")), 1);
}

TEST_P(HistoryWriter, ThePresenceRowFollowsOnlyNewerRecords)
{
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("01"), at(9, 0)}}).isEmpty());
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("01 1 A"));
    // An older record leaves the row; an operation of presence 2 keeps the presence.
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("02"), at(8, 0)}}).isEmpty());
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("01 1 A"));
    EXPECT_TRUE(write({{QStringLiteral("P"), QStringLiteral("ABC1"), QStringLiteral("03"), at(10, 0)}}).isEmpty());
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("03 1 P"));
    exec(QStringLiteral("update Terminal set BezMonitorovani = 1"));
    EXPECT_TRUE(write({{QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("02"), at(11, 0)}}).isEmpty());
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("03 1 P"));
}

// The records of a batch change each person's row once, and leave it as they
// would one by one: a record changes it only when newer than what it holds.
TEST_P(HistoryWriter, ABatchLeavesThePresenceRowAsItsRecordsOneByOne)
{
    const QString A = QStringLiteral("A");
    exec(QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = :t, KodOperace = '02', Pritomnost = 0, "
                        "Terminal = 'X' where RC = 'RC1'"),
         {wall(at(9, 30))});
    exec(QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = :t, KodOperace = '02', Pritomnost = 0, "
                        "Terminal = 'X' where RC = 'RC2'"),
         {wall(at(9, 45))});
    EXPECT_TRUE(write({// RC1: older than the row, then a presence, an older one, a newer of presence 2
                       {A, QStringLiteral("ABC1"), QStringLiteral("01"), at(9, 0)},
                       {A, QStringLiteral("ABC1"), QStringLiteral("01"), at(9, 40)},
                       {A, QStringLiteral("ABC1"), QStringLiteral("02"), at(9, 35)},
                       {A, QStringLiteral("ABC1"), QStringLiteral("03"), at(9, 50)},
                       // RC2: the presence comes with a record older than the row
                       {A, QStringLiteral("ČIP"), QStringLiteral("01"), at(9, 40)},
                       {A, QStringLiteral("ČIP"), QStringLiteral("03"), at(9, 50)}})
                    .isEmpty());
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("03 1 A"));
    EXPECT_EQ(monitor(QStringLiteral("RC2")), QStringLiteral("03 0 A"));
}

// What a batch stores, the presence rows included, is what its records store
// one by one, each in a batch of its own: several persons at terminals of
// every kind, stamps out of order, a record older than the row, operations
// with and without a presence, unknown cards and records given twice.
TEST_P(HistoryWriter, ABatchStoresWhatItsRecordsOneByOneWould)
{
    const QString A = QStringLiteral("A"), P = QStringLiteral("P"), B = QStringLiteral("B");
    const QString abc = QStringLiteral("ABC1"), cip = QStringLiteral("ČIP"), obrien = QStringLiteral("O'Brien"),
                  nobody = QStringLiteral("NIKDO");
    const QString o1 = QStringLiteral("01"), o2 = QStringLiteral("02"), o3 = QStringLiteral("03");
    const QList<TPendingRecord> records = {
        {A, abc, o1, at(9, 10)},    {A, cip, o2, at(9, 5)},      {A, abc, o2, at(9, 0)},  {P, obrien, o1, at(8, 0)},
        {A, abc, o1, at(9, 10)},    {B, cip, o3, at(9, 20)},     {A, nobody, o1, at(9, 1)}, {P, nobody, o2, at(9, 2)},
        {A, obrien, o3, at(7, 30)}, {B, abc, o2, at(9, 10)},     {P, obrien, o2, at(8, 0)}, {A, cip, o1, at(9, 15)},
        {A, abc, o3, at(9, 40)},    {P, obrien, o1, at(8, 0)},   {A, cip, o2, at(9, 20)}, {B, nobody, o3, at(9, 3)},
        {A, abc, o1, at(9, 35)},    {A, obrien, o2, at(7, 45)},  {A, abc, o1, at(9, 10)}};
    const auto reset = [&] {
        exec(QStringLiteral("delete from PuvodniDochazka"));
        exec(QStringLiteral("delete from HistoriePruchodu"));
        exec(QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = NULL, KodOperace = NULL, "
                            "Pritomnost = 0, Terminal = NULL, Poznamka = 'x'"));
        // RC1's row is newer than some of its records.
        exec(QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = :t, KodOperace = '01', "
                            "Pritomnost = 1, Terminal = 'X' where RC = 'RC1'"),
             {wall(at(9, 5))});
    };
    const auto rows = [&](const QString &sql) {
        QStringList lines;
        QSqlQuery q(conn->database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            lines << values.join(u'|');
        }
        return lines;
    };
    const auto stored = [&] {
        return rows(QStringLiteral("select RC, DatumCasOperace, KodOperace, Pritomnost, Terminal, Poznamka "
                                   "from PuvDochProMonitorovani order by RC"))
            + rows(QStringLiteral("select RC, DatumCasOperace, KodOperace, Terminal, Karta from PuvodniDochazka "
                                  "order by RC, DatumCasOperace"))
            + rows(QStringLiteral("select Terminal, DatumCasPruchodu, Karta, KodOperace, Uspesny, RC "
                                  "from HistoriePruchodu order by Terminal, Karta, DatumCasPruchodu"));
    };

    reset();
    EXPECT_TRUE(write(records).isEmpty());
    const QStringList inOneBatch = stored();
    reset();
    for (const TPendingRecord &record : records)
        EXPECT_TRUE(write({record}).isEmpty());
    const QStringList oneByOne = stored();
    EXPECT_EQ(inOneBatch, oneByOne);
    // The fixture reaches what it is for: rows changed (RC1's presence by an
    // older record than its newest), records given twice moved apart.
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("03 0 A"));
    EXPECT_EQ(monitor(QStringLiteral("RC2")), QStringLiteral("02 0 A"));
    EXPECT_EQ(monitor(QStringLiteral("RC3")), QStringLiteral("01 1 P"));
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC1'")), 7);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("RC = 'RC3'")), 3);
}

TEST_P(HistoryWriter, AnUnknownTerminalCostsItsRecordOnly)
{
    const QStringList errors = write({{QStringLiteral("Z9"), QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)},
                                      {QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 1)}},
                                     QStringLiteral("01"), true);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains(QStringLiteral("Terminál s kódem: \"Z9\" v seznamu terminálů nenalezen!")));
    EXPECT_TRUE(errors[1].contains(QStringLiteral("Terminál: Z9, Klíč: ABC1, Kód operace: 01, Datum a čas: ")));
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
}

// A record whose key another row holds is a punch of its own, stored at the
// first free second after it (the same person, or the same terminal and card
// for a passage), whatever its operation; only a record the host may have
// stored before at that stamp counts as stored when the row has its data.
TEST_P(HistoryWriter, ARecordWhoseKeyIsTakenIsMovedPastTheTakenSeconds)
{
    const QString A = QStringLiteral("A"), P = QStringLiteral("P");
    const QList<TPendingRecord> first = {{A, QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)},
                                         {P, QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)},
                                         {P, QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 0)}};
    EXPECT_TRUE(write(first).isEmpty());
    // The same records written again by the host that may have stored them.
    for (const bool threaded : {false, true}) {
        EXPECT_TRUE(write(mayBeStored(first), QStringLiteral("01"), threaded).isEmpty());
        EXPECT_TRUE(allStored);
        EXPECT_EQ(committed.size(), 3u);
    }
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu")), 2);

    exec(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, "
                        "VlozenoManualne) values ('RC1', '1', :dn, :t, '03', 1)"),
         {wall(EncodeDate(2024, 1, 1)), wall(at(8, 0, 2))});
    const struct {
        TPendingRecord record;
        const char *table;
        int second; // where it is stored
    } cases[] = {
        // New punches with the data of stored ones, another operation, another card of the terminal.
        {{A, QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)}, "PuvodniDochazka", 1},
        {{A, QStringLiteral("ABC1"), QStringLiteral("02"), at(8, 0)}, "PuvodniDochazka", 3}, // past 8:00:02 taken by hand
        {{P, QStringLiteral("NIKDO"), QStringLiteral("01"), at(8, 0)}, "HistoriePruchodu", 1},
        {{P, QStringLiteral("ABC1"), QStringLiteral("02"), at(8, 0)}, "HistoriePruchodu", 1},
        // Said to be stored before, but the row holding its key is another punch's.
        {{A, QStringLiteral("ABC1"), QStringLiteral("02"), at(8, 0), 0, true}, "PuvodniDochazka", 4},
        // A free stamp is kept.
        {{A, QStringLiteral("ABC1"), QStringLiteral("01"), at(7, 59, 30)}, "PuvodniDochazka", -30},
    };
    QList<TPendingRecord> records;
    for (const auto &c : cases)
        records << c.record;
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "queued" : "direct");
        exec(QStringLiteral("delete from PuvodniDochazka where VlozenoManualne = 0 and DatumCasOperace <> :t"), {wall(at(8, 0))});
        exec(QStringLiteral("delete from HistoriePruchodu where DatumCasPruchodu <> :t"), {wall(at(8, 0))});
        EXPECT_TRUE(write(records, QStringLiteral("01"), threaded).isEmpty());
        EXPECT_TRUE(allStored);
        ASSERT_EQ(committed.size(), std::size(cases));
        for (const TStoredRecord &stored : committed) {
            const auto &c = cases[stored.sequence];
            SCOPED_TRACE(stored.sequence);
            EXPECT_NEAR(stored.timeStamp, at(8, 0) + c.second / 86400.0, 1e-9);
            EXPECT_EQ(stored.moved, c.second != int(std::lround((c.record.timeStamp - at(8, 0)) * 86400)));
            const bool pass = QLatin1String(c.table) == QLatin1String("HistoriePruchodu");
            EXPECT_EQ(count(QLatin1String(c.table),
                            QStringLiteral("%1 = :t and Karta = :k and KodOperace = :o")
                                .arg(QLatin1String(pass ? "DatumCasPruchodu" : "DatumCasOperace")),
                            {wall(at(8, 0) + c.second / 86400.0), c.record.keyID, c.record.operationID}),
                      1);
        }
    }
    // The presence row follows the stamps as stored: the newest is the one moved furthest.
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("02 0 A"));
}

INSTANTIATE_TEST_SUITE_P(Db, HistoryWriter, testing::Values(TestBackend::SQLite), testBackendName);

// Writers that meet on one row: another terminal's batch changes a person's
// presence row that the batch changes too, or the lease's renewer the
// terminal's row that the batch fences, while the batch's transaction is open.
// Every record is stored once, and the read can be confirmed.
class HistoryWritersTogether : public HistoryWriter {
protected:
    // A queued writer of the records, each attempt at a batch running the hook
    // first; answers the attempts.
    int writeQueued(const QList<TPendingRecord> &records, const TTerminalLease *lease,
                    const std::function<void()> &eachAttempt, const std::function<void()> &whileWriting = {})
    {
        const TTerminalSettingsList terminals(*conn);
        const TOperationIDMappingList operations(*conn);
        TThreadedHistoryWriter writer(true, *conn, operations, terminals, QStringLiteral("01"));
        std::atomic<int> attempts = 0;
        writer.setBatchHook([&](TConnection &, int) {
            ++attempts;
            if (eachAttempt)
                eachAttempt();
        });
        writer.setLease(lease);
        for (int i = 0; i < records.size(); ++i) {
            TPendingRecord record = records[i];
            record.sequence = i;
            writer.AddRecord(record);
        }
        writer.Finish();
        if (whileWriting)
            whileWriting();
        writer.stopThread();
        allStored = writer.AllStored();
        errors = writer.errorLines();
        return attempts;
    }
    QStringList errors;
};

TEST_P(HistoryWritersTogether, TwoWritersOnOnePresenceRowBothStore)
{
    // Another terminal's batch has changed RC1's presence row and not yet committed.
    auto other = newConnection();
    other->beginTransaction();
    other->execute(QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = :t, KodOperace = '02', "
                                  "Pritomnost = 0, Terminal = 'X' where RC = 'RC1'"),
                   {wall(at(7, 0))});
    const QString A = QStringLiteral("A");
    const int attempts = writeQueued(
        {{A, QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)},
         {A, QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)}, // a double tap
         {A, QStringLiteral("ČIP"), QStringLiteral("01"), at(8, 5)},
         {A, QStringLiteral("ABC1"), QStringLiteral("02"), at(9, 0)}},
        nullptr, {}, [&] {
            // The other batch commits while this one waits for the row.
            if (firebird()) {
                EXPECT_TRUE(waitFor([&] {
                    return scalar(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                                 "MON$SQL_TEXT containing 'PuvDochProMonitorovani' and "
                                                 "MON$ATTACHMENT_ID <> current_connection"))
                               .toInt()
                        > 0;
                }));
            }
            other->commit();
        });
    EXPECT_TRUE(allStored) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(attempts, 1); // reached its commit once
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC1'")), 3);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC1' and DatumCasOperace = :t"),
                    {wall(at(8, 0, 1))}),
              1);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC2'")), 1);
    EXPECT_EQ(monitor(QStringLiteral("RC1")), QStringLiteral("02 0 A"));
    EXPECT_EQ(monitor(QStringLiteral("RC2")), QStringLiteral("01 1 A"));
}

// The lease's renewer moves its row on every quarter of the lease; a batch
// fenced by the lease that takes longer keeps its fence, in one attempt.
TEST_P(HistoryWritersTogether, ABatchLongerThanAQuarterOfTheLeaseIsFencedAtOnce)
{
    const TTerminalLease lease(*conn, QStringLiteral("A"), QStringLiteral("Kvorix"), 4);
    const QDateTime taken = TTerminalLease::row(*conn, QStringLiteral("A"))->until;
    const int attempts = writeQueued({{QStringLiteral("A"), QStringLiteral("ABC1"), QStringLiteral("01"), at(8, 0)}},
                                     &lease, [&] {
                                         // Long enough for a renewal, which would show in the row.
                                         waitFor([&] {
                                             return TTerminalLease::row(*conn, QStringLiteral("A"))->until != taken;
                                         }, 2500);
                                     });
    EXPECT_TRUE(allStored) << errors.join(u'\n').toStdString();
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(lease.held());
    EXPECT_GT(TTerminalLease::row(*conn, QStringLiteral("A"))->until, taken);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, HistoryWritersTogether, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
