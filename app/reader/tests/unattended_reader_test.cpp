// The reader's rounds on the real task runner, data and test driver, on
// SQLite and Firebird: what falls due by each terminal's schedule, the clock
// set with the first read of a day, the outcome kept for the main window and
// told to the journal, the event log spared the reads that found nothing, a
// terminal held by another copy left for later, and a stop that ends a read
// between two records with nothing lost and nothing stored twice.

#include "TerminalDbTest.h"

#include "ReaderJournal.h"
#include "THistorySpool.h"
#include "TOffLineTerminal.h"
#include "TTerminalLease.h"
#include "TTerminalTaskRunner.h"
#include "UnattendedReader.h"
#include "UnattendedReads.h"

#include "UserAndComputerName.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <ctime>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class UnattendedReader : public TerminalDbTest {
protected:
    void SetUp() override
    {
        TerminalDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addPerson(QStringLiteral("RC0"), QStringLiteral("0"), QStringLiteral("C0000"));
        addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C0001"));
        clock = firm(at(10, 0));
    }
    // A moment of the firm's clock as the program's firm clock gives it
    // (FirmClock.h), read back from the database the same way: this
    // computer's time of day, whatever its zone.
    static QDateTime firm(TDateTime value)
    {
        const QDateTime moment = wall(value);
        return QDateTime(moment.date(), moment.time());
    }
    // A terminal of the test driver serving n records of the two cards, one
    // second apart from 8:00, with its schedule.
    void terminal(const QString &code, const QString &interval, int records = 0, const QString &more = QString())
    {
        addTerminal(code, 1, QString());
        // Each terminal remembers what was confirmed to it on its own.
        setParams(code,
                  QStringLiteral("Generate=%1|2|%2\r\nConfirmFile=%3\r\n")
                          .arg(records)
                          .arg(QString::number(at(8, 0), 'g', 17), confirmPath(code))
                      + more,
                  false);
        exec(QStringLiteral("update Terminal set IntervalCteni = :i where Kod = :k"), {interval, code});
        permitOperation(code, QStringLiteral("01"), 1, QStringLiteral("01"));
    }
    std::unique_ptr<TUnattendedReader> reader(std::function<void(TTerminalTaskRunner &)> prepared = {})
    {
        auto r = std::make_unique<TUnattendedReader>(*conn, QStringLiteral("KVORIX"), QStringLiteral("CTECKA"), log, 300s);
        r->setClock([this] { return clock; });
        r->setRunnerPrepared([this, prepared](TTerminalTaskRunner &runner) {
            runner.setClock([this] { return qDateTimeToDateTime(clock); });
            if (conn->isFirebird())
                runner.setServerClock([this] { return std::optional<TDateTime>(qDateTimeToDateTime(clock)); });
            if (prepared)
                prepared(runner);
        });
        return r;
    }
    // A reader of T1, which holds stopRecords records, asked to stop while
    // the read's first batch is written. The terminal holds the record after
    // that batch back until the stop has come (however long the commit takes
    // a busy server), so the read takes stopTaken. refuseLater: the database
    // refuses every batch after the first.
    static constexpr int stopRecords = 3 * TThreadedHistoryWriter::batchSize;
    static constexpr int stopTaken = TThreadedHistoryWriter::batchSize + 1;
    TUnattendedReader &stoppedInTheFirstBatch(bool refuseLater = false)
    {
        const QString stopCame = files.filePath(QStringLiteral("stop-came"));
        terminal(QStringLiteral("T1"), QString(), stopRecords,
                 QStringLiteral("RecordWaitsForFile=%1|%2|120\r\n").arg(stopTaken).arg(stopCame));
        stopping = reader([this, stopCame, refuseLater](TTerminalTaskRunner &runner) {
            runner.setTerminalPrepared([this, stopCame, refuseLater](TOffLineTerminal &t) {
                t.setHistoryBatchHook([this, stopCame, refuseLater, batches = 0](TConnection &, int) mutable {
                    if (++batches > 1 && refuseLater)
                        throw EDatabaseError(QStringLiteral("database is locked"));
                    stopping->requestStop();
                    QFile(stopCame).open(QIODevice::WriteOnly);
                });
            });
        });
        return *stopping;
    }
    std::unique_ptr<TUnattendedReader> stopping;
    QString confirmPath(const QString &code) const { return files.filePath(QStringLiteral("confirmed-") + code); }
    int confirmedBy(const QString &code) const
    {
        QFile file(confirmPath(code));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toInt() : 0;
    }
    TUnattendedRead outcome(const QString &code)
    {
        for (const TUnattendedRead &read : loadUnattendedReads(*conn))
            if (read.code == code)
                return read;
        ADD_FAILURE() << "no terminal " << code.toStdString();
        return {};
    }
    int logged(const QString &description)
    {
        return count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d"), {description});
    }
    int clockSets() { return int(journalNames().count(QStringLiteral("sendCurrentDateTime"))); }
    QStringList takeLines()
    {
        QStringList taken;
        std::swap(taken, lines);
        return taken;
    }

    QDateTime clock;
    QStringList lines;
    TReaderJournal log{[this](TReaderJournal::TLevel level, const QString &line) {
        lines << QStringLiteral("<%1>%2").arg(int(level)).arg(line);
    }};
};

