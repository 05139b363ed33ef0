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

#include "FirebirdBench.h"
#include "OrvelSimulator.h"
#include "ProgramFolder.h"
#include "TAbstractSplash.h"
#include "TAgentStatusNotificator.h"
#include "THeadlessProgress.h"
#include "TConnection.h"
#include "TOffLineTerminal.h"
#include "TOperationIDMappingList.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"
#include "TThreadedHistoryWriter.h"

#include <QCoreApplication>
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

// A database with the tables a history read touches, a terminal of the test
// driver serving the records, and the persons who hold its cards.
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
        } else {
            conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("b.db"));
        }
        conn->open();
        const char *tables[] = {
            "create table Terminal (Kod varchar(10) not null primary key, Popis varchar(40) not null, "
            "KodUrceni smallint not null, TextNaTerminalu varchar(40), KodRidicihoTerminalu varchar(10), "
            "NegenerovatPrava_Saldo smallint, PouzitKodKarty2 smallint, BezMonitorovani smallint, "
            "GenerovatNastaveniBezCasu smallint, IgnorovatNeznamaIDMedia smallint, NegenerovatSablony smallint, "
            "ZapisovatDoLOGSouboru smallint, LOGSoubor varchar(255), Driver varchar(40), C_TerminalType varchar(25), "
            "C_CommType smallint, C_Host varchar(100), C_Port integer, C_ComPort varchar(25), C_BaudRate smallint, "
            "C_Parity smallint, Parametry text, NazevPocitace varchar(40), useRemoteBroker smallint, "
            "remoteBrokerHost varchar(100), remoteBrokerPort integer, remoteBrokerLineCode varchar(25), "
            "MaskaCtecek integer, MaskaRele integer, OdesilatNactenaDataMailem smallint, MAILSoubor varchar(255), "
            "SMTPServer varchar(100), SMTPport integer, Odesilatel varchar(100), Prijemce varchar(255), "
            "Uzivatel varchar(100), Heslo varchar(100))",
            "create table OperaceDochazky (Kod varchar(10) not null primary key, PritomnostProMonitorovani smallint)",
            "create table PovolenaOperaceTerminalu (Terminal varchar(10) not null, Operace varchar(10) not null, "
            "PoradoveCislo integer not null, KodOperaceVTerminalu varchar(10), OteviratZamek integer, KodZamku varchar(10), "
            "primary key (Terminal, Operace, PoradoveCislo))",
            "create table PrirazeniKarty (RC varchar(15) not null, OsobniCislo varchar(15) not null, DatumNastupu datetime not null, "
            "KodKarty varchar(25) not null, DatumPrideleni datetime not null, DatumVraceni datetime, CasVraceni datetime, "
            "CasPrideleni datetime, "
            "primary key (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni))",
            "create index PrirazeniKarty_KodKarty on PrirazeniKarty (KodKarty, DatumPrideleni)",
            "create table PuvodniDochazka (RC varchar(15) not null, OsobniCislo varchar(15) not null, "
            "DatumNastupu datetime not null, DatumCasOperace datetime not null, KodOperace varchar(10) not null, "
            "Terminal varchar(10), Karta varchar(25), VlozenoManualne smallint not null, Uzivatel varchar(25), "
            "Poznamka varchar(40), primary key (RC, OsobniCislo, DatumNastupu, DatumCasOperace))",
            "create index PuvodniDochazka_DatumCasOperace on PuvodniDochazka (DatumCasOperace)",
            "create table PuvDochProMonitorovani (RC varchar(15) not null, OsobniCislo varchar(15) not null, "
            "DatumNastupu datetime not null, DatumCasOperace datetime, KodOperace varchar(10), Pritomnost smallint not null, "
            "Terminal varchar(10), Poznamka varchar(40), primary key (RC, OsobniCislo, DatumNastupu))",
            "create table StavTerminalu (KodTerminalu varchar(10) not null primary key, CasPoslednihoNacteni datetime, "
            "NeuspesnychNacteni integer, CasPoslednihoNastaveni datetime, NeuspesnychNastaveni integer)",
            // Reads a terminal has not confirmed yet, kept for every computer of a server.
            "create table NepotvrzenaCteni (KodTerminalu char(10) not null, Cteni char(36) not null, "
            "Poradi integer not null, Kopie char(64), Od datetime, Ulozeno smallint default 0 not null, "
            "Potvrzeno smallint default 0 not null, DalsiPrvni char(250), DalsiZCteni integer, DalsiPozice integer, "
            "PosledniZustava integer, primary key (KodTerminalu, Cteni))",
            "create table ZaznamyNepotvrzenychCteni (KodTerminalu char(10) not null, Cteni char(36) not null, "
            "Davka integer not null, Zaznamy blob not null, primary key (KodTerminalu, Cteni, Davka))",
            // What each computer's account holds in its spool, and records kept aside.
            "create table CekajiciZaznamy (KodTerminalu char(10) not null, Pocitac char(64) not null, "
            "Ucet char(64) not null, Pocet integer default 0 not null, Zmeneno datetime, "
            "primary key (KodTerminalu, Pocitac, Ucet))",
            "create table OdlozeneZaznamy (Zaznam char(36) not null primary key, KodTerminalu varchar(250) not null, "
            "Karta varchar(250), KodOperace varchar(250), DatumCas varchar(40), Duvod varchar(250), "
            "Odlozeno datetime not null)",
        };
        for (const char *table : tables) {
            QString text = QLatin1String(table);
            if (firebird)
                text.replace(QLatin1String("datetime"), QLatin1String("timestamp"))
                    .replace(QLatin1String("Parametry text"), QLatin1String("Parametry varchar(2000)"));
            conn->execute(text);
        }
        const QString params = QStringLiteral("Generate=%1|%2|%3\r\nThreadedWriting=1")
                                   .arg(records)
                                   .arg(kCards)
                                   .arg(QString::number(firstStamp(), 'g', 17));
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, Parametry, SMTPport, remoteBrokerPort) "
                                     "values ('T1', 'Terminál', 1, 'TestDriver', :p, 25, 15500)"),
                      {params});
        conn->execute(QStringLiteral("insert into OperaceDochazky values ('01', 1)"));
        conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu values ('T1', '01', 1, '01', 0, NULL)"));
        const QDateTime start = wall(EncodeDate(2024, 1, 1));
        conn->beginTransaction();
        for (int i = 0; i < kCards; ++i) {
            const QString rc = QStringLiteral("RC%1").arg(i);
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

    int stored()
    {
        QSqlQuery q(conn->database());
        q.exec(QStringLiteral("select count(*) from PuvodniDochazka"));
        return q.next() ? q.value(0).toInt() : -1;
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
    for (int i = 0; i < recordCount; ++i)
        records.push_back({QStringLiteral("T1"), db.card(i % kCards), QStringLiteral("01"),
                           firstStamp() + double(i) / 86400.0, i});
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
    // The records of the read n (0 or 1).
    void fill(int n)
    {
        const QDateTime first = wall(firstStamp());
        for (int i = n * perRead; i < (n + 1) * perRead; ++i) {
            const QDateTime at = first.addSecs(i);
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
