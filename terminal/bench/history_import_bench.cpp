// 100,000 history records served by the test driver and imported into SQLite
// by a history read through the queued writer (person look-up, insert and
// presence update for each), beside two peers in the same run: the writer's
// three statements for each record in one transaction, and bare prepared
// inserts of the same rows in one transaction. The peers' values are made
// before their clocks start. The queued writer is also timed alone, given the
// same records at once: its own cost beside the bare inserts, apart from the
// read that feeds it. On the Firebird server of the environment
// (FirebirdBench.h) the same four, on Qt's Firebird driver.
//
// And the line: 100,000 records of the Orvel simulator (two reads of 50,000:
// an Orvel terminal counts its records in 16 bits) read through the Orvel
// driver alone (every record asked for, nothing stored), and through the host
// (the off-line terminal's read: each record spooled before the next is asked
// for, then stored in SQLite), in turn within each iteration, once as an agent
// reads and once as the program does, with its windows. The goal: the host
// within 1.5 times the driver alone.
//
// The databases are made as the program makes a new one, from the structure
// definition beside it. Every record goes the road measured: its card held by
// a person at its stamp, and the stamp one a right clock gives; a benchmark
// whose records became passages of unknown cards, records kept aside or rows
// of a clock in doubt ends with an error.

#include "FirebirdBench.h"
#include "OrvelSimulator.h"
#include "ProgramFolder.h"
#include "TAbstractSplash.h"
#include "TAgentStatusNotificator.h"
#include "THeadlessProgress.h"
#include "TConnection.h"
#include "TDBStructure.h"
#include "TGException.h"
#include "TOffLineTerminal.h"
#include "TOperationIDMappingList.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"
#include "TThreadedHistoryWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

constexpr int kRecords = 100000;
constexpr int kCards = 100;

TDateTime firstStamp() { return EncodeDate(2024, 3, 5) + EncodeTime(6, 0, 0, 0); }
QDateTime wall(TDateTime value) { return dateTimeToQDateTime(value); }

// Makes the database as the program makes a new one at its first start: every
// table, key, index and default record of the structure definition shipped
// beside the program, so that the benchmark has each table a read writes.
void createAsTheProgramDoes(TConnection &conn)
{
    TDBStructure structure(&conn, QStringLiteral("KVORIX"));
    // The program's files, not ones named after the benchmark.
    const QString program = QStringLiteral(BENCH_PROGRAM_DIR "/kvorix");
    structure.setDefinitionFiles(program + QStringLiteral(".sdf"), program + QStringLiteral(".rdf"));
    structure.restructureDatabase(&conn, QStringLiteral("BENCH"), 1, true, true, false);
}

// A new SQLite database of the program's, made once and copied for each
// contestant: every one starts from the same file, and quickly.
const QString &sqliteTemplate()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        TConnection conn(QStringLiteral("Provider=SQLite;Data Source=") + file);
        conn.open();
        createAsTheProgramDoes(conn);
        conn.close();
        return file;
    }();
    return path;
}

// A database of the program's, a terminal of the test driver serving the
// records, and the persons who hold its cards from before the first record.
struct Database {
    QTemporaryDir dir;
    // On Firebird: the database on the server, dropped after the connection has gone.
    std::optional<fbbench::Database> server;
    std::unique_ptr<TConnection> conn;
    int records = kRecords;