TEST_P(UnattendedReader, EachTerminalIsReadWhenDueAndItsClockSetWithTheFirstReadOfADay)
{
    terminal(QStringLiteral("T1"), QStringLiteral("1m"), 3);
    terminal(QStringLiteral("T2"), QStringLiteral("0"), 2);
    terminal(QStringLiteral("T3"), QStringLiteral("každou chvíli"));
    auto rounds = reader();

    TUnattendedReader::TRound round = rounds->runRound();
    EXPECT_EQ(round.read, 2);
    EXPECT_EQ(round.failed, 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 3);
    EXPECT_EQ(clockSets(), 2);
    QStringList first = takeLines();
    first.sort(); // the reads run side by side
    ASSERT_EQ(first.size(), 3) << first.join(u'\n').toStdString();
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("<4>T3 (Terminál T3): Neplatný interval čtení \"každou chvíli\"")))
        << first[0].toStdString();
    EXPECT_TRUE(first[0].endsWith(QStringLiteral("Terminál se čte každých 5 min."))) << first[0].toStdString();
    EXPECT_TRUE(first[1].startsWith(QStringLiteral("<6>T1 (Terminál T1): načteno záznamů: 3, hodiny nastaveny (")))
        << first[1].toStdString();
    TUnattendedRead t1 = outcome(QStringLiteral("T1"));
    EXPECT_EQ(t1.lastRead, clock);
    EXPECT_EQ(t1.clockSet, clock);
    EXPECT_EQ(t1.records, 3);
    EXPECT_FALSE(t1.failed);
    EXPECT_FALSE(outcome(QStringLiteral("T2")).lastRead.isValid()) << "a terminal read by a clerk only";
    // Reads that set a clock are logged as the program's are.
    EXPECT_EQ(logged(QStringLiteral("Úloha terminálu \"T1\" provedena úspěšně.")), 1);

    // Half a minute on: nothing due; T1 falls due 6 s early of its minute.
    clock = clock.addSecs(30);
    clearJournal();
    round = rounds->runRound();
    EXPECT_EQ(round.read, 0);
    EXPECT_EQ(round.nextDue, firm(at(10, 0, 54)));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(takeLines().isEmpty()) << "a bad schedule is told once";

    // A minute on: T1 again, without its clock, and nothing new leaves no entry.
    clock = firm(at(10, 1));
    round = rounds->runRound();
    EXPECT_EQ(round.read, 1);
    EXPECT_EQ(clockSets(), 0);
    EXPECT_EQ(outcome(QStringLiteral("T1")).lastRead, clock);
    EXPECT_EQ(outcome(QStringLiteral("T1")).clockSet, firm(at(10, 0)));
    EXPECT_EQ(logged(QStringLiteral("Úloha terminálu \"T1\" provedena úspěšně.")), 1);
    EXPECT_EQ(takeLines().size(), 1);

    // The next morning each terminal's clock is set again.
    clock = firm(at(10, 0)).addDays(1).addSecs(-4 * 3600);
    clearJournal();
    EXPECT_EQ(rounds->runRound().read, 2);
    EXPECT_EQ(clockSets(), 2);
    // Another reader (a restart, another computer) plans from the rows.
    clock = clock.addSecs(10);
    EXPECT_EQ(reader()->runRound().read, 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 3);
}

