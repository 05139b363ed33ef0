// Whatever fails during a history read, every record of the terminal ends up
// in the database exactly once after the next successful read: a failed read
// never confirms the records to the terminal (no endHistoryReceiving), so the
// terminal delivers them again; a record that a terminal forgets as soon as
// the next is asked for is in the host's spool by then, and the next read
// stores the spool first; records already stored count as stored.

#include "TerminalDbTest.h"

#include "ProgramFolder.h"
#include "SpoolReplay.h"
#include "SpooledRecords.h"
#include "THistoryReception.h"
#include "TOperationIDMappingList.h"
#include "TTerminalSettingsList.h"
#include "THistorySpool.h"
#include "TTerminalLease.h"
#include "TOffLineTerminal.h"
#include "TTerminalTaskRunner.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <thread>
#include <QProcess>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

class LostRecords : public TerminalDbTest {
protected:
    void SetUp() override
    {
        TerminalDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addPerson(QStringLiteral("RC0"), QStringLiteral("0"), QStringLiteral("C0000"));
        addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C0001"));
        addTerminal(QStringLiteral("T1"), 1, QString());
        permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("01"));
    }
    // n records of the two cards in turn, one second apart from 8:00, queued
    // or written directly.
    void serve(int n, const QString &more = QString(), bool threaded = true, bool confirming = true)
    {
        records = n;
        setParams(QStringLiteral("T1"),
                  QStringLiteral("Generate=%1|2|%2\r\nThreadedWriting=%3\r\n")
                          .arg(n)
                          .arg(QString::number(at(8, 0), 'g', 17))
                          .arg(threaded ? 1 : 0)
                      + more,
                  confirming);
    }
    // One read (mode 0); the hook, when given, goes to the history writer.
    int read(TThreadedHistoryWriter::TBatchHook hook = {})
    {
        clearJournal();
        auto task = runner();
        task->setTerminalPrepared([&hook](TOffLineTerminal &terminal) { terminal.setHistoryBatchHook(hook); });
        const int result = task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
        log = task->lastReporter()->GetLogText();
        summary = task->lastReporter()->GetFinalMessage();
        return result;
    }
    // The read failed and the terminal was told nothing: it keeps its records.
    void expectKeptByTheTerminal(int failedReads)
    {
        EXPECT_FALSE(journalNames().contains(QStringLiteral("endHistoryReceiving")));
        EXPECT_TRUE(journalNames().contains(QStringLiteral("endCommunication")));
        EXPECT_EQ(confirmed(), 0);
        EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNacteni = :n"), {failedReads}), 1);
    }
    // Every record once, at the stamp the terminal gave it, and confirmed.
    void expectEachRecordOnce()
    {
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), records);
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace >= :a and DatumCasOperace <= :b"),
                        {wall(at(8, 0)), wall(at(8, 0) + (records - 1) / 86400.0)}),
                  records);
        EXPECT_EQ(confirmed(), records);
        EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNacteni = 0")), 1);
        EXPECT_FALSE(QFile::exists(spoolPath()));
    }
    QString spoolPath() const { return THistorySpool::pathFor(QStringLiteral("T1"), connectionString); }
    // Records the spool holds for the next read.
    int spooled() const
    {
        QFile file(spoolPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        // The lines after the first, but those that note something of the records.
        int records = -1;
        for (const QByteArray &line : file.readAll().split('\n'))
            records += !line.isEmpty() && !line.startsWith('~');
        return records;
    }
    int stored() { return count(QStringLiteral("PuvodniDochazka")); }

    int records = 0;
    QString log;
    QString summary; // the final message of the last read
    // Enough records for a second batch of the queued writer, however many
    // of them the first took (a writer that has fallen behind takes up to
    // queuedCatchUpSize at once).
    static constexpr int manyRecords =
        TThreadedHistoryWriter::queuedCatchUpSize + TThreadedHistoryWriter::queuedBatchSize;
};

