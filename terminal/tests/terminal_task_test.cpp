// A terminal task end to end, headless, on SQLite and on Firebird: the test
// driver loaded into the program and the same driver through the test broker,
// modes 0 to 3, the rows they leave and the calls the driver received.

#include "TerminalDbTest.h"

#include "TDataSet.h"
#include "THistoryRead.h"
#include "TTerminalTaskRunner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Runs whole terminal tasks through the runner and judges them by what they leave behind: rows in
// the database, the reporter's texts, the history file, the confirmation file and the journal of
// driver calls. Each test writes the records the test driver will offer into the terminal's
// parameters, chooses between the loaded library and the broker, runs a mode and then compares.
// The journal and the confirmations outlive a run, so they are cleared where a comparison has to
// start afresh. Rows and confirmations are otherwise carried from one mode to the next on purpose,
// because the later modes rely on the records having been read already.
class TerminalTask : public TerminalDbTest {
protected:
    void SetUp() override
    {
        TerminalDbTest::SetUp();
        // A skip or a fatal failure in the base set-up ends only that function, so without this
        // check the inserts below would still run against a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Card C0001 belongs to RC1 and C0002 to RC2. The tests also use card X999, which is given
        // to nobody.
        addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C0001"));
        addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("C0002"), QStringLiteral("Dvořák"),
                  QStringLiteral("Petr"));
        addTerminal(QStringLiteral("T1"), 1, QString());
        // T1B is a sub-terminal of T1, so a task for T1 reads its records as well.
        addTerminal(QStringLiteral("T1B"), 2, QString(), QStringLiteral("T1"));
        // The last argument is the operation as the terminal knows it: a record with 1 from T1 is
        // stored as operation 01, one with 2 as 02.
        permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("1"));
        permitOperation(QStringLiteral("T1"), QStringLiteral("02"), 2, QStringLiteral("2"));
    }

    // The rows of PuvodniDochazka as "card op terminal hh:mm:ss", in time order.
    QStringList attendance()
    {
        QStringList rows;
        TDataSet q(conn.get());
        // The card breaks ties in time, so the order is the same on both databases. The texts are
        // trimmed so that padding with blanks makes no difference to the comparison.
        q.setSQL(QStringLiteral("select Karta, KodOperace, Terminal, DatumCasOperace from PuvodniDochazka "
                                "order by DatumCasOperace, Karta"));
        for (q.open(); !q.eof(); q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.field(0)->asString().trimmed(), q.field(1)->asString().trimmed(),
                             q.field(2)->asString().trimmed(), q.field(3)->asQDateTime().time().toString(u"hh:mm:ss"));
        return rows;
    }
};

