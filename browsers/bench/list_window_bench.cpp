// A list window over 1,000,000 attendance rows on SQLite, ordered by its
// named order setting, beside a grid over QSqlQueryModel on the same statement:
// the time to the first screen and to the end when scrolled there, and the
// memory that takes. The list window's time includes everything it does when
// it opens: its fields and origins, rights, filter and column settings, the
// composed statement, and the record count. Each run is a process of its own,
// so that its peak memory is its own. The first screens are measured in pairs
// (the two alternate, the order swapped every other pair), each pair printing
// its ratio; a few pairs go on to the end. The first screen is there when the
// grid's first paint is done; the list window's record count, which runs
// right after it, is printed apart. Every run takes the same processor.
// Beside each pair's ratio of real time
// the ratio of the processor time the two took to their first screens, less
// swayed by a busy machine. Last, the plain grid is paired with itself the
// same way: how far one pair's ratio strays where the two do the same work.
//
//   browsers_list_bench [rows] [pairs] [pairs to the end] [pairs of the grid with itself]
//                                                     (1000000 rows, 25 pairs, 3 to the end, 10 with itself)
//
// With --firebird first, the same on a database of the Firebird server of the
// environment (FirebirdBench.h), QSqlQueryModel on Qt's Firebird driver
// (200000 rows by default; with KVORIX_BENCH_SHORT=1, 20000 rows, 3 pairs,
// 1 to the end and none with itself).
//
// With --own-condition (after --firebird, if given), the pairs are two list
// windows instead, both under a row restriction (half the persons), which
// they read the table through (on SQLite a copy of its allowed rows, on
// Firebird a derived table), with a named filter chosen (one operation of
// four): in one the filter's condition is an own SQL condition, in the other
// the same condition as a field condition.

#include "FirebirdBench.h"
#include "ListBenchSupport.h"
#include "../tests/OwnConditionFilter.h"
#include "FilterConditions.h"
#include "DBPlatform.h"
#include "RestrictedStatement.h"
#include "TAbstractClientServerBrowser.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDBGrid.h"
#include "TGConfigurationContainer.h"
#include "TOrderAndGroupingSettings.h"
#include "StandardIcons.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <sched.h>

namespace {

using listbench::paint;
using listbench::peakRssKb;
using listbench::rssKb;

const QString kTable = QStringLiteral("select * from PuvodniDochazka");
const QString kQuery = kTable + QStringLiteral("\norder by DatumCasOperace");

class BenchServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    std::shared_ptr<const TRestrictedTables> restricted;
    TConnection *connection() const override { return conn; }
    bool mayDefineOwnConditions(const QString &) const override { return true; }
    std::shared_ptr<const TRestrictedTables> restrictedTables() const override { return restricted; }
};

class AttendanceList : public TAbstractClientServerBrowser {
public:
    using TAbstractClientServerBrowser::TAbstractClientServerBrowser;
    QString className() const override { return QStringLiteral("TSeznamDochazky"); }
    TDataSet *GetDefaultDataSet() override
    {
        m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        m_query->setSQL(kTable);
        return m_query.get();
    }

private:
    std::unique_ptr<TDataSet> m_query;
};

// Whether a view's viewport has been painted.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget *viewport) { viewport->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen = seen || event->type() == QEvent::Paint;
        return false;
    }
    bool seen = false;
};

// The database of the runs: a SQLite file, or a connection string.
QString connectionStringOf(const QString &path)
{
    return path.startsWith(QLatin1String("Provider=")) ? path : QStringLiteral("Provider=SQLite;Data Source=") + path;
}

