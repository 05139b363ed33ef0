// A list over 1,000,000 attendance rows on SQLite: the time to its first
// screen, the jump to its last row (Ctrl+End: every row read, the last one
// current and shown) and the peak memory that takes, for a grid over a data
// set beside a grid over QSqlQueryModel on the same query. Each run is a
// process of its own, so that its peak memory is its own; the runs of the two
// alternate, so that both meet the same caches and the same load, and each
// pair prints its ratios.
//
//   dataset_list_bench [rows] [pairs]      (1000000 rows, 5 pairs)

#include "ListBenchSupport.h"
#include "TDataSet.h"
#include "TDataSetModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using listbench::createDatabase;
using listbench::paint;
using listbench::peakRssKb;
using listbench::rssKb;

// Both variants run this one text, so their times differ only by how the rows are read, kept and
// shown. Its order is the leading column of the index that createDatabase() makes, which lets
// SQLite deliver the rows in order without sorting them all first.
const QString kQuery = QStringLiteral("select * from PuvodniDochazka order by DatumCasOperace");

// One run: opens the list to its first screen, then jumps to its last row.
// Prints "name=value" lines for the parent.
int runChild(const QString &variant, const QString &path)
{
    // Taken after QApplication is up but before the connection, query and model exist, so that the
    // growth runOnce() computes from it leaves out the start of Qt itself.
    const long base = rssKb();
    QElapsedTimer clock;
    clock.start();
    // The order of these three matters: they are destroyed in reverse, the model before its data
    // set and the data set before its connection. The view, declared later still, goes before its
    // model.
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TDataSet> dataSet;
    std::unique_ptr<QAbstractItemModel> model;
    if (variant == QLatin1String("dataset")) {
        connection = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + path);
        dataSet = std::make_unique<TDataSet>(connection.get());
        dataSet->setSQL(kQuery);
        dataSet->open();
        model = std::make_unique<TDataSetModel>(dataSet.get());
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("list"));
        db.setDatabaseName(path);
        if (!db.open())
            return 1;
        auto m = std::make_unique<QSqlQueryModel>();
        // QSqlQueryModel reads only a first chunk of the rows here, as SQLite does not report a
        // result's size; the rest comes through fetchMore() in the jump below.
        m->setQuery(kQuery, db);
        model = std::move(m);
    }
    // The clock runs on from here, so the first-screen time includes this opening time.
    const qint64 opened = clock.nsecsElapsed();
    QTableView view;
    view.resize(1200, 800);
    view.setModel(model.get());
    view.show();
    paint(view);
    const qint64 firstScreen = clock.nsecsElapsed();
    // Read before the jump, this shows how many rows the model had reported for the first screen,
    // not the size of the table.
    const int firstRows = model->rowCount();
    const long firstRss = rssKb();

    // The jump to the last row, each the fastest way its own interface
    // offers: the data set's last(), the model's fetching to the end.
    clock.restart();
    const qint64 cpuBefore = listbench::cpuNs();
    if (dataSet) {
        dataSet->last();
    } else {
        // One fetchMore() brings only a further chunk, so it is repeated until the model has no
        // more to give.
        while (model->canFetchMore({}))
            model->fetchMore({});
    }
    // rowCount() has to be asked after the reading above; earlier it would give the last row
    // fetched so far. Making the row current also scrolls the view to it, so the painting that
    // follows is of the end of the list.
    view.setCurrentIndex(model->index(model->rowCount() - 1, 0));
    paint(view);
    const qint64 toEnd = clock.nsecsElapsed();
    const qint64 toEndCpu = listbench::cpuNs() - cpuBefore;
    // The names before the equals signs are the keys runOnce() looks up. A key renamed on one side
    // only would not fail but read as 0.
    std::printf("open_ns=%lld\nfirst_ns=%lld\nfirst_rows=%d\nbase_kb=%ld\nfirst_kb=%ld\nend_ns=%lld\nend_cpu_ns=%lld\n"
                "end_rows=%d\nend_kb=%ld\npeak_kb=%ld\n",
                static_cast<long long>(opened), static_cast<long long>(firstScreen), firstRows, base, firstRss,
                static_cast<long long>(toEnd), static_cast<long long>(toEndCpu), model->rowCount(), rssKb(),
                peakRssKb());
    return 0;
}

// One child's figures, converted from its output: times in milliseconds, memory in kilobytes.
struct Run {
    double openMs = 0, firstMs = 0, endMs = 0, endCpuMs = 0;
    long firstRows = 0, endRows = 0, growthKb = 0, endKb = 0, peakKb = 0;
};

Run runOnce(const QString &variant, const QString &path)
{
    QProcess child;
    // The program starts itself again; these three arguments make argc 4, which is what main()
    // tests for. The wait has no time limit, since QProcess would otherwise give up after 30
    // seconds. A child that returns 1 ends the whole benchmark.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the %s run failed: %s", qPrintable(variant), child.readAllStandardError().constData());
    QHash<QString, qint64> v;
    // A line such as "end_rows=1000000" is stored as end_rows with 1000000. The empty piece after
    // the last line break has no equals sign and is passed over.
    for (const QString &line : QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toLongLong());
    Run r;
    r.openMs = v.value(QStringLiteral("open_ns")) / 1e6;
    r.firstMs = v.value(QStringLiteral("first_ns")) / 1e6;
    r.endMs = v.value(QStringLiteral("end_ns")) / 1e6;
    r.endCpuMs = v.value(QStringLiteral("end_cpu_ns")) / 1e6;
    r.firstRows = long(v.value(QStringLiteral("first_rows")));
    r.endRows = long(v.value(QStringLiteral("end_rows")));
    r.growthKb = long(v.value(QStringLiteral("first_kb")) - v.value(QStringLiteral("base_kb")));
    r.endKb = long(v.value(QStringLiteral("end_kb")));
    r.peakKb = long(v.value(QStringLiteral("peak_kb")));
    return r;
}