TEST_P(TerminalTask, ReadsUploadsAndRecordsEveryStepOnBothRoads)
{
    // The first two records are equal on purpose, to show what happens to a duplicate. Of the
    // five, the three from T1 end as attendance and the two from T1B as passages, one of them with
    // the unknown card.
    const QString records = recordLines({{QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("1"), at(8, 0)},
                                         {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("1"), at(8, 0)},
                                         {QStringLiteral("T1B"), QStringLiteral("C0002"), QStringLiteral("2"), at(8, 5)},
                                         {QStringLiteral("T1B"), QStringLiteral("X999"), QStringLiteral("1"), at(8, 6)},
                                         {QStringLiteral("T1"), QStringLiteral("C0002"), QStringLiteral("2"), at(9, 0)}});
    // Both roads run in one test on one database and have to give the same rows, so each pass
    // first clears what the other left.
    for (const bool throughBroker : {false, true}) {
        SCOPED_TRACE(throughBroker ? "through the broker" : "the library loaded");
        for (const char *table : {"PuvodniDochazka", "HistoriePruchodu", "PuvDochProMonitorovani", "StavTerminalu", "SYS_LOG"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Records once confirmed are not offered again, so with the old file in place the second
        // pass would not read its five.
        QFile::remove(confirmPath());
        clearJournal();
        // The library's road writes through the queued writer, the broker's directly.
        setParams(QStringLiteral("T1"), records + QStringLiteral("\r\nLog1=T1|Dveře otevřeny|ALARM|násilím\r\n"
                                                                  "ThreadedWriting=%1")
                                                      .arg(throughBroker ? 0 : 1));
        useBroker(QStringLiteral("T1"), throughBroker);
        // The history text file beside the database.
        const QString historyFile = files.filePath(QStringLiteral("history.txt"));
        // The number of lines is compared exactly below, so lines of the previous pass must not be
        // there.
        QFile::remove(historyFile);
        exec(QStringLiteral("update Terminal set ZapisovatDoLOGSouboru = 1, LOGSoubor = :f where Kod = 'T1'"), {historyFile});
        auto task = runner();

        // Mode 0: the log message and the history.
        ASSERT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0)
            << task->lastReporter()->GetLogText().toStdString();
        // All five records count as read, the duplicate and the unknown card included.
        EXPECT_EQ(task->lastRecordCount(), 5);
        EXPECT_EQ(task->lastReporter()->GetFinalMessage(),
                  QStringLiteral("Načítání historie operací z terminálu proběhlo úspěšně\r\nNačteno celkem 5 záznamů."));
        // The repeated record is kept, not dropped: it is moved on by one second, from 08:00:00 to
        // 08:00:01. The terminal's 1 and 2 have become 01 and 02.
        EXPECT_EQ(attendance(), (QStringList{QStringLiteral("C0001 01 T1 08:00:00"), QStringLiteral("C0001 01 T1 08:00:01"),
                                             QStringLiteral("C0002 02 T1 09:00:00")}));
        EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Terminal = 'T1B' and Karta = 'C0002' "
                                                                           "and Uspesny = 1 and RC = 'RC2'")),
                  1);
        // A passage with an unknown card is still recorded, but as unsuccessful and with no
        // person.
        EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"),
                        QStringLiteral("Terminal = 'T1B' and Karta = 'X999' and Uspesny = 0 and RC is null")),
                  1);
        // The monitoring row of RC1 carries the moved time 08:00:01, the later of that person's
        // two records. Presence is 1 after operation 01 and, for RC2 below, 0 after operation 02.
        EXPECT_EQ(count(QStringLiteral("PuvDochProMonitorovani"),
                        QStringLiteral("RC = 'RC1' and KodOperace = '01' and Pritomnost = 1 and Terminal = 'T1' "
                                       "and DatumCasOperace = :t"),
                        {wall(at(8, 0, 1))}),
                  1);
        EXPECT_EQ(count(QStringLiteral("PuvDochProMonitorovani"),
                        QStringLiteral("RC = 'RC2' and KodOperace = '02' and Pritomnost = 0 and DatumCasOperace = :t"),
                        {wall(at(9, 0))}),
                  1);
        // The time stored is 10:00, that of the task, and not 09:00, that of the last record.
        // Modes 1 and 3 send the same 10:00 to the terminal.
        EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("KodTerminalu = 'T1' and NeuspesnychNacteni = 0 "
                                                                        "and CasPoslednihoNacteni = :t"),
                        {wall(at(10, 0))}),
                  1);
        // The second part of the Log1 line becomes the description and the third the category. The
        // task's own result goes to the same table under TERMINAL.
        EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and GCategory = 'ALARM'"),
                        {QStringLiteral("Dveře otevřeny")}),
                  1);
        EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and GCategory = 'TERMINAL'"),
                        {QStringLiteral("Úloha terminálu \"T1\" provedena úspěšně.")}),
                  1);
        const QString cs = conn->connectionString();
        // The whole journal is compared, so an extra call fails the test as much as a missing one.
        // The log messages have a communication of their own, closed before the one for the
        // history is opened, and five requests fetch five records: none is made after the last.
        EXPECT_EQ(journal(),
                  (QStringList{QStringLiteral("LOGMessagesSupported()"), QStringLiteral("beginCommunication(1|%1)").arg(cs),
                               QStringLiteral("beginLOGMessagesReceiving()"), QStringLiteral("receiveLOGMessage()"),
                               QStringLiteral("endLOGMessagesReceiving()"), QStringLiteral("endCommunication(1|%1)").arg(cs),
                               QStringLiteral("historyReceivingSupported()"),
                               // whether the driver tells log messages before the read: then none after it
                               QStringLiteral("LOGMessagesSupported()"), QStringLiteral("beginCommunication(1|%1)").arg(cs),
                               QStringLiteral("beginHistoryReceiving()"), QStringLiteral("receiveOfHistoryRecord()"),
                               QStringLiteral("receiveOfHistoryRecord()"), QStringLiteral("receiveOfHistoryRecord()"),
                               QStringLiteral("receiveOfHistoryRecord()"), QStringLiteral("receiveOfHistoryRecord()"),
                               QStringLiteral("endHistoryReceiving()"), QStringLiteral("endCommunication(1|%1)").arg(cs)}));
        // The terminal is told about all five, so the unknown card and the duplicate are not
        // offered again either.
        EXPECT_EQ(confirmed(), 5);
        QFile lines(historyFile);
        ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
        const QList<QByteArray> written = lines.readAll().split('\n');
        // Five lines ending in a line feed split into six pieces, the last one empty. The carriage
        // return stays at the end of each line and is therefore part of the expected text.
        ASSERT_EQ(written.size(), 6);
        // The file has the moved time, as the database does, but the terminal's own operation 1
        // instead of the mapped 01. The lines of T1B are in the file set for T1.
        EXPECT_EQ(written[1], QByteArray("T1,C0001,20240305,1,08:00:01\r"));
        EXPECT_EQ(written[3], QByteArray("T1B,X999,20240305,1,08:06:00\r"));
        if (throughBroker) {
            // This shows that the calls really went through the broker, since the rows and the
            // journal look the same on both roads.
            EXPECT_TRUE(broker->lines().contains(QStringLiteral("LOAD L1 TestDriver")));
        }

        // Mode 1: the reads before an upload find nothing new; the settings follow.
        clearJournal();
        // The same five records are offered again. They are already confirmed, so the reads before
        // the upload report 0, and the row counts at the end of the pass stay as they are.
        setParams(QStringLiteral("T1"), records + QStringLiteral("\r\nSupported=operations\r\nThreadedWriting=1"));
        ASSERT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmSettings), 0)
            << task->lastReporter()->GetLogText().toStdString();
        EXPECT_EQ(task->lastReporter()->GetFinalMessage(),
                  QStringLiteral("Generování nastavení do terminálu proběhlo úspěšně\r\n"
                                 "Celkový počet vyčtených záznamů před generováním: 0."));
        QStringList calls = journal();
        EXPECT_TRUE(calls.contains(QStringLiteral("beginCommunication(5|%1)").arg(cs)));
        const qsizetype upload = calls.indexOf(QStringLiteral("beginCommunication(2|%1)").arg(cs));
        // Without this check a missing upload would give -1, and the comparison below would
        // silently take the first three calls of the journal.
        ASSERT_GE(upload, 0);
        // The terminal's text goes first, then the clock, then the question about operations. The
        // time is printed with 17 significant digits, enough to tell any two doubles apart, so the
        // expected text matches only the exact value.
        EXPECT_EQ(calls.mid(upload + 1, 3),
                  (QStringList{QStringLiteral("sendTerminalSetting(Vítejte)"),
                               QStringLiteral("sendCurrentDateTime(%1)").arg(QString::number(at(10, 0), 'g', 17)),
                               QStringLiteral("operationsAreSupported()")}));
        EXPECT_TRUE(calls.contains(QStringLiteral("sendOperation(1|Příchod|0|0)")));
        EXPECT_TRUE(calls.contains(QStringLiteral("sendOperation(2|Odchod|0|1)")));
        EXPECT_EQ(calls.last(), QStringLiteral("endCommunication(2|%1)").arg(cs));
        EXPECT_EQ(count(QStringLiteral("StavTerminalu"),
                        QStringLiteral("NeuspesnychNastaveni = 0 and CasPoslednihoNastaveni = :t"), {wall(at(10, 0))}),
                  1);

        // Mode 2: the operations alone.
        clearJournal();
        ASSERT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmOperations), 0);
        calls = journal();
        // The calls before the upload are cut off and the rest is compared to its very end, so a
        // terminal text or a date sent in this mode would fail the test. The 2 given to
        // beginOfOperationsSending is the number of operations that follow.
        EXPECT_EQ(calls.mid(calls.indexOf(QStringLiteral("beginCommunication(2|%1)").arg(cs))),
                  (QStringList{QStringLiteral("beginCommunication(2|%1)").arg(cs), QStringLiteral("operationsAreSupported()"),
                               QStringLiteral("beginOfOperationsSending(2)"), QStringLiteral("sendOperation(1|Příchod|0|0)"),
                               QStringLiteral("sendOperation(2|Odchod|0|1)"), QStringLiteral("endOfOperationsSending()"),
                               QStringLiteral("endCommunication(2|%1)").arg(cs)}));

        // Mode 3: the date and time.
        clearJournal();
        ASSERT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmDateTime), 0);
        calls = journal();
        // Here too the comparison runs to the end of the journal: nothing but the clock may be
        // sent between the opening and the closing.
        EXPECT_EQ(calls.mid(calls.indexOf(QStringLiteral("beginCommunication(32|%1)").arg(cs))),
                  (QStringList{QStringLiteral("beginCommunication(32|%1)").arg(cs),
                               QStringLiteral("sendCurrentDateTime(%1)").arg(QString::number(at(10, 0), 'g', 17)),
                               QStringLiteral("endCommunication(32|%1)").arg(cs)}));
        // The log table was emptied at the start of the pass, so there is one TERMINAL row for
        // each of the four modes run since.
        EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GCategory = 'TERMINAL'")), 4);
        // Every record of the terminal is in the database once.
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 3);
        EXPECT_EQ(count(QStringLiteral("HistoriePruchodu")), 2);
    }
}