    // Cards "C0000" ... of the test driver, or the Orvel simulator's hex cards;
    // on the Firebird server of the environment, or in SQLite.
    explicit Database(bool orvelCards = false, bool firebird = false, int recordCount = kRecords)
        : records(recordCount), orvel(orvelCards)
    {
        if (firebird) {
            server.emplace();
            conn = std::make_unique<TConnection>(server->connectionString);
            conn->open();
            createAsTheProgramDoes(*conn);
        } else {
            const QString file = dir.filePath(QStringLiteral("b.db"));
            if (!QFile::copy(sqliteTemplate(), file))
                throw TGException(QStringLiteral("Nelze zkopírovat databázi do %1").arg(file));
            conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + file);
            conn->open();
        }
        const QString params = QStringLiteral("Generate=%1|%2|%3\r\nThreadedWriting=1")
                                   .arg(records)
                                   .arg(kCards)
                                   .arg(QString::number(firstStamp(), 'g', 17));
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, Parametry, SMTPport, remoteBrokerPort) "
                                     "values ('T1', 'Terminál', 1, 'TestDriver', :p, 25, 15500)"),
                      {params});
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku, PritomnostProMonitorovani) "
                                     "values ('01', 'Příchod', 'Příchod', 1)"));
        conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                     "KodOperaceVTerminalu, OteviratZamek) values ('T1', '01', 1, '01', 0)"));
        const QDateTime start = wall(EncodeDate(2024, 1, 1));
        conn->beginTransaction();
        for (int i = 0; i < kCards; ++i) {
            const QString rc = QStringLiteral("RC%1").arg(i);
            conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'Jan', :p)"),
                          {rc, QStringLiteral("Novák %1").arg(i)});
            conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, '1', :dn)"),
                          {rc, start});
            conn->execute(QStringLiteral("insert into Karta (Kod, ID) values (:k, :id)"), {card(i), i + 1});
            conn->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                                         "values (:rc, '1', :dn, :k, :dn2)"),
                          {rc, start, card(i), start});
            conn->execute(QStringLiteral("insert into PuvDochProMonitorovani (RC, OsobniCislo, DatumNastupu, Pritomnost) "
                                         "values (:rc, '1', :dn, 0)"),
                          {rc, start});
        }
        conn->commit();
    }
    QString card(int i) const
    {
        return (orvel ? QStringLiteral("00000C%1") : QStringLiteral("C%1")).arg(i, 4, 10, QLatin1Char('0'));
    }
    bool orvel = false;

    int count(const QString &tableAndCondition)
    {
        QSqlQuery q(conn->database());
        q.exec(QStringLiteral("select count(*) from ") + tableAndCondition);
        return q.next() ? q.value(0).toInt() : -1;
    }
    int stored() { return count(QStringLiteral("PuvodniDochazka")); }
    // Empty when every record became an attendance row of its card's holder
    // at the stamp the terminal gave, the road measured; otherwise what went
    // another road: passages of cards nobody held, records kept aside, rows
    // noted for a clock in doubt.
    QString offTheRoad()
    {
        const int unknown = count(QStringLiteral("HistoriePruchodu"));
        const int aside = count(QStringLiteral("OdlozeneZaznamy"));
        const int doubted = count(QStringLiteral("PuvodniDochazka where Poznamka is not null"));
        if (unknown == 0 && aside == 0 && doubted == 0)
            return {};
        return QStringLiteral("off the measured road: %1 passages of unknown cards, %2 records kept aside, "
                              "%3 rows of a clock in doubt")
            .arg(unknown)
            .arg(aside)
            .arg(doubted);
    }
};

// The records as the peers bind them, made before any clock starts.
struct Records {
    QVariantList time;
    QStringList rc, card;
    QVariant start;
    int count = 0;
    explicit Records(TConnection &conn, int records) : count(records)
    {
        start = conn.toDbValue(wall(EncodeDate(2024, 1, 1)));
        for (int i = 0; i < records; ++i) {
            time << conn.toDbValue(wall(firstStamp() + double(i) / 86400.0));
            rc << QStringLiteral("RC%1").arg(i % kCards);
            card << QStringLiteral("C%1").arg(i % kCards, 4, 10, QLatin1Char('0'));
        }
    }
};

// The program: a history read of the test driver's records through the
// queued writer (the read, the writer thread and its statements).
double historyRead(Database &db, QString &error)
{
    const TTerminalSettingsList terminals(*db.conn);
    const TOperationIDMappingList operations(*db.conn);
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, false);
    TOffLineTerminal terminal(*db.conn, &reporter, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"),
                              QStringLiteral("T1"), terminals);
    int counter = 0;
    const auto begin = std::chrono::steady_clock::now();
    const bool stored = terminal.ReadHistory(false, operations, counter, reporter);
    const auto end = std::chrono::steady_clock::now();
    if (!stored)
        error = reporter.GetLogText().left(400);
    return std::chrono::duration<double>(end - begin).count();
}

