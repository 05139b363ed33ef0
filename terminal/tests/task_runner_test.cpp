// The task runner around the reads and uploads: the presence rows it seeds, the
// terminal it chooses, what it tells the user and the event log, and that one
// task runs at a time.

#include "TerminalDbTest.h"

#include "GMessags.h"
#include "THeadlessProgress.h"
#include "TAgentStatusNotificator.h"
#include "TCommand.h"
#include "TOffLineTerminal.h"
#include "TTerminalTaskRunner.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks the task runner against a real test database, judging each run by four traces: the return
// value, the reporter's final message and log lines, the rows left in StavTerminalu and SYS_LOG,
// and the driver's journal. A test first adds terminals and people, then starts a task either
// through RunTerminalTask, which picks the terminal itself, or through runTask, which gets its
// terminals from a callback. Callbacks such as setTerminalPrepared and the progress factory let a
// test act in the middle of a run. The message handler is shared beyond the runner, so the tests
// that replace it put the previous one back before they end.
class TaskRunner : public TerminalDbTest {
};
// A separate fixture type because googletest binds parameter values to the fixture class: tests
// named with this one run on both backends, those of TaskRunner on SQLite.
class TaskRunnerOnBoth : public TerminalDbTest {
};

TEST_P(TaskRunner, EmploymentsInForceThisMonthGetAPresenceRow)
{
    // The expected flags put the current month at March 2024 and test both its edges. An end on 29
    // February is out while one on 1 March is in; a start on 31 March is in while one on 1 April
    // is out. One day in the month is enough.
    const struct {
        const char *rc;
        TDateTime start, end;
        bool seeded;
    } cases[] = {
        {"ENDED", EncodeDate(2023, 1, 1), EncodeDate(2024, 2, 29), false},
        {"ENDS", EncodeDate(2023, 1, 1), EncodeDate(2024, 3, 1), true},
        {"STARTS", EncodeDate(2024, 3, 31), 0, true},
        {"LATER", EncodeDate(2024, 4, 1), 0, false},
        {"OPEN", EncodeDate(2020, 1, 1), 0, true},
    };
    for (const auto &c : cases) {
        exec(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'A', 'B')"), {QLatin1String(c.rc)});
        // An end of 0 is written as a null DatumUkonceni, which is how an employment without an
        // end is stored.
        exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni) values (:rc, '1', :s, :e)"),
             {QLatin1String(c.rc), wall(c.start), c.end ? QVariant(wall(c.end)) : QVariant()});
    }
    // OPEN already has its row, marked present, before the seeding. The seeding must neither add a
    // second one, which the count of 1 below would reveal, nor reset Pritomnost.
    exec(QStringLiteral("insert into PuvDochProMonitorovani (RC, OsobniCislo, DatumNastupu, Pritomnost) "
                        "values ('OPEN', '1', :s, 1)"),
         {wall(EncodeDate(2020, 1, 1))});
    runner()->SeedMonitoringTable();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rc);
        EXPECT_EQ(count(QStringLiteral("PuvDochProMonitorovani"), QStringLiteral("RC = :rc"), {QLatin1String(c.rc)}),
                  c.seeded ? 1 : 0);
    }
    // The count in the loop would also pass if the row had been deleted and made anew with another
    // presence, so the value is checked by itself.
    EXPECT_EQ(count(QStringLiteral("PuvDochProMonitorovani"), QStringLiteral("RC = 'OPEN' and Pritomnost = 1")), 1);
}

TEST_P(TaskRunner, TheTaskWorksOnTheFirstMasterTerminal)
{
    // B1 is the last of the three codes in alphabetical order, so picking by code alone would fail
    // here. A1 is passed over because it has B1 as its master, and A0 because of its kind, 3.
    addTerminal(QStringLiteral("B1"), 1, QString());
    addTerminal(QStringLiteral("A1"), 2, QString(), QStringLiteral("B1"));
    addTerminal(QStringLiteral("A0"), 3, QString());
    EXPECT_EQ(runner()->GetFirstTerminalCode(), QStringLiteral("B1"));
    auto task = runner();
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0) << task->lastReporter()->GetLogText().toStdString();
    // The row in StavTerminalu shows which terminal the task really worked on, apart from what
    // GetFirstTerminalCode answers.
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("KodTerminalu = 'B1'")), 1);
    // A driver that delivers nothing: success with the count 0, one entry in the event log.
    EXPECT_EQ(task->lastReporter()->GetFinalMessage(),
              QStringLiteral("Načítání historie operací z terminálu proběhlo úspěšně\r\nNačteno celkem 0 záznamů."));
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GCategory = 'TERMINAL' and GDecription = :d"),
                    {QStringLiteral("Úloha terminálu \"B1\" provedena úspěšně.")}),
              1);
}