// The attendance table and the tables the list window reads at its opening,
// on the Firebird server, filled as listbench::createDatabase fills SQLite's.
void createFirebirdTables(TConnection &conn, int rows)
{
    conn.execute(QStringLiteral("create table PuvodniDochazka (RC varchar(15) not null, OsobniCislo varchar(15) not null, "
                                "DatumNastupu timestamp not null, DatumCasOperace timestamp not null, "
                                "KodOperace varchar(10) not null, Terminal varchar(10), Karta varchar(25), "
                                "VlozenoManualne smallint default 0 not null, Uzivatel varchar(25), Poznamka varchar(40), "
                                "primary key (RC, OsobniCislo, DatumNastupu, DatumCasOperace))"));
    conn.execute(QStringLiteral("create index PuvodniDochazkaDatumCasOperace on PuvodniDochazka (DatumCasOperace, RC, "
                                "OsobniCislo, DatumNastupu)"));
    conn.executeDirect(fbbench::fillBlock(rows, QStringLiteral(
        "insert into PuvodniDochazka values (lpad(cast(mod(:i, 400) as varchar(6)), 6, '0') || '/' || "
        "lpad(cast(mod(:i, 400) as varchar(4)), 4, '0'), cast(mod(:i, 400) as varchar(15)), "
        "timestamp '2015-01-01 00:00:00', dateadd(:i minute to timestamp '2020-01-01 00:00:00'), "
        "cast(mod(:i, 4) as varchar(10)), 'T' || mod(:i, 7), lpad(cast(mod(:i, 400) as varchar(10)), 10, '0'), 0, "
        "null, null)")));
    conn.execute(QStringLiteral("create table SYS_BVAR_CONTEXT (applicationID varchar(15) not null, GContext "
                                "varchar(40) not null, Name varchar(40) not null, Val blob sub_type 0, GComment "
                                "varchar(100), primary key (applicationID, GContext, Name))"));
    conn.execute(QStringLiteral("create table SYS_FLT (applicationID varchar(15) not null, UserName varchar(25) not "
                                "null, TypeNumber smallint not null, BrowserClassName varchar(40) not null, "
                                "FilterName varchar(40) not null, FilterCCF blob sub_type 0, GPublic smallint, primary "
                                "key (applicationID, UserName, TypeNumber, BrowserClassName, FilterName))"));
}