// The times of day of a schedule are the firm's, whatever zone the database
// server runs in (a Debian server in UTC for a firm in Prague): this process
// runs in a zone other than the server's, a read set a minute back by its
// clock is done and one set two minutes ahead is not, and the panel shows the
// read at the firm's time. On a file the computer's clock is the firm's.
TEST_P(UnattendedReader, TimesOfDayAreTheFirmsWhateverZoneTheServerRunsIn)
{
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const bool serverInUtc =
        std::abs(TTerminalLease::databaseNow(*conn).secsTo(QDateTime(utc.date(), utc.time()))) < 120;
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", serverInUtc ? "Europe/Prague" : "UTC");
    tzset();
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    const QDateTime local = QDateTime::currentDateTime();
    if (local.time() < QTime(0, 5) || local.time() > QTime(23, 55))
        GTEST_SKIP() << "the times of day used would belong to another day";
    terminal(QStringLiteral("T1"), local.addSecs(-60).toString(QStringLiteral("H:mm")), 2);
    terminal(QStringLiteral("T2"), local.addSecs(120).toString(QStringLiteral("H:mm")), 2);
    TUnattendedReader rounds(*conn, QStringLiteral("KVORIX"), QStringLiteral("CTECKA"), log, 300s);
    const TUnattendedReader::TRound round = rounds.runRound();
    EXPECT_EQ(round.failed, 0) << takeLines().join(u'\n').toStdString();
    EXPECT_EQ(confirmedBy(QStringLiteral("T1")), 2);
    EXPECT_EQ(confirmedBy(QStringLiteral("T2")), 0);
    const TUnattendedRead t1 = outcome(QStringLiteral("T1"));
    EXPECT_LE(std::abs(t1.lastRead.secsTo(QDateTime::currentDateTime())), 120) << t1.lastRead.toString().toStdString();
    EXPECT_EQ(t1.clockSet, t1.lastRead);
    EXPECT_FALSE(outcome(QStringLiteral("T2")).lastRead.isValid());
    // Until when another copy holds a terminal, by the server's clock, is shown by the firm's.
    const QDateTime serverNow = TTerminalLease::databaseNow(*conn);
    exec(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T2', 'KANCELAR:12', "
                        "'Kvorix, uživatel NOVAK', :o, :d)"),
         {serverNow, serverNow.addSecs(120)});
    const std::optional<TTerminalHolder> holder = outcome(QStringLiteral("T2")).holder;
    ASSERT_TRUE(holder.has_value());
    EXPECT_LE(std::abs(holder->until.secsTo(QDateTime::currentDateTime().addSecs(120))), 60)
        << holder->until.toString().toStdString();
}

TEST_P(UnattendedReader, AFailedReadIsKeptForTheMainWindowTheJournalAndTheEventLog)
{
    terminal(QStringLiteral("T1"), QString(), 2, QStringLiteral("Fail=beginHistoryReceiving"));
    exec(QStringLiteral("update Terminal set GenerovatNastaveniBezCasu = 1"));
    const TUnattendedReader::TRound round = reader()->runRound();
    EXPECT_EQ(round.read, 1);
    EXPECT_EQ(round.failed, 1);
    EXPECT_EQ(clockSets(), 0) << "the terminal is set not to have its date and time set";
    const TUnattendedRead t1 = outcome(QStringLiteral("T1"));
    EXPECT_TRUE(t1.failed);
    EXPECT_TRUE(t1.error.contains(QStringLiteral("Simulovaná chyba operace beginHistoryReceiving!")))
        << t1.error.toStdString();
    EXPECT_TRUE(unattendedReadNeedsLook(t1, clock));
    const QStringList said = takeLines();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("<3>T1 (Terminál T1): načteno záznamů: 0 ("))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("; CHYBA: Chyba při načítání historie operací z terminálu: T1 | ")))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral(" | Simulovaná chyba operace beginHistoryReceiving!")))
        << said[0].toStdString();
    EXPECT_EQ(logged(QStringLiteral("Chyba při provedení úlohy terminálu \"T1\" !")), 1);

    // A good read a day later clears it; a day without one calls for a look.
    setParams(QStringLiteral("T1"), QString(), false);
    clock = clock.addDays(1);
    EXPECT_EQ(reader()->runRound().failed, 0);
    EXPECT_FALSE(unattendedReadNeedsLook(outcome(QStringLiteral("T1")), clock.addSecs(3600)));
    EXPECT_TRUE(unattendedReadNeedsLook(outcome(QStringLiteral("T1")), clock.addDays(1).addSecs(1)));
}