// The writer's three statements for each record, prepared once, in one
// transaction: the person holding the card, the attendance row, the person's
// presence.
double threeStatements(Database &db, const Records &r)
{
    const auto begin = std::chrono::steady_clock::now();
    QSqlDatabase d = db.conn->database();
    d.transaction();
    QSqlQuery person(d), insert(d), presence(d);
    person.setForwardOnly(true);
    person.prepare(QStringLiteral("select rc, osobniCislo, datumNastupu, datumPrideleni, datumVraceni from PrirazeniKarty "
                                  "where (kodKarty in (?, ?, ?)) order by datumPrideleni"));
    insert.prepare(QStringLiteral("insert into PuvodniDochazka (DatumCasOperace, RC, osobniCislo, datumNastupu, KodOperace, "
                                  "Terminal, Karta, VlozenoManualne, Uzivatel) values (?, ?, ?, ?, ?, ?, ?, 0, NULL)"));
    presence.prepare(QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = ?, KodOperace = ?, Pritomnost = ?, "
                                    "Terminal = ?, Poznamka = NULL where (rc = ?) and (osobniCislo = ?) and (datumNastupu = ?) "
                                    "and ((DatumCasOperace is Null) or (DatumCasOperace < ?))"));
    const QString operation = QStringLiteral("01"), terminal = QStringLiteral("T1");
    for (int i = 0; i < r.count; ++i) {
        for (int k = 0; k < 3; ++k)
            person.bindValue(k, r.card[i]);
        person.exec();
        if (!person.next())
            continue;
        const QVariant rc = person.value(0), oc = person.value(1), dn = person.value(2);
        person.finish();
        insert.bindValue(0, r.time[i]);
        insert.bindValue(1, rc);
        insert.bindValue(2, oc);
        insert.bindValue(3, dn);
        insert.bindValue(4, operation);
        insert.bindValue(5, terminal);
        insert.bindValue(6, r.card[i]);
        insert.exec();
        presence.bindValue(0, r.time[i]);
        presence.bindValue(1, operation);
        presence.bindValue(2, 1);
        presence.bindValue(3, terminal);
        presence.bindValue(4, rc);
        presence.bindValue(5, oc);
        presence.bindValue(6, dn);
        presence.bindValue(7, r.time[i]);
        presence.exec();
    }
    d.commit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Bare prepared inserts of the same rows in one transaction.
double bareInserts(Database &db, const Records &r)
{
    const auto begin = std::chrono::steady_clock::now();
    QSqlDatabase d = db.conn->database();
    d.transaction();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("insert into PuvodniDochazka (DatumCasOperace, RC, osobniCislo, datumNastupu, KodOperace, "
                             "Terminal, Karta, VlozenoManualne, Uzivatel) values (?, ?, ?, ?, ?, ?, ?, 0, NULL)"));
    const QString one = QStringLiteral("1"), operation = QStringLiteral("01"), terminal = QStringLiteral("T1");
    for (int i = 0; i < r.count; ++i) {
        q.bindValue(0, r.time[i]);
        q.bindValue(1, r.rc[i]);
        q.bindValue(2, one);
        q.bindValue(3, r.start);
        q.bindValue(4, operation);
        q.bindValue(5, terminal);
        q.bindValue(6, r.card[i]);
        q.exec();
    }
    d.commit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The queued writer alone, given the read's records (made before the clock
// starts) at once: from the first record handed over until the writer's
// thread has committed the last and ended. What the writer itself costs,
// without the terminal, the spool and the hand-over of the read.
double writerAlone(Database &db, int recordCount)
{
    const TTerminalSettingsList terminals(*db.conn);
    const TOperationIDMappingList operations(*db.conn);
    std::vector<TPendingRecord> records;
    records.reserve(size_t(recordCount));
    for (int i = 0; i < recordCount; ++i) {
        const TDateTime stamp = firstStamp() + double(i) / 86400.0;
        records.push_back({QStringLiteral("T1"), db.card(i % kCards), QStringLiteral("01"), stamp, stamp, i});
    }
    const auto begin = std::chrono::steady_clock::now();
    TThreadedHistoryWriter writer(true, *db.conn, operations, terminals, QStringLiteral("01"));
    for (const TPendingRecord &record : records)
        writer.AddRecord(record);
    writer.Finish();
    writer.stopThread();
    const auto end = std::chrono::steady_clock::now();
    return writer.AllStored() ? std::chrono::duration<double>(end - begin).count() : -1;
}