// The menu's task with several master terminals asks which (the reader's
// order, or all of them); with one it asks nothing. Each result names its
// terminal, and the task of all of them shows one result naming each.
TEST_P(TaskRunner, TheMenusTaskAsksWhichTerminalWhenThereAreSeveral)
{
    addTerminal(QStringLiteral("B1"), 1, QString());
    exec(QStringLiteral("update Terminal set Popis = 'Vrátnice' where Kod = 'B1'"));
    auto task = runner();
    int asked = 0;
    QStringList answer;
    // The callback takes asked and answer by reference, so one lambda serves every run below: the
    // test changes answer before a run and reads asked afterwards. The check of the offered list
    // is made only when the runner asks.
    const auto choose = [&](const QList<TTaskTerminal> &terminals) {
        ++asked;
        QStringList offered;
        for (const TTaskTerminal &t : terminals)
            offered << t.label();
        // A0 comes before B1 although B1 was added first, so the offer does not follow the order
        // of insertion. A label is the code with the description in brackets, here the one set by
        // the update above.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("A0 (Terminál A0)"), QStringLiteral("B1 (Vrátnice)")}));
        return answer;
    };
    const QString readDone = QStringLiteral("Načítání historie operací z terminálu proběhlo úspěšně\r\nNačteno celkem 0 záznamů.");
    EXPECT_EQ(task->runTask(TTerminalTaskRunner::tmReadHistory, choose), 0);
    EXPECT_EQ(asked, 0) << "one terminal: nothing to ask";
    EXPECT_EQ(task->lastReporter()->GetFinalMessage(), readDone) << "and nothing to name";

    // A sub-terminal and a terminal of another purpose are not offered.
    addTerminal(QStringLiteral("A0"), 6, QString());
    // With A0 added there are four terminals but two on offer: C1 falls out because B1 is its
    // master, D1 because of its kind, 3. Kinds 1 and 6 both qualify.
    addTerminal(QStringLiteral("C1"), 1, QString(), QStringLiteral("B1"));
    addTerminal(QStringLiteral("D1"), 3, QString());
    exec(QStringLiteral("delete from StavTerminalu"));
    TAgentStatusNotificator::TWindows windows;
    QStringList shown;
    windows.progress = [](const QString &caption, bool) {
        return std::unique_ptr<TAbstractProgress>(std::make_unique<THeadlessProgress>(caption));
    };
    task->setWindows(windows);
    task->setShowUI(true);
    // The handler answers Ok at once, so no box waits for a user, and keeps the text for the
    // comparison. It holds a reference to the local list, so it must not outlive this test.
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
        shown << request.text;
        return std::optional<TMsgButton>(TMsgButton::Ok);
    });
    // An empty answer means the user chose nothing: kNotChosen comes back, no terminal is read and
    // no box is shown. One chosen terminal already gets a heading with its name, unlike the run
    // above where nothing was asked. Two give one text, the parts split by an empty line.
    const struct {
        QStringList answer;
        int result;
        QStringList read;
        QString told;
    } cases[] = {
        {{}, TTerminalTaskRunner::kNotChosen, {}, QString()},
        {{QStringLiteral("B1")}, 0, {QStringLiteral("B1")}, QStringLiteral("Terminál B1 (Vrátnice):\r\n") + readDone},
        {{QStringLiteral("A0"), QStringLiteral("B1")}, 0, {QStringLiteral("A0"), QStringLiteral("B1")},
         QStringLiteral("Terminál A0 (Terminál A0):\r\n") + readDone + QStringLiteral("\r\n\r\nTerminál B1 (Vrátnice):\r\n") + readDone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.join(u',').toStdString());
        answer = c.answer;
        shown.clear();
        // The rows of the previous case would otherwise count as terminals read in this one.
        exec(QStringLiteral("delete from StavTerminalu"));
        EXPECT_EQ(task->runTask(TTerminalTaskRunner::tmReadHistory, choose), c.result);
        QStringList read;
        // The codes are tried in a fixed order, so this list tells which terminals were read, not
        // in what order. The order shows in the text of the box.
        for (const QString &code : {QStringLiteral("A0"), QStringLiteral("B1")})
            if (count(QStringLiteral("StavTerminalu"), QStringLiteral("KodTerminalu = :k"), {code}) > 0)
                read << code;
        EXPECT_EQ(read, c.read);
        // The box shows the lines as lines.
        const QString told = QString(c.told).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(shown, told.isEmpty() ? QStringList() : QStringList{told}) << "one result at the end";
    }
    setMessageHandler(previous);
    // One question for each of the three cases, and still none from the first run with a single
    // terminal.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(task->isTaskRunning());
}