// A read that stored passages of unknown cards and then failed is told by why
// it failed first: the journal's line and the panel keep only its start.
TEST_P(UnattendedReader, AFailedReadTellsWhyItFailedBeforeWhatItStoredBesides)
{
    terminal(QStringLiteral("T1"), QString());
    // Two cards of four are nobody's: half the records are unknown cards' passages.
    setParams(QStringLiteral("T1"),
              QStringLiteral("Generate=40|4|%1\r\nConfirmFile=%2\r\nFail=endHistoryReceiving\r\n")
                  .arg(QString::number(at(8, 0), 'g', 17), confirmPath(QStringLiteral("T1"))),
              false);
    EXPECT_EQ(reader()->runRound().failed, 1);
    // The panel keeps the first 255 characters.
    const QString error = outcome(QStringLiteral("T1")).error;
    EXPECT_TRUE(error.startsWith(QStringLiteral("Chyba při načítání historie operací z terminálu: T1 | ")))
        << error.toStdString();
    EXPECT_TRUE(error.left(255).contains(QStringLiteral("Simulovaná chyba operace endHistoryReceiving!")))
        << error.toStdString();
    const QStringList said = takeLines();
    ASSERT_EQ(said.size(), 1);
    const qsizetype cause = said[0].indexOf(QStringLiteral("Simulovaná chyba operace endHistoryReceiving!"));
    EXPECT_GT(cause, 0) << said[0].toStdString();
    EXPECT_LT(cause, said[0].indexOf(QStringLiteral("Záznamy uložené mimo docházku"))) << said[0].toStdString();
}

// The clock is told as set, and kept as set for the day, only with a read that
// succeeded; an Ombrel terminal has no clock to set.
TEST_P(UnattendedReader, AFailedReadSetsNoClockForTheDayAndAnOmbrelTerminalHasNone)
{
    terminal(QStringLiteral("T1"), QString(), 2, QStringLiteral("Fail=beginHistoryReceiving"));
    terminal(QStringLiteral("T2"), QStringLiteral("0"));
    exec(QStringLiteral("update Terminal set Driver = 'Ombrel' where Kod = 'T2'"));
    EXPECT_FALSE(outcome(QStringLiteral("T2")).setsClock);
    EXPECT_TRUE(outcome(QStringLiteral("T1")).setsClock);
    EXPECT_EQ(reader()->runRound().failed, 1);
    const QStringList said = takeLines();
    ASSERT_EQ(said.size(), 1);
    EXPECT_FALSE(said[0].contains(QStringLiteral("hodiny nastaveny"))) << said[0].toStdString();
    EXPECT_FALSE(outcome(QStringLiteral("T1")).clockSet.isValid());
}

TEST_P(UnattendedReader, ATerminalAnotherCopyHoldsIsLeftForALaterRound)
{
    terminal(QStringLiteral("T1"), QString(), 2);
    const QDateTime now = TTerminalLease::databaseNow(*conn);
    exec(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T1', 'KANCELAR:12', "
                        "'Kvorix, uživatel NOVAK', :o, :d)"),
         {now, now.addSecs(120)});
    // The Czech text has a Czech date whatever the regional format.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const TUnattendedReader::TRound round = reader()->runRound();
    QLocale::setDefault(before);
    EXPECT_EQ(round.read, 0);
    EXPECT_EQ(round.busy, 1);
    EXPECT_GE(round.nextDue, clock.addSecs(30));
    EXPECT_LT(round.nextDue, clock.addSecs(40));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_FALSE(outcome(QStringLiteral("T1")).lastRead.isValid());
    EXPECT_EQ(outcome(QStringLiteral("T1")).holder->who, QStringLiteral("Kvorix, uživatel NOVAK"));
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GCategory = 'TERMINAL'")), 0);
    const QStringList said = takeLines();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("<6>T1 (Terminál T1): Terminál T1 právě obsluhuje „Kvorix, uživatel "
                                                  "NOVAK“ (počítač „KANCELAR“, od ")))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("Přečte se později."))) << said[0].toStdString();
    // A row of another computer's clock in a database file is taken once unchanged for a whole period.
    EXPECT_TRUE(said[0].contains(QRegularExpression(
        QStringLiteral("od \\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d\\); bude volný(, až se jeho záznam "
                       "nezmění[^;]* nejdříve| nejpozději) v \\d{1,2}\\."))))
        << said[0].toStdString();
}