TEST_P(LostRecords, TheDatabaseRefusesARecord)
{
    serve(8);
    if (firebird()) {
        conn->executeDirect(QStringLiteral("create exception E_ODMITNUTO 'Záznam odmítnut'"));
        conn->executeDirect(QStringLiteral("create trigger T_ODMITNI for PuvodniDochazka before insert as begin "
                                           "if (new.Karta = 'C0001' and new.DatumCasOperace = '2024-03-05 08:00:03') "
                                           "then exception E_ODMITNUTO; end"));
    } else {
        conn->executeDirect(QStringLiteral("create trigger T_ODMITNI before insert on PuvodniDochazka "
                                           "when new.Karta = 'C0001' and new.DatumCasOperace = '2024-03-05 08:00:03.000' "
                                           "begin select raise(abort, 'Záznam odmítnut'); end"));
    }
    EXPECT_EQ(read(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Záznam odmítnut"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Chyby při vkládání záznamů historie do databáze:"))) << log.toStdString();
    EXPECT_EQ(stored(), 7);
    expectKeptByTheTerminal(1);

    conn->executeDirect(QStringLiteral("drop trigger T_ODMITNI"));
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

// A child process imports the history and is killed while a transaction of
// its writer is open; the next read stores every record once.
TEST_P(LostRecords, TheProcessIsKilledDuringAnImport)
{
    serve(manyRecords);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KVORIX_IMPORT_CONNECTION"), connectionString);
    child.setProcessEnvironment(environment);
    child.setProgram(QStringLiteral(TEST_IMPORT_CHILD));
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    // Its first batch is tens of thousands of records: on a busy machine the
    // server takes a while over them, and the child says nothing meanwhile.
    QByteArray said;
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!said.contains("WRITING") && child.state() == QProcess::Running && !deadline.hasExpired()) {
        child.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        said += child.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("WRITING")) << said.toStdString() << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    const int before = stored();
    EXPECT_GT(before, 0);
    EXPECT_LT(before, manyRecords);
    EXPECT_EQ(confirmed(), 0);

    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

// A terminal that forgets each record as soon as the next is asked for (as
// Orvel terminals do) gives its records up during the read; when the
// database fails, they are in the host's spool, and the next read stores them
// before it asks the terminal for anything.
TEST_P(LostRecords, RecordsTheTerminalForgetsDuringAFailedReadComeFromTheSpool)
{
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "queued" : "direct");
        exec(QStringLiteral("delete from PuvodniDochazka"));
        exec(QStringLiteral("delete from StavTerminalu"));
        QFile::remove(confirmPath());
        serve(12, QStringLiteral("ForgetOnNext=1"), threaded);
        EXPECT_EQ(read([](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); }), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("database is locked"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("uloží se při příštím načtení"))) << log.toStdString();
        EXPECT_EQ(stored(), 0);
        // The terminal forgot all but the last; the host holds them all.
        EXPECT_EQ(confirmed(), 11);
        EXPECT_EQ(spooled(), 12);
        EXPECT_FALSE(journalNames().contains(QStringLiteral("endHistoryReceiving")));

        EXPECT_EQ(read(), 0) << log.toStdString();
        expectEachRecordOnce();
        const QStringList calls = journalNames();
        EXPECT_EQ(calls.count(QStringLiteral("receiveOfHistoryRecord")), 1) << "only the record not yet forgotten";
        // The spool's and the terminal's alike count as read.
        EXPECT_TRUE(summary.endsWith(QStringLiteral("Načteno celkem 12 záznamů."))) << summary.toStdString();
    }
}

// A terminal that forgets each record as the next is asked for: a read fails
// with its records in one account's spool (the last still in the terminal),
// the next read is another account's (its own spool), then the first account
// reads again. The last record, delivered again to the other account, is
// stored by it; the rest come from the spool; each record once.
TEST_P(LostRecords, RecordsWaitingInOneAccountsSpoolAreStoredOnceWhenAnotherReadsMeanwhile)
{
    QTemporaryDir other;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    const auto as = [&](bool otherAccount) {
        qputenv("XDG_STATE_HOME", otherAccount ? (other.path() + QStringLiteral("/state")).toUtf8() : own);
    };
    serve(12, QStringLiteral("ForgetOnNext=1"));
    EXPECT_EQ(read([](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); }), 1);
    EXPECT_EQ(confirmed(), 11);
    EXPECT_EQ(spooled(), 12);

    as(true);
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(stored(), 1) << "the record the terminal still held";
    as(false);
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
    EXPECT_EQ(count(QStringLiteral("NepotvrzenaCteni")), 0);
    EXPECT_EQ(count(QStringLiteral("ZaznamyNepotvrzenychCteni")), 0);
}