// A broker that does not answer the confirmation is waited for as long as the
// terminal's driver parameters say; the task fails with that reason (not with
// the end of the communication it left unusable), and the terminal keeps its
// records for the next read.
TEST_P(TerminalTask, ABrokerSilentAtTheConfirmationFailsTheReadWithItsReason)
{
    setParams(QStringLiteral("T1"),
              recordLines({{QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("1"), at(8, 0)}})
                  + QStringLiteral("\r\nRBTimeout=1"));
    useBroker(QStringLiteral("T1"), true);
    broker->setFault(kvorix::testkit::TTestBroker::Fault::Stall, QStringLiteral("endHistoryReceiving"));
    auto task = runner();
    EXPECT_NE(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0);
    const QString log = task->lastReporter()->GetLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("neodpověděl v časovém limitu 1000 ms"))) << log.toStdString();
    // Closing the communication after the timeout fails as well. That second error must not appear
    // in the log, where it would blur the first.
    EXPECT_FALSE(log.contains(QStringLiteral("bylo po chybě ukončeno"))) << log.toStdString();
    EXPECT_EQ(confirmed(), 0);
}

// A read ends when the driver can no longer go on, whatever an earlier record
// said, and asks a driver that never says "last" no more than its count and a
// margin: a broker whose line drops after a good record, and a driver failing
// every record from the third on while it says the read may go on. The good
// records are stored, the terminal is told nothing, the log stays short.
TEST_P(TerminalTask, AReadThatCannotGoOnEndsWithItsReasonAndAsksBoundedly)
{
    // One way for a read to break off. more holds parameter lines added after the records, reason
    // a text the log has to contain, and stored the number of good records expected in the
    // database.
    struct Case {
        const char *name;
        QString terminal;
        bool throughBroker;
        QString more;
        QString reason;
        int stored;
        int requests; // of records, as the driver saw them
    };
    // In the first case one record arrives and the line drops during the second reply: 1 stored, 2
    // requested. In the second, records 1 and 2 are good and each one from the third on fails, so
    // 2 are stored while the requests go on to the limit. That limit is taken from
    // mostRecordRequests(5), so the test follows it if the margin changes.
    const Case cases[] = {
        {"the broker's line drops", QStringLiteral("T2"), true, QString(),
         QStringLiteral("Chyba komunikace se zprostředkovatelem terminálů!"), 1, 2},
        {"the driver never says last", QStringLiteral("T3"), false,
         QStringLiteral("\r\nFailRecordsFrom=3\r\nContinueAfterError=1"),
         QStringLiteral("Terminál ohlásil záznamů: 5, ale ani po %1 vyžádaných záznamech neoznámil poslední.")
             .arg(mostRecordRequests(5)),
         2, mostRecordRequests(5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a terminal of its own, so its rows can be counted by terminal without
        // emptying the table in between.
        addTerminal(c.terminal, 1, QString());
        permitOperation(c.terminal, QStringLiteral("01"), 1, QStringLiteral("1"));
        QList<Record> records;
        // The five records are a minute apart, from 08:00 to 08:04, and alternate between the two
        // cards, so no two are equal and none is moved in time.
        for (int i = 0; i < 5; ++i)
            records.append({c.terminal, i % 2 ? QStringLiteral("C0002") : QStringLiteral("C0001"), QStringLiteral("1"),
                            at(8, i)});
        QFile::remove(confirmPath());
        clearJournal();
        setParams(c.terminal, recordLines(records) + c.more);
        useBroker(c.terminal, c.throughBroker);
        // The 1 lets one reply through before the fault strikes, which is why this case stores a
        // record at all.
        if (c.throughBroker)
            broker->setFault(kvorix::testkit::TTestBroker::Fault::DropMidReply, QStringLiteral("receiveOfHistoryRecord"),
                             1);
        auto task = runner();
        EXPECT_NE(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory, c.terminal), 0);
        const QString log = task->lastReporter()->GetLogText();
        EXPECT_TRUE(log.contains(c.reason)) << log.toStdString();
        // A reason repeated for each failed request would pass the check above, so the size of the
        // log is limited too.
        EXPECT_LT(log.size(), 20000) << "a failure a request would make the log grow";
        // Asked on after the line dropped, each request fails so (the read's
        // log messages, asked for once after it, may).
        EXPECT_LE(log.count(QStringLiteral("nelze jej dále použít")), 1) << log.toStdString();
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = :t"), {c.terminal}), c.stored);
        // Even the good records stay unconfirmed: a read that breaks off confirms nothing, and the
        // terminal keeps all five.
        EXPECT_EQ(confirmed(), 0);
        // The requests are counted where each road shows them. The one whose reply was cut off is
        // in the broker's lines and makes up the second of the expected 2.
        if (c.throughBroker)
            EXPECT_EQ(broker->lines().count(QStringLiteral("CALL receiveOfHistoryRecord")), c.requests);
        else
            EXPECT_EQ(journalNames().count(QStringLiteral("receiveOfHistoryRecord")), c.requests);
    }
}

// Each test runs once on each database, unlike the settings tests, which use SQLite alone.
INSTANTIATE_TEST_SUITE_P(Db, TerminalTask, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