// Each iteration runs the history read, the writer alone and both peers on
// fresh databases, in turn first; the iteration's time is the read's, and the
// counters give every time, the ratios (the read or the writer / the peer)
// and the read's records per second. Repeat with --benchmark_repetitions=N.
void historyReadVsPeers(benchmark::State &state, bool firebird, int recordCount)
{
    constexpr int kContestants = 4; // the read, the three statements, bare inserts, the writer alone
    double totals[kContestants] = {};
    int turn = 0;
    for (auto _ : state) {
        Database dbs[kContestants] = {Database(false, firebird, recordCount), Database(false, firebird, recordCount),
                                      Database(false, firebird, recordCount), Database(false, firebird, recordCount)};
        const Records records(*dbs[0].conn, recordCount);
        double times[kContestants] = {};
        QString error;
        for (int k = 0; k < kContestants; ++k) {
            const int which = (turn + k) % kContestants;
            Database &db = dbs[which];
            switch (which) {
            case 0: times[which] = historyRead(db, error); break;
            case 1: times[which] = threeStatements(db, records); break;
            case 2: times[which] = bareInserts(db, records); break;
            default: times[which] = writerAlone(db, recordCount); break;
            }
        }
        ++turn;
        if (!error.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
        else if (times[3] < 0)
            state.SkipWithError("the writer alone did not store every record");
        else if (std::any_of(std::begin(dbs), std::end(dbs), [&](Database &db) { return db.stored() != recordCount; }))
            state.SkipWithError("not every record was stored");
        else if (const QString road = dbs[0].offTheRoad() + dbs[3].offTheRoad(); !road.isEmpty())
            state.SkipWithError(road.toUtf8().constData());
        state.SetIterationTime(times[0]);
        for (int k = 0; k < kContestants; ++k)
            totals[k] += times[k];
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = totals[0] / n * 1000;
    state.counters["three_statements_ms"] = totals[1] / n * 1000;
    state.counters["bare_inserts_ms"] = totals[2] / n * 1000;
    state.counters["writer_ms"] = totals[3] / n * 1000;
    state.counters["ratio_vs_three"] = totals[1] > 0 ? totals[0] / totals[1] : 0;
    state.counters["ratio_vs_bare"] = totals[2] > 0 ? totals[0] / totals[2] : 0;
    state.counters["writer_vs_bare"] = totals[2] > 0 ? totals[3] / totals[2] : 0;
    state.counters["records/s"] = totals[0] > 0 ? double(recordCount) * n / totals[0] : 0;
}

void BM_HistoryReadVsPeers(benchmark::State &state) { historyReadVsPeers(state, false, kRecords); }
void BM_FirebirdHistoryReadVsPeers(benchmark::State &state)
{
    historyReadVsPeers(state, true, fbbench::rows(kRecords));
}


// The Orvel terminal T1 on the simulator; the host reads it as the program does.
struct OrvelLine {
    Database db{true};
    kvorix::testkit::OrvelSimulator sim{30, 1};

    OrvelLine()
    {
        db.conn->execute(QStringLiteral("update Terminal set Driver = 'Orvel', C_TerminalType = 'ORVEL_T', "
                                        "C_CommType = 1, C_Host = '127.0.0.1', C_Port = :p, Parametry = :params"),
                         {sim.port(), QStringLiteral("Comm timeout=1000\rComm attempts=3")});
        db.conn->execute(QStringLiteral("update PovolenaOperaceTerminalu set KodOperaceVTerminalu = '1'"));
    }
    static constexpr int perRead = kRecords / 2;
    // The records of an iteration are the punches a right clock gave since
    // the terminal's last read: four every five seconds, the last a minute
    // ago. The first is less than a day before the last read (an older one
    // would be taken for a clock set back, and stored with a notice).
    QDateTime first;
    void stampUpToNow() { first = QDateTime::currentDateTime().addSecs(-qint64(kRecords) * 4 / 5 - 60); }
    // The records of the read n (0 or 1).
    void fill(int n)
    {
        for (int i = n * perRead; i < (n + 1) * perRead; ++i) {
            const QDateTime at = first.addSecs(qint64(i) * 4 / 5);
            sim.addRecord(kvorix::testkit::OrvelSimulator::record(db.card(i % kCards), at.date().year(),
                                                                  at.date().month(), at.date().day(), at.time().hour(),
                                                                  at.time().minute(), at.time().second(), 1));
        }
    }
    // Every record asked for through the driver, nothing stored; false when one failed.
    bool readDriverAlone(const TTerminalSettings &settings)
    {
        auto driver = TTerminalDriverInterface::Create(settings.Driver, false, QString(), QString(), 0, nullptr);
        const int handle = driver->registerTerminalSettings(settings);
        driver->beginCommunication(handle, 1, QString());
        bool threaded = false;
        const int count = driver->beginHistoryReceiving(handle, threaded);
        bool canContinue = false;
        for (bool last = count == 0; !last;) {
            THistoryRecord record;
            last = driver->receiveOfHistoryRecord(handle, record, canContinue);
        }
        driver->endHistoryReceiving(handle);
        driver->endCommunication(handle);
        driver->unRegisterTerminal(handle);
        return count == perRead && sim.historyCount() == 0;
    }
};

// The progress windows of the program without their widgets: each look at
// them still lets the application handle its events.
TAgentStatusNotificator::TWindows headlessWindows()
{
    TAgentStatusNotificator::TWindows windows;
    windows.progress = [](const QString &caption, bool) {
        return std::unique_ptr<TAbstractProgress>(std::make_unique<THeadlessProgress>(caption));
    };
    windows.splash = [](const QString &text, bool, bool) {
        return std::unique_ptr<TAbstractSplash>(std::make_unique<THeadlessSplash>(text));
    };
    return windows;
}

// Argument 0: the host as an agent reads, with no windows; 1: as the program
// reads, its windows polled, and the driver's calls made in a thread of their
// own while the windows keep answering.
void BM_OrvelReadHostAgainstDriverAlone(benchmark::State &state)
{
    const bool withWindows = state.range(0) != 0;
    OrvelLine line;
    const TTerminalSettingsList terminals(*line.db.conn);
    const TOperationIDMappingList operations(*line.db.conn);
    double driverSeconds = 0, hostSeconds = 0;
    for (auto _ : state) {
        line.stampUpToNow();
        double driver = 0, host = 0;
        for (int n = 0; n < 2; ++n) {
            line.fill(n);
            const auto begin = std::chrono::steady_clock::now();
            if (!line.readDriverAlone(terminals[0]))
                state.SkipWithError("the driver alone did not read every record");
            driver += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        line.db.conn->execute(QStringLiteral("delete from PuvodniDochazka"));
        TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), withWindows, false);
        if (withWindows)
            reporter.setWindows(headlessWindows());
        TOffLineTerminal terminal(*line.db.conn, &reporter, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"),
                                  QStringLiteral("T1"), terminals);
        for (int n = 0; n < 2; ++n) {
            line.fill(n);
            int counter = 0;
            const auto begin = std::chrono::steady_clock::now();
            if (!terminal.ReadHistory(false, operations, counter, reporter) || line.sim.historyCount() != 0)
                state.SkipWithError(reporter.GetLogText().left(400).toUtf8().constData());
            host += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        if (line.db.stored() != kRecords)
            state.SkipWithError("the host did not store every record");
        else if (const QString road = line.db.offTheRoad(); !road.isEmpty())
            state.SkipWithError(road.toUtf8().constData());
        state.SetIterationTime(host);
        driverSeconds += driver;
        hostSeconds += host;
    }
    state.counters["records/s"] = benchmark::Counter(double(kRecords) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["driver_alone_records/s"] = double(kRecords) * double(state.iterations()) / driverSeconds;
    state.counters["ratio"] = hostSeconds / driverSeconds;
}

BENCHMARK(BM_HistoryReadVsPeers)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvelReadHostAgainstDriverAlone)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The machine's zone named once, as the program does at its start: else
    // glibc looks at /etc/localtime at every local-time conversion.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
    QCoreApplication application(argc, argv);
    setProgramFolder(QStringLiteral(BENCH_PROGRAM_DIR));
    // The spools of the reads stay with the benchmark.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    if (fbbench::available())
        benchmark::RegisterBenchmark("BM_FirebirdHistoryReadVsPeers", BM_FirebirdHistoryReadVsPeers)
            ->Iterations(fbbench::shortRun() ? 1 : 3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