// Every punch a double tap (two records equal in card, second and operation)
// at the edge of a read: a read whose commit the database refuses keeps them
// in one account's spool, another account reads the terminal, then the first
// account stores its spool. The next read got again what the terminal keeps
// of an unconfirmed read: the whole transfer, or (a terminal that lets a
// record go as the next is asked for) only the last record taken. The spool
// leaves exactly that to it; both taps of every pair are stored, once.
TEST_P(LostRecords, DoubleTapsAtTheEdgeOfARefusedReadAreEachStoredOnce)
{
    const QString punches =
        recordLines({{QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                     {QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                     {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("01"), at(8, 0, 1)},
                     {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("01"), at(8, 0, 1)}});
    QTemporaryDir other;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    const auto as = [&](bool otherAccount) {
        qputenv("XDG_STATE_HOME", otherAccount ? (other.path() + QStringLiteral("/state")).toUtf8() : own);
    };
    const auto stamps = [this](const QString &card) {
        QStringList found;
        for (int second = 0; second < 4; ++second)
            found << QString::number(count(QStringLiteral("PuvodniDochazka"),
                                           QStringLiteral("Karta = :k and DatumCasOperace = :t"),
                                           {card, wall(at(8, 0, second))}));
        return found.join(u' ');
    };
    for (const bool lettingGo : {false, true}) {
        SCOPED_TRACE(lettingGo ? "the terminal lets a record go as the next is asked for" : "the whole transfer again");
        exec(QStringLiteral("delete from PuvodniDochazka"));
        exec(QStringLiteral("delete from StavTerminalu"));
        QFile::remove(confirmPath());
        QDir(other.path()).removeRecursively();
        setParams(QStringLiteral("T1"), punches + (lettingGo ? QStringLiteral("\r\nForgetOnNext=1") : QString()));
        as(false);
        EXPECT_EQ(read([](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); }), 1);
        EXPECT_EQ(stored(), 0);
        EXPECT_EQ(spooled(), 4);
        EXPECT_EQ(confirmed(), lettingGo ? 3 : 0);

        as(true);
        EXPECT_EQ(read(), 0) << log.toStdString();
        EXPECT_EQ(stored(), lettingGo ? 1 : 4) << "what the terminal still held";
        as(false);
        EXPECT_EQ(read(), 0) << log.toStdString();
        EXPECT_EQ(stamps(QStringLiteral("C0000")), QStringLiteral("1 1 0 0"));
        EXPECT_EQ(stamps(QStringLiteral("C0001")), QStringLiteral("0 1 1 0"));
        EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
        EXPECT_EQ(count(QStringLiteral("NepotvrzenaCteni")), 0);
        EXPECT_FALSE(QFile::exists(spoolPath()));
    }
    as(false);
}

// A terminal that lets a record go as the next is asked for, or as the read
// ends: the read asked it to end (the confirmation failed on the way), so the
// terminal may have let the last record go, and what it offers first next
// may be another punch just like it. Someone passed since, and its count
// cannot tell: the punch is in the attendance once and the copy kept aside,
// never dropped, never stored twice. What the terminal delivers again is what
// its driver declares, whatever the driver's file is named.
TEST_P(LostRecords, ARecordThatMayHaveLeftTheTerminalIsStoredOnceAndItsCopyKeptAside)
{
    const QString punches =
        recordLines({{QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                     {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("01"), at(8, 0, 1)}});
    // The test driver under a name of its own, in a program folder of its own.
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("drivers")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_PROGRAM_DIR) + QStringLiteral("/drivers/TestDriver.so"),
                            program.filePath(QStringLiteral("drivers/Dochazka.so"))));
    const auto restore = qScopeGuard([] { setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR)); });
    for (const QString &driver : {QStringLiteral("TestDriver"), QStringLiteral("Dochazka")}) {
        SCOPED_TRACE(driver.toStdString());
        setProgramFolder(driver == QLatin1String("TestDriver") ? QStringLiteral(TEST_PROGRAM_DIR) : program.path());
        exec(QStringLiteral("update Terminal set Driver = :d"), {driver});
        exec(QStringLiteral("delete from PuvodniDochazka"));
        exec(QStringLiteral("delete from SYS_LOG"));
        exec(QStringLiteral("delete from OdlozeneZaznamy"));
        QFile::remove(confirmPath());
        setParams(QStringLiteral("T1"), punches + QStringLiteral("\r\nForgetOnNext=1\r\nFail=endHistoryReceiving"));
        EXPECT_EQ(read(), 1);
        EXPECT_EQ(stored(), 2);
        EXPECT_EQ(confirmed(), 1) << "the terminal still offers the last record";

        const QString passedSince =
            recordLines({{QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                         {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("01"), at(8, 0, 1)},
                         {QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 5)}});
        setParams(QStringLiteral("T1"), passedSince + QStringLiteral("\r\nForgetOnNext=1"));
        EXPECT_EQ(read(), 0) << log.toStdString();
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Karta = 'C0001'")), 1);
        EXPECT_EQ(stored(), 3);
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy"), QStringLiteral("Karta = 'C0001'")), 1);
        EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Záznam z terminálu T1 je odložen: shoduje se s posledním záznamem "
                                                "nepotvrzeného čtení, v docházce je jednou.")))
            << log.toStdString();
    }
}