// The tasks of several terminals end together when the program asks the one
// running to stop: the rest are not started.
TEST_P(TaskRunner, AStopDuringTheTasksOfSeveralTerminalsLeavesTheRest)
{
    addTerminal(QStringLiteral("A1"), 1, QString());
    addTerminal(QStringLiteral("B1"), 1, QString());
    auto task = runner();
    // The hook runs inside the task of A1, so the stop arrives when that task has begun and B1 is
    // still waiting its turn.
    task->setTerminalPrepared([&](TOffLineTerminal &) { task->requestStop(); });
    task->runTask(TTerminalTaskRunner::tmDateTime, [](const QList<TTaskTerminal> &terminals) {
        return QStringList{terminals[0].code, terminals[1].code};
    });
    // A1 has its event-log entry in spite of the stop, because its task had started. The entry is
    // searched by code alone, so its wording and outcome are left open.
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription like '%A1%'")), 1);
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription like '%B1%'")), 0) << "B1 never started";
    EXPECT_FALSE(task->isTaskRunning());
}

TEST_P(TaskRunner, WithoutTerminalsTheTaskFailsWithAnEmptyCode)
{
    auto task = runner();
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 1);
    const QStringList lines = task->lastReporter()->logLines();
    // The size is asserted, not merely expected, because the lines are read by index below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Chyba při provedení úlohy pro terminál: "));
    // The code is empty because none was found, which leaves two spaces after the colon. The same
    // empty code stands between the quotes in the event log.
    EXPECT_EQ(lines[2], QStringLiteral("Terminál s kódem:  v seznamu terminálů nenalezen."));
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d"),
                    {QStringLiteral("Chyba při provedení úlohy terminálu \"\" !")}),
              1) << lines.join(u'|').toStdString();
}

TEST_P(TaskRunner, TheUploadRunsAfterAFailedReadAndTheTaskReportsTheFailure)
{
    // A record of a terminal that is not in the list cannot be stored.
    addTerminal(QStringLiteral("T1"), 1, QStringLiteral("Record1=Z9|NIKDO|1|45356.5"));
    auto task = runner();
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmSettings), 1);
    // The journal proves that the upload reached the driver. The return value of 1 would be the
    // same had the task ended at the failed read.
    EXPECT_TRUE(journalNames().contains(QStringLiteral("sendTerminalSetting")));
    EXPECT_EQ(task->lastReporter()->GetFinalMessage(), QStringLiteral("Při generování nastavení terminálu došlo k chybám!"));
    // Reads and uploads have their own counters: the failed read raises NeuspesnychNacteni to 1,
    // while the upload that went well leaves NeuspesnychNastaveni at 0.
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNacteni = 1 and NeuspesnychNastaveni = 0")), 1);
}

// The punch of a card that belonged to nobody is stored as it should be (an
// unsuccessful passage): the read went well, counts it and says what to do
// about it.
TEST_P(TaskRunner, AReadThatMetAnUnknownCardGoesWellWithANotice)
{
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C0001"));
    // Two records, one of a known card and one of NIKDO, give the figures of the message: 2 read,
    // 1 outside attendance, made up of 0 put off and 1 unknown card.
    addTerminal(QStringLiteral("T1"), 1,
                recordLines({{QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("1"), at(8, 0)},
                             {QStringLiteral("T1"), QStringLiteral("NIKDO"), QStringLiteral("1"), at(8, 1)}}));
    auto task = runner();
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0) << task->lastReporter()->GetLogText().toStdString();
    EXPECT_EQ(task->lastReporter()->GetFinalMessage(),
              QStringLiteral("Načítání historie operací z terminálu proběhlo úspěšně\r\nNačteny celkem 2 záznamy.\r\n"
                             "Záznamů mimo docházku: 1 (odloženo 0, průchodů neznámých karet 1); záznamů s časem z "
                             "chybných hodin terminálu: 0."));
    const QString log = task->lastReporter()->GetLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Nenalezen zaměstnanec k načtenému číslu karty/čipu: 'NIKDO' !"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Přiřaďte kartu osobě"))) << log.toStdString();
    // Both records are confirmed, the one of the unknown card too.
    EXPECT_EQ(confirmed(), 2);
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNacteni = 0")), 1);
    // The entry reports success, yet its comment has to carry the notice about the card, so the
    // event log alone is enough to find it.
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and GComment like :c"),
                    {QStringLiteral("Úloha terminálu \"T1\" provedena úspěšně."), QStringLiteral("%Nenalezen zaměstnanec%")}),
              1);
}