// Takes its own copy, because sorting would disturb the caller's order of runs. The vector must
// not be empty. Of 5 values it gives the third smallest; of an even number the upper of the middle
// two, so of 4 also the third.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        // Must be set before QApplication is made, which picks its platform then. A platform
        // already named in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // The parent shows no window, but needs an application object for applicationFilePath().
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.db"));
    QElapsedTimer clock;
    clock.start();
    // Written once, by the parent, so that neither its time nor its memory enters a child's
    // figures; every run then reads the same file.
    createDatabase(path, rows);
    std::printf("%d rows written in %.1f s; query: %s\n", rows, clock.elapsed() / 1000.0, qPrintable(kQuery));
    std::printf("load average at the start: %s\n", qPrintable(listbench::loadAverage()));

    // The order is relied on below: index 0 is the data set, index 1 its peer.
    const QStringList variants = {QStringLiteral("dataset"), QStringLiteral("qsqlquerymodel")};
    QHash<QString, std::vector<Run>> results;
    std::vector<double> firstRatios, endRatios, endCpuRatios, peakRatios;
    std::printf("\n%-6s %28s %28s %28s %22s\n", "pair", "first screen (ratio)", "jump to the last row (ratio)",
                "its processor time (ratio)", "peak RSS (ratio)");
    for (int i = 0; i < pairs; ++i) {
        // Alternated, and the order swapped every other pair: neither always runs first.
        const Run a = runOnce(variants[i % 2], path);
        const Run b = runOnce(variants[1 - i % 2], path);
        // Puts the results back by variant, whichever ran first: for i = 0 the data set is a, for
        // i = 1 it is b.
        const Run &ours = i % 2 == 0 ? a : b;
        const Run &peer = i % 2 == 0 ? b : a;
        results[variants[0]].push_back(ours);
        results[variants[1]].push_back(peer);
        // Each ratio is taken within a pair, whose runs are neighbours in time, so a change of
        // load between pairs distorts it less. Below 1 the data set is the better.
        firstRatios.push_back(ours.firstMs / peer.firstMs);
        endRatios.push_back(ours.endMs / peer.endMs);
        endCpuRatios.push_back(ours.endCpuMs / peer.endCpuMs);
        peakRatios.push_back(double(ours.peakKb) / double(peer.peakKb));
        std::printf("%-6d %7.1f / %7.1f ms (%4.2f) %7.0f / %7.0f ms (%4.2f) %7.0f / %7.0f ms (%4.2f) %6.0f / %6.0f MB "
                    "(%4.2f)\n",
                    i + 1, ours.firstMs, peer.firstMs, firstRatios.back(), ours.endMs, peer.endMs, endRatios.back(),
                    ours.endCpuMs, peer.endCpuMs, endCpuRatios.back(), ours.peakKb / 1024.0, peer.peakKb / 1024.0,
                    peakRatios.back());
    }

    std::printf("\n%-26s %10s %12s %6s %11s %12s %8s %11s %10s\n", "median of runs", "opened", "first screen", "rows",
                "RSS growth", "last row", "rows", "RSS at end", "peak RSS");
    for (int k = 0; k < 2; ++k) {
        // Opening, first screen, last row and peak are medians over the runs; the row counts, the
        // growth and the memory at the end are those of the first run.
        const std::vector<Run> &rs = results[variants[k]];
        std::vector<double> o, f, e, p;
        for (const Run &r : rs) {
            o.push_back(r.openMs);
            f.push_back(r.firstMs);
            e.push_back(r.endMs);
            p.push_back(r.peakKb);
        }
        std::printf("%-26s %7.1f ms %9.1f ms %6ld %8.1f MB %9.0f ms %8ld %8.1f MB %7.1f MB\n",
                    k == 0 ? "data set + TDataSetModel" : "QSqlQueryModel", median(o), median(f), rs.front().firstRows,
                    rs.front().growthKb / 1024.0, median(e), rs.front().endRows, rs.front().endKb / 1024.0,
                    median(p) / 1024.0);
    }
    std::printf("\ndata set / QSqlQueryModel, median of %d pairs (worst pair):\n", pairs);
    // The worst pair is the largest ratio, since ours is the numerator. The goals are only
    // printed: the exit code stays 0 whatever the ratios are.
    std::printf("  jump to the last row: %.2f (%.2f)   goal: at most 1.0\n", median(endRatios),
                *std::max_element(endRatios.begin(), endRatios.end()));
    std::printf("  its processor time:   %.2f (%.2f)\n", median(endCpuRatios),
                *std::max_element(endCpuRatios.begin(), endCpuRatios.end()));
    std::printf("  peak memory:          %.2f (%.2f)   goal: at most 1.0\n", median(peakRatios),
                *std::max_element(peakRatios.begin(), peakRatios.end()));
    std::printf("  first screen:         %.2f (%.2f)\n", median(firstRatios),
                *std::max_element(firstRatios.begin(), firstRatios.end()));
    std::printf("load average at the end: %s\n", qPrintable(listbench::loadAverage()));
    return 0;
}