// The same with nobody passing since: the terminal's count says it kept the
// record, or let it go before a double tap just like it (which only the time
// the read took can rule out). It is in the attendance once, told as no
// possible repeat; a copy in doubt waits aside.
TEST_P(LostRecords, ARecordAskedPastThatTheTerminalsCountSaysItKeptIsStoredOnce)
{
    const QString punches =
        recordLines({{QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                     {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("01"), at(8, 0, 1)}});
    setParams(QStringLiteral("T1"), punches + QStringLiteral("\r\nForgetOnNext=1\r\nFail=endHistoryReceiving"));
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(confirmed(), 1) << "the terminal still offers the last record";
    setParams(QStringLiteral("T1"), punches + QStringLiteral("\r\nForgetOnNext=1"));
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(confirmed(), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
    EXPECT_LE(count(QStringLiteral("OdlozeneZaznamy"), QStringLiteral("Karta = 'C0001'")), 1);
}

// Reads of one account stopped right after the terminal delivered its last
// record again (a service restarted within a second of each read): such a
// read took only that record and kept it, and the account's spool knows the
// read as its own, so the next read finds the record still held and not one
// the terminal may have let go. Read next by the same account, or by another
// (the rows say what stays): each punch once, nothing told as a repeat.
TEST_P(LostRecords, ReadsThatTookOnlyTheRecordDeliveredAgainLeaveItHeld)
{
    QTemporaryDir other;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    const auto as = [&](bool otherAccount) {
        qputenv("XDG_STATE_HOME", otherAccount ? (other.path() + QStringLiteral("/state")).toUtf8() : own);
    };
    const QString released = QDir(QFileInfo(confirmPath()).path()).filePath(QStringLiteral("released"));
    // A read stopped once the driver was asked for the third record of four,
    // which it gives as the stop comes: no record is asked for after it.
    const auto readStopped = [&](int requests) {
        QFile::remove(released);
        clearJournal();
        auto task = runner();
        std::thread stop([&] {
            const QDeadlineTimer asked(30000);
            while (journalNames().count(QStringLiteral("receiveOfHistoryRecord")) < requests && !asked.hasExpired())
                QThread::msleep(5);
            task->requestStop();
            QFile(released).open(QIODevice::WriteOnly);
        });
        task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
        stop.join();
        log = task->lastReporter()->GetLogText();
    };
    for (const bool otherAccountNext : {false, true}) {
        SCOPED_TRACE(otherAccountNext ? "then another account" : "then the same account");
        exec(QStringLiteral("delete from PuvodniDochazka"));
        exec(QStringLiteral("delete from SYS_LOG"));
        QFile::remove(confirmPath());
        QDir(other.path()).removeRecursively();
        as(false);
        serve(4, QStringLiteral("ForgetOnNext=1\r\nRecordWaitsForFile=3|%1|30").arg(released));
        readStopped(3);
        EXPECT_EQ(stored(), 3);
        EXPECT_EQ(confirmed(), 2) << "the terminal holds the third and the fourth";
        // Twice in a row: the third comes again first, and the read ends there.
        for (int again = 0; again < 2; ++again) {
            readStopped(1);
            EXPECT_EQ(journalNames().count(QStringLiteral("receiveOfHistoryRecord")), 1);
            EXPECT_EQ(stored(), 3) << log.toStdString();
        }
        as(otherAccountNext);
        QFile(released).open(QIODevice::WriteOnly);
        EXPECT_EQ(read(), 0) << log.toStdString();
        as(false);
        EXPECT_EQ(read(), 0) << log.toStdString();
        expectEachRecordOnce();
        EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription like 'Možné opakování%'")), 0);
        EXPECT_EQ(count(QStringLiteral("NepotvrzenaCteni")), 0);
    }
    as(false);
}

// While a read fills its spool, another computer's panel follows it within a
// hundred records, also while the writer gathers a batch of thousands before
// it commits: a read held at its 420th record, as a killed one would stay,
// shows what waits in its spool. Queued or written directly.
TEST_P(LostRecords, ThePanelFollowsTheSpoolWhileItFills)
{
    const QString released = QDir(QFileInfo(confirmPath()).path()).filePath(QStringLiteral("released"));
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "queued" : "written directly");
        exec(QStringLiteral("delete from PuvodniDochazka"));
        QFile::remove(confirmPath());
        QFile::remove(released);
        serve(450, QStringLiteral("RecordWaitsForFile=420|%1|60").arg(released), threaded);
        int shown = -1, waiting = -1;
        clearJournal();
        std::thread panel([&] {
            const QDeadlineTimer held(60000);
            while (journalNames().count(QStringLiteral("receiveOfHistoryRecord")) < 420 && !held.hasExpired())
                QThread::msleep(10);
            // What the database shows settles within a few seconds.
            for (const QDeadlineTimer settling(8000); !settling.hasExpired(); QThread::msleep(100)) {
                const std::vector<TSpooledWaiting> rows = loadSpooledWaiting(*conn);
                shown = rows.empty() ? 0 : rows.front().count;
                // Each record spooled before the next was asked for.
                waiting = 419 - stored();
                if (std::abs(shown - waiting) <= 100)
                    break;
            }
            conn->releaseThreadConnection();
            QFile(released).open(QIODevice::WriteOnly);
        });
        EXPECT_EQ(read(), 0) << log.toStdString();
        panel.join();
        if (!threaded)
            EXPECT_EQ(waiting, 419);
        EXPECT_LE(std::abs(shown - waiting), 100) << "shown " << shown << ", waiting " << waiting;
        expectEachRecordOnce();
        EXPECT_EQ(count(QStringLiteral("CekajiciZaznamy")), 0);
    }
}