TEST_P(UnattendedReader, AStopEndsAReadBetweenTwoRecordsAndTheNextReadStoresEachOnce)
{
    constexpr int records = stopRecords;
    constexpr int taken = stopTaken;
    TUnattendedReader &rounds = stoppedInTheFirstBatch();
    const TUnattendedReader::TRound round = rounds.runRound();
    EXPECT_EQ(round.read, 0);
    EXPECT_TRUE(rounds.stopRequested());
    EXPECT_EQ(journalNames().count(QStringLiteral("receiveOfHistoryRecord")), taken)
        << "no record asked for after the stop";
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), taken) << "each record taken is stored";
    EXPECT_FALSE(journalNames().contains(QStringLiteral("endHistoryReceiving")));
    EXPECT_FALSE(journalNames().contains(QStringLiteral("sendCurrentDateTime"))) << "an upload after the stop";
    EXPECT_EQ(confirmedBy(QStringLiteral("T1")), 0);
    {
        // The spool keeps what was taken until a read is confirmed, every record of it stored.
        THistorySpool spool(QStringLiteral("T1"), connectionString);
        EXPECT_EQ(spool.leftOver().size(), size_t(taken));
        for (const THeldRecord &held : spool.leftOver())
            EXPECT_EQ(held.state, THeldRecord::Stored) << "what was taken is stored";
    }
    EXPECT_FALSE(outcome(QStringLiteral("T1")).lastRead.isValid()) << "an interrupted read counts as none";
    EXPECT_TRUE(takeLines().constLast().startsWith(QStringLiteral("<4>T1 (Terminál T1): čtení přerušeno")));

    // The next reader stores the rest, each record once, and the terminal is cleared.
    const TUnattendedReader::TRound next = reader()->runRound();
    EXPECT_EQ(next.failed, 0) << takeLines().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), records);
    EXPECT_EQ(confirmedBy(QStringLiteral("T1")), records);
}

// A stop whose last records the database refuses is no stopped read that
// stored what it took: the journal and every panel tell the failure, with
// the records that wait in the spool, and the next round stores them.
TEST_P(UnattendedReader, AStoppedReadWhoseLastRecordsTheDatabaseRefusedSaysSo)
{
    constexpr int taken = stopTaken;
    const TUnattendedReader::TRound round = stoppedInTheFirstBatch(true).runRound();
    EXPECT_EQ(round.failed, 1);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), TThreadedHistoryWriter::batchSize);
    const QString said = takeLines().join(u'\n');
    EXPECT_FALSE(said.contains(QStringLiteral("čtení přerušeno"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("<3>T1 (Terminál T1): načteno záznamů: %1").arg(TThreadedHistoryWriter::batchSize)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("nejsou uloženy v databázi a uloží se při příštím načtení historie z "
                                             "tohoto terminálu: 1")))
        << said.toStdString();
    EXPECT_TRUE(outcome(QStringLiteral("T1")).failed);

    // The next round stores what waits in the spool.
    reader()->runRound();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), taken) << takeLines().join(u'\n').toStdString();
    EXPECT_FALSE(THistoryReception::spoolHasWork(QStringLiteral("T1"), connectionString));
}