TEST_P(TaskRunner, ATaskAskedForWhileOneRunsIsRefused)
{
    addTerminal(QStringLiteral("T1"), 1, QString());
    auto task = runner();
    QList<bool> running;
    int nested = 0;
    task->setRunningChanged([&](bool on) { running << on; });
    // The second task is asked for from within the first, on the same thread. Since nested starts
    // at 0, the -1 below also proves that the hook ran.
    task->setTerminalPrepared([&](TOffLineTerminal &) { nested = task->RunTerminalTask(TTerminalTaskRunner::tmDateTime); });
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0);
    EXPECT_EQ(nested, -1);
    // One pair of changes: the refused task announces neither a start nor an end, so a listener
    // never sees the outer task as finished too early.
    EXPECT_EQ(running, (QList<bool>{true, false}));
    EXPECT_FALSE(task->isTaskRunning());
}

// A terminal slow to answer holds the driver's call, not the windows: the
// test's terminal answers only after a timer of the window thread has run,
// which it cannot while the call holds that thread.
TEST_P(TaskRunner, TheWindowsKeepAnsweringWhileTheTerminalIsWaitedFor)
{
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C0001"));
    const QString answered = files.filePath(QStringLiteral("answered"));
    addTerminal(QStringLiteral("T1"), 1,
                recordLines({{QStringLiteral("T1"), QStringLiteral("C0001"), QStringLiteral("1"), at(8, 0)}})
                    + QStringLiteral("\r\nWaitForFile=") + answered);
    auto task = runner();
    task->setShowUI(true);
    TAgentStatusNotificator::TWindows windows;
    int progressShown = 0;
    windows.progress = [&](const QString &caption, bool) {
        ++progressShown;
        return std::unique_ptr<TAbstractProgress>(std::make_unique<THeadlessProgress>(caption));
    };
    task->setWindows(windows);
    QString told;
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
        told = request.text;
        return std::optional<TMsgButton>(TMsgButton::Ok);
    });
    // Opening the file for writing creates it, and that is what the terminal waits for. The timer
    // fires only if RunTerminalTask lets this thread's event loop run during the wait.
    QTimer::singleShot(100, [&] {
        QFile file(answered);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    });
    const int result = task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
    setMessageHandler(previous);
    EXPECT_EQ(result, 0) << task->lastReporter()->GetLogText().toStdString();
    EXPECT_GT(progressShown, 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Karta = 'C0001'")), 1);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Načítání historie operací z terminálu proběhlo úspěšně"))) << told.toStdString();
}

// The database fails the task as it starts (on Firebird the program's
// connection is cut off, on SQLite the presence rows cannot be seeded): the
// task fails as any other, with its event-log entry.
TEST_P(TaskRunnerOnBoth, ADatabaseThatFailsAsTheTaskStartsFailsTheTask)
{
    addTerminal(QStringLiteral("T1"), 1, QString());
    // The task gets a connection of its own, so that cutting it off leaves the fixture's
    // connection working for the checks at the end.
    auto own = newConnection();
    if (firebird()) {
        // The number must be asked through the task's own connection, as current_connection names
        // the one that runs the query. Deleting its row in mon$attachments from the other
        // connection makes Firebird close it.
        TCommand query(own.get());
        query.setCommandText(QStringLiteral("select current_connection from rdb$database"));
        const QVariant id = query.executeRow().value(0);
        exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = :id"), {id});
    } else {
        exec(QStringLiteral("drop table PuvDochProMonitorovani"));
    }
    TTerminalTaskRunner task(*own, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
    task.setShowUI(false);
    int result = -1;
    // The failure must come back as a result, not as an exception. The start value of -1 differs
    // from the expected 1, so a call that threw cannot pass the next check.
    EXPECT_NO_THROW(result = task.RunTerminalTask(TTerminalTaskRunner::tmReadHistory));
    EXPECT_EQ(result, 1);
    ASSERT_NE(task.lastReporter(), nullptr);
    const QStringList lines = task.lastReporter()->logLines();
    ASSERT_GE(lines.size(), 3);
    // The code is empty although T1 exists: the seeding fails before a terminal has been chosen.
    EXPECT_EQ(lines[1], QStringLiteral("Chyba při provedení úlohy pro terminál: "));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Chyba při generování záznamů do tabulky: 'PuvDochProMonitorovani'!")))
        << lines.join(u"|").toStdString();
    // The entry is looked for through the fixture's connection, so it must have reached the
    // database even where the task's own connection was cut.
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d"),
                    {QStringLiteral("Chyba při provedení úlohy terminálu \"\" !")}),
              1) << lines.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, TaskRunner, testing::Values(TestBackend::SQLite), testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, TaskRunnerOnBoth, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