// A batch written directly is written in one transaction while the driver's
// loop takes the next records in a thread of its own: nothing of the read
// changes a row the batch changes meanwhile (the count of waiting records),
// so the batch is neither refused and written again nor kept waiting for
// its own read, and the loop is never kept waiting for the batch. The
// terminal holds its 2001st record until the first batch's transaction is
// open; the batch then commits only once the loop has taken 150 more.
TEST_P(LostRecords, ABatchIsWrittenOnceWhileTheDriverGoesOnDelivering)
{
    const QString go = QDir(QFileInfo(confirmPath()).path()).filePath(QStringLiteral("go"));
    constexpr int batch = TThreadedHistoryWriter::batchSize;
    serve(batch + 1000, QStringLiteral("RecordWaitsForFile=%1|%2|60").arg(batch + 1).arg(go), false);
    const auto received = [this] { return int(journalNames().count(QStringLiteral("receiveOfHistoryRecord"))); };
    int attempts = 0;
    bool loopHeld = false;
    EXPECT_EQ(read([&](TConnection &, int) {
                  ++attempts;
                  const int wanted = std::min(received() + 150, records);
                  QFile(go).open(QIODevice::WriteOnly);
                  const QDeadlineTimer deadline(5000);
                  while (received() < wanted && !deadline.hasExpired())
                      QThread::msleep(10);
                  loopHeld = loopHeld || received() < wanted;
              }),
              0)
        << log.toStdString();
    EXPECT_EQ(attempts, 2) << "a batch written again";
    EXPECT_FALSE(loopHeld) << "the driver's loop waited for the batch";
    expectEachRecordOnce();
    EXPECT_EQ(count(QStringLiteral("CekajiciZaznamy")), 0);
}