// A read took records and could not commit them: they wait in this
// account's spool, shown in the main window's panel with the computer and
// the account. The reader's next round stores them whatever the terminal's
// schedule (never, here) and whoever holds the terminal: while another copy
// holds it the round leaves it for seconds later; once free, the round
// stores the spool without reading the terminal. Records that another
// account's read got again meanwhile are left to it.
TEST_P(UnattendedReader, RecordsLeftInASpoolAreStoredByTheNextRoundWhateverTheScheduleAndWhoeverReads)
{
    terminal(QStringLiteral("T1"), QStringLiteral("0"), 6, QStringLiteral("ForgetOnNext=1\r\n"));
    terminal(QStringLiteral("T2"), QStringLiteral("0"), 4);
    for (const QString code : {QStringLiteral("T1"), QStringLiteral("T2")}) {
        TTerminalTaskRunner clerk(*conn, QStringLiteral("KVORIX"), QStringLiteral("NOVAK"));
        clerk.setShowUI(false);
        clerk.setReplaysOtherSpools(false);
        clerk.setTerminalPrepared([](TOffLineTerminal &t) {
            t.setHistoryBatchHook([](TConnection &, int) { throw EDatabaseError(QStringLiteral("database is locked")); });
        });
        EXPECT_EQ(clerk.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, code), 1);
    }
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 0);
    const auto waiting = [this](const QString &code) {
        const std::vector<TSpooledWaiting> spooled = outcome(code).spooled;
        return spooled.empty() ? QString()
                               : QStringLiteral("%1 %2 %3").arg(spooled.front().count).arg(spooled.front().computer,
                                                                                             spooled.front().account);
    };
    const QString here = QStringLiteral(" %1 %2").arg(getWindowsComputerName(), getWindowsUserName());
    EXPECT_EQ(waiting(QStringLiteral("T1")), QStringLiteral("6") + here);
    EXPECT_EQ(waiting(QStringLiteral("T2")), QStringLiteral("4") + here);
    EXPECT_TRUE(unattendedReadNeedsLook(outcome(QStringLiteral("T1")), clock));

    // Another account reads T2 meanwhile: the terminal delivers its records again to it.
    QTemporaryDir other;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", (other.path() + QStringLiteral("/state")).toUtf8());
    {
        TTerminalTaskRunner clerk(*conn, QStringLiteral("KVORIX"), QStringLiteral("SVOBODA"));
        clerk.setShowUI(false);
        clerk.setReplaysOtherSpools(false);
        EXPECT_EQ(clerk.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T2")), 0);
    }
    qputenv("XDG_STATE_HOME", own);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = 'T2'")), 4);

    // Another copy holds T1: left for a round seconds later.
    const QDateTime now = TTerminalLease::databaseNow(*conn);
    exec(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T1', 'KANCELAR:12', "
                        "'Kvorix, uživatel NOVAK', :o, :d)"),
         {now, now.addSecs(120)});
    auto rounds = reader();
    clearJournal();
    TUnattendedReader::TRound round = rounds->runRound();
    EXPECT_EQ(round.read, 0);
    EXPECT_TRUE(round.nextDue.isValid());
    EXPECT_LE(round.nextDue, clock.addSecs(60));
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = 'T1'")), 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = 'T2'")), 4) << "none stored twice";
    EXPECT_EQ(waiting(QStringLiteral("T2")), QString());

    exec(QStringLiteral("delete from PraceSTerminalem"));
    round = rounds->runRound();
    EXPECT_EQ(round.read, 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Terminal = 'T1'")), 6);
    EXPECT_EQ(waiting(QStringLiteral("T1")), QString());
    EXPECT_FALSE(journalNames().contains(QStringLiteral("beginCommunication"))) << "the terminal is not read";
    const QStringList said = takeLines();
    EXPECT_TRUE(said.contains(QStringLiteral("<6>T1 (Terminál T1): uloženo záznamů ze záložního souboru: 6")))
        << said.join(u'\n').toStdString();
    // Told once: a later round finds nothing to store.
    round = rounds->runRound();
    EXPECT_TRUE(takeLines().isEmpty());
}

// Reads run side by side: a terminal slow to answer holds up no terminal on
// another line, and the terminals of one line are read one after another.
TEST_P(UnattendedReader, ASlowTerminalHoldsUpNoOtherAndOneLineIsReadInTurn)
{
    const QString answers = files.filePath(QStringLiteral("T1-answers"));
    terminal(QStringLiteral("T1"), QString(), 2, QStringLiteral("WaitForFile=%1\r\n").arg(answers));
    terminal(QStringLiteral("T2"), QString(), 2);
    terminal(QStringLiteral("T3"), QString(), 2);
    for (const auto &[code, host] : {std::pair{"T1", "10.0.0.1"}, std::pair{"T2", "10.0.0.2"}, std::pair{"T3", "10.0.0.1"}})
        exec(QStringLiteral("update Terminal set C_CommType = 1, C_Host = :h, C_Port = 3001 where Kod = :k"),
             {QLatin1String(host), QLatin1String(code)});
    auto rounds = reader();
    const auto readUntil = [&](const std::function<bool()> &done) {
        for (QDeadlineTimer deadline(4000); !done() && !deadline.hasExpired();) {
            rounds->step();
            QThread::msleep(20);
        }
        return done();
    };
    const auto wasRead = [this](const char *code) { return outcome(QLatin1String(code)).lastRead.isValid(); };

    ASSERT_TRUE(readUntil([&] { return wasRead("T2"); })) << takeLines().join(u'\n').toStdString();
    EXPECT_FALSE(wasRead("T1")) << "T1 still waits for its terminal";
    EXPECT_FALSE(wasRead("T3")) << "read beside T1 on one line";
    EXPECT_FALSE(outcome(QStringLiteral("T2")).failed) << outcome(QStringLiteral("T2")).error.toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 2);

    QFile(answers).open(QIODevice::WriteOnly);
    ASSERT_TRUE(readUntil([&] { return wasRead("T1") && wasRead("T3"); })) << takeLines().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 6);
    const QStringList said = takeLines();
    ASSERT_EQ(said.size(), 3) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("<6>T2 "))) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("<6>T1 "))) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[2].startsWith(QStringLiteral("<6>T3 "))) << said.join(u'\n').toStdString();
}