int runChild(const QString &variant, const QString &path, bool toTheEnd)
{
    const long base = rssKb();
    const qint64 cpuStart = listbench::cpuNs();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TConnection> connection;
    BenchServices services;
    TGConfigurationContainer settings;
    std::unique_ptr<AttendanceList> list;
    std::unique_ptr<QSqlQueryModel> model;
    std::unique_ptr<QTableView> plainView;
    QTableView *view = nullptr;
    if (variant.startsWith(QLatin1String("listwindow"))) {
        // The program's style, as the program sets it at its start.
        readStandardIconsOnDemand();
        connection = std::make_unique<TConnection>(connectionStringOf(path));
        services.conn = connection.get();
        TBrowserServices::install(&services);
        if (variant != QLatin1String("listwindow")) {
            // Half the persons, and the filter of one operation of four, as an
            // own condition or a field condition.
            services.restricted = std::make_shared<const TRestrictedTables>(withStatementReader(
                {{QStringLiteral("PuvodniDochazka"), QStringLiteral("(PuvodniDochazka.RC < '000200/0200')"), {}}},
                getDBPlatformOfConnection(*connection), {QStringLiteral("PUVODNIDOCHAZKA")}));
            const TGConfigurationContainer::Ptr filter =
                variant.endsWith(QLatin1String("own"))
                    ? ownConditionFilter(QStringLiteral("KodOperace = '1'"))
                    : fieldConditionFilter(QStringLiteral("KodOperace"), foEqual, QStringLiteral("1"));
            TGConfigurationContainer *filterSettings = settings.setContext(QStringLiteral("FilterSettings"), true);
            settings.setContext(QString(), false);
            TBrowserFilter filters(QStringLiteral("SYS_FLT"), 0, QStringLiteral("TSeznamDochazky"), nullptr,
                                   filterSettings);
            const QString name = QStringLiteral("Operace 1");
            QStringList names;
            filters.GetFilterNames(names);
            if (!names.contains(name))
                filters.insertFilter(name, *filter, false);
            else {
                TGConfigurationContainer stored;
                TRowAsRead loaded = filters.loadRow({QStringLiteral("¤"), name, false, {}}, stored);
                filters.updateFilter(loaded, *filter);
            }
            filters.SetActualFilterName(name);
        }
        // The user's order setting: by the time of the operation.
        TOrderAndGroupingSettings orders(settings.setUnSortedContext(QStringLiteral("OrderSettings"), true), nullptr);
        settings.setContext(QString(), false);
        QString name = QStringLiteral("Datum a čas");
        orders.createSetting(name);
        orders.storeOrder(name, QStringLiteral("DatumCasOperace"));
        orders.setCurrentSetting(name);
        list.reset(createForm<AttendanceList>(nullptr, &settings));
        list->resize(1200, 800);
        list->show();
        view = list->grid();
    } else {
        const TConnectionString cs(connectionStringOf(path));
        QSqlDatabase db = QSqlDatabase::addDatabase(cs.driverName(), QStringLiteral("list"));
        db.setDatabaseName(cs.value(QStringLiteral("Data Source")));
        db.setUserName(cs.value(QStringLiteral("User ID")));
        db.setPassword(cs.value(QStringLiteral("Password")));
        if (cs.driverName() == QLatin1String("QIBASE"))
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open())
            return 1;
        model = std::make_unique<QSqlQueryModel>();
        model->setQuery(kQuery, db);
        plainView = std::make_unique<QTableView>();
        // Rows as high as the list window's, so that the two show the same
        // rows: Qt's own rows are higher (26 rows to the list window's 40).
        plainView->verticalHeader()->setDefaultSectionSize(plainView->fontMetrics().height() + 4);
        plainView->resize(1200, 800);
        plainView->setModel(model.get());
        plainView->show();
        view = plainView.get();
    }
    // The first screen: the window shown and its grid painted. What that
    // paint sets off (the list window counts its records then) runs in the
    // next turn of the event loop, the screen already there.
    PaintSeen painted(view->viewport());
    QApplication::processEvents();
    if (!painted.seen)
        view->viewport()->grab();
    const qint64 firstScreen = clock.nsecsElapsed();
    const qint64 firstScreenCpu = listbench::cpuNs() - cpuStart;
    QApplication::processEvents();
    const qint64 settled = clock.nsecsElapsed();
    const int firstRows = view->model()->rowCount();
    const int shownRows = view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1;
    int shownColumns = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        shownColumns += !view->isColumnHidden(c) && view->columnViewportPosition(c) < view->viewport()->width();
    const long firstRss = rssKb();

    clock.restart();
    if (toTheEnd) {
        while (view->model()->canFetchMore({}))
            view->model()->fetchMore({});
        view->scrollToBottom();
        paint(*view);
    }
    const qint64 toEnd = clock.nsecsElapsed();
    std::printf("settled_ns=%lld\nfirst_cpu_ns=%lld\nshown_rows=%d\nshown_columns=%d\n",
                static_cast<long long>(settled), static_cast<long long>(firstScreenCpu), shownRows, shownColumns);
    std::printf("first_ns=%lld\nfirst_rows=%d\nbase_kb=%ld\nfirst_kb=%ld\nend_ns=%lld\nend_rows=%d\nend_kb=%ld\n"
                "peak_kb=%ld\ncount=%d\n",
                static_cast<long long>(firstScreen), firstRows, base, firstRss, static_cast<long long>(toEnd),
                view->model()->rowCount(), rssKb(), peakRssKb(), list ? list->recordCount() : -1);
    if (list)
        std::printf("statement=%s\n", qPrintable(list->GetDataSet()->sql().replace(u'\n', u' ')));
    list.reset();
    TBrowserServices::install(nullptr);
    return 0;
}

struct Run {
    double firstMs = 0, firstCpuMs = 0, settledMs = 0, endMs = 0;
    long firstRows = 0, endRows = 0, growthKb = 0, endKb = 0, peakKb = 0, count = 0, shownRows = 0, shownColumns = 0;
    QString statement;
};

// The processor every run takes: the first the benchmark may use. Left to the
// scheduler, the children of a pair went to the two processors in turn (the
// parent wakes where the last child ended), the first of each pair always to
// the same one, and one processor of a machine may be slower than the other.
int runProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                return cpu;
    return -1;
}