// A holder stopped past its lease while the driver waited for a record:
// another copy took the terminal meanwhile. The record the driver gives
// once the holder goes on is not taken (the terminal keeps it for the one
// that holds it now), so the holder's spool cannot store it beside the next
// read, which gets it from the terminal: each record once.
TEST_P(LostRecords, ARecordTheDriverGivesAfterTheLeaseWasLostStaysInTheTerminal)
{
    constexpr int lease = 4;
    qputenv("KVORIX_TEST_LEASE_SECONDS", QByteArray::number(lease));
    const auto restore = qScopeGuard([] { qunsetenv("KVORIX_TEST_LEASE_SECONDS"); });
    const QString released = QDir(QFileInfo(confirmPath()).path()).filePath(QStringLiteral("released"));
    serve(3, QStringLiteral("RecordWaitsForFile=3|%1|120").arg(released), false);
    // While the driver holds the third record back, another copy takes the
    // terminal; the driver answers once the holder's lease has run out.
    std::thread takeOver([&] {
        const QDeadlineTimer asked(60000);
        while (journalNames().count(QStringLiteral("receiveOfHistoryRecord")) < 3 && !asked.hasExpired())
            QThread::msleep(10);
        TConnection &connection = *conn;
        // The holder's renewal may hold the row a moment: tried again.
        for (const QDeadlineTimer taking(60000); !taking.hasExpired();) {
            try {
                connection.beginTransaction();
                const QDateTime now = TTerminalLease::databaseNow(connection);
                connection.execute(QStringLiteral("delete from PraceSTerminalem"));
                connection.execute(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) "
                                                  "values ('T1', 'KANCELAR:12', 'Kvorix, uživatel NOVAK', :o, :d)"),
                                   {now, now.addSecs(lease)});
                connection.commit();
                break;
            } catch (const TGException &) {
                try {
                    connection.rollback();
                } catch (const TGException &) {
                }
                QThread::msleep(50);
            }
        }
        connection.releaseThreadConnection();
        // No renewal moves a row that is gone: the holder trusts its lease a period at most.
        const QDeadlineTimer runOut((lease + 1) * 1000);
        while (!runOut.hasExpired())
            QThread::msleep(50);
        QFile(released).open(QIODevice::WriteOnly);
    });
    EXPECT_EQ(read(), 1);
    takeOver.join();
    EXPECT_TRUE(log.contains(QStringLiteral("převzal jiný program"))) << log.toStdString();
    EXPECT_EQ(spooled(), 2) << "the record given after the lease was lost is not taken";
    EXPECT_EQ(confirmed(), 0);

    // The other copy's read: the terminal delivers the three again.
    exec(QStringLiteral("delete from PraceSTerminalem"));
    QTemporaryDir other;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", (other.path() + QStringLiteral("/state")).toUtf8());
    EXPECT_EQ(read(), 0) << log.toStdString();
    qputenv("XDG_STATE_HOME", own);
    EXPECT_EQ(stored(), 3);
    // The holder stores what its spool holds: none of it twice.
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

// The failures that do not depend on the database's kind run on SQLite.
class LostRecordsOnSQLite : public LostRecords {
};