// A read that runs past its bound is asked to stop (a transfer that waits
// gives up), counts as failed, and holds up neither the round nor the next read.
TEST_P(UnattendedReader, AReadPastItsBoundIsStoppedAndCountsAsFailed)
{
    terminal(QStringLiteral("T1"), QString(), 3,
             QStringLiteral("WaitForFile=%1\r\n").arg(files.filePath(QStringLiteral("never"))));
    terminal(QStringLiteral("T2"), QString(), 2);
    exec(QStringLiteral("update Terminal set C_CommType = 1, C_Host = Kod, C_Port = 3001"));
    auto rounds = reader();
    // Far more than T2's read takes even on a busy machine, where its own
    // connection to a database server may take a second.
    rounds->setReadBound(4s);
    const TUnattendedReader::TRound round = rounds->runRound();
    EXPECT_EQ(round.read, 2);
    EXPECT_EQ(round.failed, 1);
    const TUnattendedRead t1 = outcome(QStringLiteral("T1"));
    EXPECT_TRUE(t1.failed);
    EXPECT_TRUE(t1.error.startsWith(QStringLiteral("Čtení neskončilo do 4 s"))) << t1.error.toStdString();
    EXPECT_FALSE(outcome(QStringLiteral("T2")).failed);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 2);

    setParams(QStringLiteral("T1"), QStringLiteral("Generate=3|2|%1\r\nConfirmFile=%2\r\n")
                                        .arg(QString::number(at(8, 0), 'g', 17), confirmPath(QStringLiteral("T1"))),
              false);
    clock = clock.addSecs(600);
    EXPECT_EQ(reader()->runRound().failed, 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 5);
}

// A read through a broker whose line drops after a good record ends with the
// broker's reason (not at the read's bound), having asked for one record more;
// the next read stores the rest, each record once.
TEST_P(UnattendedReader, ABrokerDroppingAfterAGoodRecordEndsTheReadWithItsReason)
{
    terminal(QStringLiteral("T1"), QString(), 4);
    useBroker(QStringLiteral("T1"), true);
    broker->setFault(kvorix::testkit::TTestBroker::Fault::DropMidReply, QStringLiteral("receiveOfHistoryRecord"), 1);
    auto rounds = reader();
    // Only a read that never ends meets it.
    rounds->setReadBound(120s);
    const TUnattendedReader::TRound round = rounds->runRound();
    EXPECT_EQ(round.failed, 1);
    const TUnattendedRead t1 = outcome(QStringLiteral("T1"));
    EXPECT_TRUE(t1.error.contains(QStringLiteral("Chyba komunikace se zprostředkovatelem terminálů!")))
        << t1.error.toStdString();
    EXPECT_LE(t1.error.count(QStringLiteral("nelze jej dále použít")), 1) << "asked on after the line dropped";
    EXPECT_EQ(broker->lines().count(QStringLiteral("CALL receiveOfHistoryRecord")), 2);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
    EXPECT_EQ(confirmedBy(QStringLiteral("T1")), 0);

    clock = clock.addSecs(600);
    const TUnattendedReader::TRound next = reader()->runRound();
    EXPECT_EQ(next.failed, 0) << takeLines().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 4);
    EXPECT_EQ(confirmedBy(QStringLiteral("T1")), 4);
}

INSTANTIATE_TEST_SUITE_P(Db, UnattendedReader, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