Run runOnce(const QString &variant, const QString &path, bool toTheEnd)
{
    QProcess child;
    static const int processor = runProcessor();
    child.setChildProcessModifier([] {
        if (processor < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), variant, path, toTheEnd ? QStringLiteral("end") : QStringLiteral("first")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the %s run failed: %s", qPrintable(variant), child.readAllStandardError().constData());
    QHash<QString, qint64> v;
    Run r;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("statement=")))
            r.statement = line.section(QLatin1Char('='), 1);
        else if (line.contains(QLatin1Char('=')))
            v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toLongLong());
    r.firstMs = v.value(QStringLiteral("first_ns")) / 1e6;
    r.firstCpuMs = v.value(QStringLiteral("first_cpu_ns")) / 1e6;
    r.settledMs = v.value(QStringLiteral("settled_ns")) / 1e6;
    r.endMs = v.value(QStringLiteral("end_ns")) / 1e6;
    r.firstRows = long(v.value(QStringLiteral("first_rows")));
    r.endRows = long(v.value(QStringLiteral("end_rows")));
    r.growthKb = long(v.value(QStringLiteral("first_kb")) - v.value(QStringLiteral("base_kb")));
    r.endKb = long(v.value(QStringLiteral("end_kb")));
    r.peakKb = long(v.value(QStringLiteral("peak_kb")));
    r.count = long(v.value(QStringLiteral("count")));
    r.shownRows = long(v.value(QStringLiteral("shown_rows")));
    r.shownColumns = long(v.value(QStringLiteral("shown_columns")));
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), qstrcmp(argv[4], "end") == 0);
    }
    QCoreApplication app(argc, argv);
    bool noServer = false;
    const bool firebird = fbbench::takeFirebirdArgument(argc, argv, noServer);
    if (noServer)
        return 0;
    const bool ownCondition = argc > 1 && qstrcmp(argv[1], "--own-condition") == 0;
    if (ownCondition) {
        --argc;
        ++argv;
    }
    const bool shortRun = firebird && fbbench::shortRun();
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : shortRun ? 20000 : firebird ? 200000 : 1000000;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : shortRun ? 3 : 25;
    const int endPairs = argc > 3 ? QByteArray(argv[3]).toInt() : shortRun ? 1 : 3;
    const int selfPairs = argc > 4 ? QByteArray(argv[4]).toInt() : shortRun ? 0 : 10;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("list.db"));
    std::optional<fbbench::Database> server;
    QElapsedTimer clock;
    clock.start();
    if (firebird) {
        server.emplace();
        path = server->connectionString;
        TConnection conn(path);
        createFirebirdTables(conn, rows);
    } else {
        listbench::createDatabase(path, rows);
    }
    if (!firebird) {
        // The list keeps its named filters in the filter table, and looks for
        // the row colours shared by every user in the public variables.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("create"));
        QSqlQuery(db).exec(QStringLiteral("create table SYS_BVAR_CONTEXT (applicationID char(15) not null, GContext "
                                          "char(40) not null, Name char(40) not null, Val blob, GComment char(100), "
                                          "primary key (applicationID, GContext, Name))"));
        QSqlQuery(db).exec(QStringLiteral("create table SYS_FLT (applicationID char(15) not null, UserName char(25) not "
                                          "null, TypeNumber smallint not null, BrowserClassName char(40) not null, "
                                          "FilterName char(40) not null, FilterCCF blob, GPublic smallint, primary key "
                                          "(applicationID, UserName, TypeNumber, BrowserClassName, FilterName))"));
        // Closed, so that the runs find the database as a program finds it at
        // its start: no other connection, no write-ahead log of the million rows.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("create"));
    std::printf("%d rows written %s in %.1f s; statement: %s\n", rows, firebird ? "on the Firebird server" : "into SQLite",
                clock.elapsed() / 1000.0,
                qPrintable(QString(kQuery).replace(u'\n', u' ')));
    std::printf("load average at the start: %s; every run on processor %d\n", qPrintable(listbench::loadAverage()),
                runProcessor());

    const QStringList variants = ownCondition
        ? QStringList{QStringLiteral("listwindow-own"), QStringLiteral("listwindow-field")}
        : QStringList{QStringLiteral("listwindow"), QStringLiteral("qsqlquerymodel")};
    const char *peerName = ownCondition ? "field condition" : "QSqlQueryModel";
    QHash<QString, std::vector<Run>> results;
    std::vector<double> ratios, cpuRatios;
    // A pair run first and not counted: the first process after the database
    // was written would pay for what every later one finds ready.
    runOnce(variants[0], path, false);
    runOnce(variants[1], path, false);
    std::printf("\n%-6s %14s %14s %7s %10s %28s %14s\n", "pair", ownCondition ? "own condition" : "list window",
                peerName, "ratio", "CPU ratio", "list window with its count", "peer's");
    for (int i = 0; i < pairs + endPairs; ++i) {
        const bool toTheEnd = i >= pairs;
        // Alternated, and the order swapped every other pair: neither always runs first.
        const Run a = runOnce(variants[i % 2], path, toTheEnd);
        const Run b = runOnce(variants[1 - i % 2], path, toTheEnd);
        const Run &ours = i % 2 == 0 ? a : b;
        const Run &peer = i % 2 == 0 ? b : a;
        results[variants[0]].push_back(ours);
        results[variants[1]].push_back(peer);
        ratios.push_back(ours.firstMs / peer.firstMs);
        cpuRatios.push_back(ours.firstCpuMs / peer.firstCpuMs);
        std::printf("%-6d %11.1f ms %11.1f ms %7.2f %10.2f %25.1f ms %11.1f ms%s\n", i + 1, ours.firstMs,
                    peer.firstMs, ratios.back(), cpuRatios.back(), ours.settledMs, peer.settledMs,
                    toTheEnd ? "   (and on to the end)" : "");
    }

    std::printf("\n%-28s %12s %6s %11s %12s %8s %11s %10s\n", "median of runs", "first screen", "rows", "RSS growth",
                "to the end", "rows", "RSS at end", "peak RSS");
    for (int k = 0; k < 2; ++k) {
        const std::vector<Run> &rs = results[variants[k]];
        std::vector<double> f, e;
        long peak = 0;
        for (size_t i = 0; i < rs.size(); ++i) {
            f.push_back(rs[i].firstMs);
            if (int(i) >= pairs) {
                e.push_back(rs[i].endMs);
                peak = std::max(peak, rs[i].peakKb);
            }
        }
        const Run &last = rs.back();
        std::printf("%-28s %9.1f ms %6ld %8.1f MB %9.0f ms %8ld %8.1f MB %7.1f MB\n",
                    k == 0 ? (ownCondition ? "own condition" : "list window (TDBGrid)")
                           : (ownCondition ? "field condition" : "QSqlQueryModel + QTableView"),
                    median(f), last.firstRows,
                    last.growthKb / 1024.0, e.empty() ? 0.0 : median(e), last.endRows, last.endKb / 1024.0,
                    peak / 1024.0);
    }
    std::printf("\nrecord count of the list window: %ld\n", results[variants[0]].front().count);
    std::printf("statement of the list window: %s\n", qPrintable(results[variants[0]].front().statement));
    if (ownCondition) {
        std::vector<double> settled;
        for (size_t i = 0; i < results[variants[0]].size(); ++i)
            settled.push_back(results[variants[0]][i].settledMs / results[variants[1]][i].settledMs);
        std::printf("record count of the peer: %ld\nstatement of the peer: %s\n", results[variants[1]].front().count,
                    qPrintable(results[variants[1]].front().statement));
        std::printf("with the record count, own condition / field condition: median %.2f, worst %.2f\n",
                    median(settled), *std::max_element(settled.begin(), settled.end()));
    }
    std::printf("first screen shown: list window %ld rows of %ld columns, QTableView %ld rows of %ld columns\n",
                results[variants[0]].front().shownRows, results[variants[0]].front().shownColumns,
                results[variants[1]].front().shownRows, results[variants[1]].front().shownColumns);
    const double worst = *std::max_element(ratios.begin(), ratios.end());
    const long above = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 1.2; });
    std::printf("first screen, %s / %s, %zu pairs: median %.2f, worst %.2f, %ld above 1.2 "
                "(goal: at most 1.2 in every pair)\n",
                ownCondition ? "own condition" : "list window", peerName, ratios.size(), median(ratios), worst, above);
    std::printf("the same in processor time: median %.2f, worst %.2f\n", median(cpuRatios),
                *std::max_element(cpuRatios.begin(), cpuRatios.end()));
    if (selfPairs > 0) {
        std::vector<double> own;
        for (int i = 0; i < selfPairs; ++i) {
            const Run a = runOnce(variants[1], path, false);
            const Run b = runOnce(variants[1], path, false);
            own.push_back(a.firstMs / b.firstMs);
        }
        std::printf("%s / %s, %d pairs run the same way: median %.2f, from %.2f to %.2f, %ld above 1.2\n",
                    peerName, peerName, selfPairs, median(own), *std::min_element(own.begin(), own.end()),
                    *std::max_element(own.begin(), own.end()),
                    long(std::count_if(own.begin(), own.end(), [](double r) { return r > 1.2; })));
    }
    std::printf("load average at the end: %s\n", qPrintable(listbench::loadAverage()));
    return 0;
}