TEST_P(LostRecordsOnSQLite, TheWritersConnectionFails)
{
    serve(20);
    EXPECT_EQ(read([](TConnection &, int) { throw EDatabaseError(QStringLiteral("Spojení s databází bylo přerušeno.")); }),
              1);
    EXPECT_TRUE(log.contains(QStringLiteral("Spojení s databází bylo přerušeno."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Nezapsaných záznamů historie: 20."))) << log.toStdString();
    EXPECT_EQ(stored(), 0);
    expectKeptByTheTerminal(1);

    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

TEST_P(LostRecordsOnSQLite, TheWriterThreadDiesWithABacklog)
{
    serve(manyRecords);
    int firstBatch = 0;
    EXPECT_EQ(read([&](TConnection &, int batch) {
                  if (batch == 2)
                      throw std::runtime_error("writer thread gone");
              }),
              1);
    firstBatch = stored();
    EXPECT_GT(firstBatch, 0);
    EXPECT_LT(firstBatch, manyRecords);
    EXPECT_TRUE(log.contains(QStringLiteral("writer thread gone"))) << log.toStdString();
    expectKeptByTheTerminal(1);

    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

TEST_P(LostRecordsOnSQLite, TheDriverFailsARecord)
{
    for (const bool canContinue : {true, false}) {
        SCOPED_TRACE(canContinue ? "the read goes on" : "the read stops");
        exec(QStringLiteral("delete from PuvodniDochazka"));
        exec(QStringLiteral("delete from StavTerminalu"));
        QFile::remove(confirmPath());
        serve(8, QStringLiteral("FailRecord=5\r\nContinueAfterError=%1").arg(canContinue ? 1 : 0));
        EXPECT_EQ(read(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("Simulovaná chyba záznamu 5!"))) << log.toStdString();
        EXPECT_EQ(stored(), canContinue ? 7 : 4);
        expectKeptByTheTerminal(1);

        serve(8);
        EXPECT_EQ(read(), 0) << log.toStdString();
        expectEachRecordOnce();
    }
}

// A terminal whose reads are never confirmed delivers every record again at
// every read: the spool lists them as stored, and none is stored twice.
TEST_P(LostRecordsOnSQLite, TheSameRecordsDeliveredAgain)
{
    for (const bool threaded : {true, false, true}) {
        SCOPED_TRACE(threaded ? "queued" : "direct");
        serve(8, QStringLiteral("Fail=endHistoryReceiving"), threaded);
        EXPECT_EQ(read(), 1);
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 8);
        EXPECT_EQ(confirmed(), 0);
    }
    serve(8);
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

// The program dies after a transaction committed and before the spool noted
// it: the spool still has the note, written before the commit, that these
// records may be stored at these stamps (some moved past a stamp another
// punch held), so the next read finds their rows and stores none twice.
TEST_P(LostRecords, ACommitTheSpoolDidNotNoteIsNotStoredTwice)
{
    exec(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, "
                        "Terminal, Karta, VlozenoManualne) values ('RC0', '0', :dn, :t, '01', 'T1', 'C0000', 0)"),
         {wall(EncodeDate(2024, 1, 1)), wall(at(8, 0))});
    const QString punches = recordLines({{QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                                         {QStringLiteral("T1"), QStringLiteral("C0000"), QStringLiteral("01"), at(8, 0)},
                                         {QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("01"), at(8, 0)}});
    setParams(QStringLiteral("T1"), punches + QStringLiteral("\r\nFail=endHistoryReceiving"));
    EXPECT_EQ(read(), 1);
    const auto rows = [this] {
        QStringList found;
        for (int second = 0; second < 4; ++second)
            found << QString::number(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace = :t"),
                                           {wall(at(8, 0, second))}));
        return found.join(u' ');
    };
    EXPECT_EQ(rows(), QStringLiteral("2 1 1 0"));
    // The note of the commit is lost; the note before it stays.
    QFile file(spoolPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_EQ(lines.removeIf([](const QByteArray &line) { return line.startsWith("~s"); }), 1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();

    setParams(QStringLiteral("T1"), punches);
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(rows(), QStringLiteral("2 1 1 0"));
    EXPECT_FALSE(QFile::exists(spoolPath()));
}

// The history text file has a line for every record the terminal delivered,
// once: reads that were not confirmed to the terminal, whose records the
// terminal delivers again (or the spool keeps), add no second line.
TEST_P(LostRecordsOnSQLite, TheHistoryTextFileGetsEachRecordOnce)
{
    const QString text = files.filePath(QStringLiteral("historie.txt"));
    exec(QStringLiteral("update Terminal set ZapisovatDoLOGSouboru = 1, LOGSoubor = :f where Kod = 'T1'"), {text});
    QByteArray expected;
    for (int i = 0; i < 8; ++i)
        expected += QStringLiteral("T1,C%1,20240305,01,08:00:0%2\r\n").arg(i % 2, 4, 10, QLatin1Char('0')).arg(i).toLatin1();
    const auto locked = [](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); };
    for (const bool forgetting : {false, true}) {
        for (const bool threaded : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(forgetting ? "forgetting" : "keeping", threaded ? "queued" : "direct")
                             .toStdString());
            exec(QStringLiteral("delete from PuvodniDochazka"));
            exec(QStringLiteral("delete from StavTerminalu"));
            QFile::remove(confirmPath());
            QFile::remove(text);
            const QString forgets = forgetting ? QStringLiteral("ForgetOnNext=1\r\n") : QString();
            serve(8, forgets, threaded);
            EXPECT_EQ(read(locked), 1);
            // Stored from the spool and delivered again, but not confirmed.
            serve(8, forgets + QStringLiteral("Fail=endHistoryReceiving"), threaded);
            EXPECT_EQ(read(), 1);
            serve(8, forgets, threaded);
            EXPECT_EQ(read(), 0) << log.toStdString();
            QByteArray lines = expected;
            if (forgetting) {
                // The read that failed to end had asked the terminal to let
                // its last record go: what it offers again may be another
                // punch just like it, stored and told rather than dropped.
                EXPECT_TRUE(log.contains(QStringLiteral("Možné opakování záznamu: terminál T1, karta C0001, 5.3.2024 8:00:07")))
                    << log.toStdString();
                EXPECT_EQ(stored(), records + 1);
                EXPECT_EQ(confirmed(), records);
                lines += "T1,C0001,20240305,01,08:00:07\r\n";
            } else {
                expectEachRecordOnce();
            }
            QFile file(text);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromLatin1(file.readAll()), QString::fromLatin1(lines));
            // The confirmed read ends the list; a record that comes later has its line.
            EXPECT_FALSE(QFile::exists(spoolPath() + QStringLiteral(".lines")));
            serve(9);
            EXPECT_EQ(read(), 0) << log.toStdString();
            file.seek(0);
            EXPECT_EQ(QString::fromLatin1(file.readAll()),
                      QString::fromLatin1(lines + "T1,C0000,20240305,01,08:00:08\r\n"));
        }
    }
}

// The spool is stored before the terminal is asked for anything: while the
// database stays locked, the terminal is not even asked, and nothing is lost.
TEST_P(LostRecordsOnSQLite, WhileTheDatabaseStaysLockedTheTerminalIsNotRead)
{
    serve(10, QStringLiteral("ForgetOnNext=1"), false);
    const QString busy = connectionString + QStringLiteral(";BusyTimeout=200");
    auto lockedRead = [&] {
        auto locker = newConnection();
        TConnection reading(busy);
        reading.open();
        TTerminalTaskRunner runner(reading, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
        runner.setShowUI(false);
        runner.setClock([] { return at(10, 0); });
        // Locked only once the presence rows are seeded.
        runner.setTerminalPrepared([&](TOffLineTerminal &) {
            locker->beginTransaction();
            locker->execute(QStringLiteral("update OperaceDochazky set Popis = Popis"));
        });
        clearJournal();
        const int result = runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
        log = runner.lastReporter()->GetLogText();
        locker->rollback();
        return result;
    };
    // Locked from the start: the read does not begin, the terminal keeps its records.
    EXPECT_EQ(lockedRead(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Databázi právě mění jiný počítač nebo program."))) << log.toStdString();
    EXPECT_EQ(confirmed(), 0);
    EXPECT_EQ(spooled(), 0);

    // Locked as the records are stored: the terminal forgot them, the spool has them.
    EXPECT_EQ(read([](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); }), 1);
    EXPECT_EQ(confirmed(), 9);
    EXPECT_EQ(spooled(), 10);
    // Still locked: what the spool holds is not stored, and the terminal is not read.
    EXPECT_EQ(lockedRead(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Záznamy historie z předchozího načtení nelze uložit do databáze")))
        << log.toStdString();
    EXPECT_FALSE(journalNames().contains(QStringLiteral("beginCommunication")));
    EXPECT_EQ(confirmed(), 9);
    EXPECT_EQ(spooled(), 10);

    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

// A terminal that lets records go: a read whose commits the database
// refused (another program held it past the busy time-out) ends with its
// records in the spool and, the database still refusing, nothing said of
// what stays in the terminal. The reader's next round stores the spool and
// says it then, so another account's read finds the last record still held,
// not one that may have left: stored once, nothing told.
TEST_P(LostRecordsOnSQLite, WhatStaysOfARefusedReadIsToldByWhateverStoresItsSpool)
{
    serve(6, QStringLiteral("ForgetOnNext=1"));
    // The database refuses what the read's end would say of it, too.
    exec(QStringLiteral("create trigger Refused before update of PosledniZustava on NepotvrzenaCteni "
                        "begin select raise(abort, 'zápis odmítnut'); end"));
    EXPECT_EQ(read([](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); }), 1);
    exec(QStringLiteral("drop trigger Refused"));
    EXPECT_EQ(confirmed(), 5) << "the terminal holds the last";
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(count(QStringLiteral("NepotvrzenaCteni"), QStringLiteral("PosledniZustava is null")), 1);
    EXPECT_TRUE(THistoryReception::spoolHasWork(QStringLiteral("T1"), connectionString));

    const TTerminalSettingsList terminals(*conn);
    const TOperationIDMappingList operations(*conn);
    const TSpoolReplay round = replaySpool(*conn, terminals, operations, QStringLiteral("T1"), QStringLiteral("reader"));
    EXPECT_TRUE(round.errors.isEmpty()) << round.errors.join(u'\n').toStdString();
    EXPECT_EQ(round.stored, 6);
    EXPECT_EQ(count(QStringLiteral("NepotvrzenaCteni"), QStringLiteral("PosledniZustava = 5")), 1);
    EXPECT_FALSE(THistoryReception::spoolHasWork(QStringLiteral("T1"), connectionString));

    QTemporaryDir other;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", (other.path() + QStringLiteral("/state")).toUtf8());
    EXPECT_EQ(read(), 0) << log.toStdString();
    qputenv("XDG_STATE_HOME", own);
    EXPECT_EQ(stored(), 6);
    EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEachRecordOnce();
}

INSTANTIATE_TEST_SUITE_P(Db, LostRecords, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, LostRecordsOnSQLite, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
