// A list over 1,000,000 attendance rows on SQLite: the time to its first
// screen and to the end when scrolled there, and the memory that takes, for a
// grid over a data set beside a grid over QSqlQueryModel on the same query.
// Each run is a process of its own, so that its peak memory is its own.
//
//   dataset_list_bench [rows] [runs]      (1000000 rows, 3 runs of each)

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

const QString kQuery = QStringLiteral("select * from PuvodniDochazka order by DatumCasOperace");

// One run: opens the list to its first screen, then reads to its end and
// shows the last screen. Prints "name=value" lines for the parent.
int runChild(const QString &variant, const QString &path)
{
    const long base = rssKb();
    QElapsedTimer clock;
    clock.start();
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
        m->setQuery(kQuery, db);
        model = std::move(m);
    }
    const qint64 opened = clock.nsecsElapsed();
    QTableView view;
    view.resize(1200, 800);
    view.setModel(model.get());
    view.show();
    paint(view);
    const qint64 firstScreen = clock.nsecsElapsed();
    const int firstRows = model->rowCount();
    const long firstRss = rssKb();

    clock.restart();
    while (model->canFetchMore({}))
        model->fetchMore({});
    view.scrollToBottom();
    paint(view);
    const qint64 toEnd = clock.nsecsElapsed();
    std::printf("open_ns=%lld\nfirst_ns=%lld\nfirst_rows=%d\nbase_kb=%ld\nfirst_kb=%ld\nend_ns=%lld\nend_rows=%d\nend_kb=%ld\npeak_kb=%ld\n",
                static_cast<long long>(opened), static_cast<long long>(firstScreen), firstRows, base, firstRss, static_cast<long long>(toEnd),
                model->rowCount(), rssKb(), peakRssKb());
    return 0;
}

struct Run {
    double openMs = 0, firstMs = 0, endMs = 0;
    long firstRows = 0, endRows = 0, growthKb = 0, endKb = 0, peakKb = 0;
};

Run runOnce(const QString &variant, const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the %s run failed: %s", qPrintable(variant), child.readAllStandardError().constData());
    QHash<QString, qint64> v;
    for (const QString &line : QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toLongLong());
    Run r;
    r.openMs = v.value(QStringLiteral("open_ns")) / 1e6;
    r.firstMs = v.value(QStringLiteral("first_ns")) / 1e6;
    r.endMs = v.value(QStringLiteral("end_ns")) / 1e6;
    r.firstRows = long(v.value(QStringLiteral("first_rows")));
    r.endRows = long(v.value(QStringLiteral("end_rows")));
    r.growthKb = long(v.value(QStringLiteral("first_kb")) - v.value(QStringLiteral("base_kb")));
    r.endKb = long(v.value(QStringLiteral("end_kb")));
    r.peakKb = long(v.value(QStringLiteral("peak_kb")));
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
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.db"));
    QElapsedTimer clock;
    clock.start();
    createDatabase(path, rows);
    std::printf("%d rows written in %.1f s; query: %s\n", rows, clock.elapsed() / 1000.0, qPrintable(kQuery));

    const QStringList variants = {QStringLiteral("dataset"), QStringLiteral("qsqlquerymodel")};
    QHash<QString, std::vector<Run>> results;
    for (int i = 0; i < runs; ++i)
        for (const QString &variant : variants) // alternated, so both meet the same caches
            results[variant].push_back(runOnce(variant, path));

    std::printf("\n%-26s %10s %12s %6s %11s %12s %8s %11s %10s\n", "median of runs", "opened", "first screen", "rows",
                "RSS growth", "to the end", "rows", "RSS at end", "peak RSS");
    double first[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::vector<Run> &rs = results[variants[k]];
        std::vector<double> o, f, e;
        long peak = 0;
        for (const Run &r : rs) {
            o.push_back(r.openMs);
            f.push_back(r.firstMs);
            e.push_back(r.endMs);
            peak = std::max(peak, r.peakKb);
        }
        first[k] = median(f);
        std::printf("%-26s %7.1f ms %9.1f ms %6ld %8.1f MB %9.0f ms %8ld %8.1f MB %7.1f MB\n",
                    k == 0 ? "data set + TDataSetModel" : "QSqlQueryModel", median(o), first[k], rs.front().firstRows,
                    rs.front().growthKb / 1024.0, median(e), rs.front().endRows, rs.front().endKb / 1024.0, peak / 1024.0);
    }
    std::printf("\nfirst screen, data set / QSqlQueryModel: %.2f (goal: at most 1.5)\n", first[0] / first[1]);
    return 0;
}
