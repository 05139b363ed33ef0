// A list window over 1,000,000 attendance rows on SQLite, ordered by its
// named order setting, beside a grid over QSqlQueryModel on the same statement:
// the time to the first screen and to the end when scrolled there, and the
// memory that takes. The list window's time includes everything it does when
// it opens: its fields and origins, rights, filter and column settings, the
// composed statement, and the record count. Each run is a process of its own,
// so that its peak memory is its own.
//
//   browsers_list_bench [rows] [runs]      (1000000 rows, 3 runs of each)

#include "ListBenchSupport.h"
#include "TAbstractClientServerBrowser.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDBGrid.h"
#include "TGConfigurationContainer.h"
#include "TOrderAndGroupingSettings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using listbench::paint;
using listbench::peakRssKb;
using listbench::rssKb;

const QString kTable = QStringLiteral("select * from PuvodniDochazka");
const QString kQuery = kTable + QStringLiteral("\norder by DatumCasOperace");

class BenchServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    TConnection *connection() const override { return conn; }
};

class AttendanceList : public TAbstractClientServerBrowser {
public:
    using TAbstractClientServerBrowser::TAbstractClientServerBrowser;
    TDataSet *GetDefaultDataSet() override
    {
        m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        m_query->setSQL(kTable);
        return m_query.get();
    }

private:
    std::unique_ptr<TDataSet> m_query;
};

int runChild(const QString &variant, const QString &path)
{
    const long base = rssKb();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TConnection> connection;
    BenchServices services;
    TGConfigurationContainer settings;
    std::unique_ptr<AttendanceList> list;
    std::unique_ptr<QSqlQueryModel> model;
    std::unique_ptr<QTableView> plainView;
    QTableView *view = nullptr;
    if (variant == QLatin1String("listwindow")) {
        connection = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + path);
        services.conn = connection.get();
        TBrowserServices::install(&services);
        // The user's order setting: by the time of the operation.
        TOrderAndGroupingSettings orders(settings.setUnSortedContext(QStringLiteral("OrderSettings"), true), nullptr);
        settings.setContext(QString(), false);
        QString name = QStringLiteral("Datum a čas");
        orders.createSetting(name);
        orders.storeOrder(name, QStringLiteral("DatumCasOperace"));
        list.reset(createForm<AttendanceList>(nullptr, &settings));
        list->resize(1200, 800);
        list->show();
        view = list->grid();
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("list"));
        db.setDatabaseName(path);
        if (!db.open())
            return 1;
        model = std::make_unique<QSqlQueryModel>();
        model->setQuery(kQuery, db);
        plainView = std::make_unique<QTableView>();
        plainView->resize(1200, 800);
        plainView->setModel(model.get());
        plainView->show();
        view = plainView.get();
    }
    paint(*view);
    const qint64 firstScreen = clock.nsecsElapsed();
    const int firstRows = view->model()->rowCount();
    const long firstRss = rssKb();

    clock.restart();
    while (view->model()->canFetchMore({}))
        view->model()->fetchMore({});
    view->scrollToBottom();
    paint(*view);
    const qint64 toEnd = clock.nsecsElapsed();
    std::printf("first_ns=%lld\nfirst_rows=%d\nbase_kb=%ld\nfirst_kb=%ld\nend_ns=%lld\nend_rows=%d\nend_kb=%ld\n"
                "peak_kb=%ld\ncount=%d\n",
                static_cast<long long>(firstScreen), firstRows, base, firstRss, static_cast<long long>(toEnd),
                view->model()->rowCount(), rssKb(), peakRssKb(), list ? list->recordCount() : -1);
    list.reset();
    TBrowserServices::install(nullptr);
    return 0;
}

struct Run {
    double firstMs = 0, endMs = 0;
    long firstRows = 0, endRows = 0, growthKb = 0, endKb = 0, peakKb = 0, count = 0;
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
    r.firstMs = v.value(QStringLiteral("first_ns")) / 1e6;
    r.endMs = v.value(QStringLiteral("end_ns")) / 1e6;
    r.firstRows = long(v.value(QStringLiteral("first_rows")));
    r.endRows = long(v.value(QStringLiteral("end_rows")));
    r.growthKb = long(v.value(QStringLiteral("first_kb")) - v.value(QStringLiteral("base_kb")));
    r.endKb = long(v.value(QStringLiteral("end_kb")));
    r.peakKb = long(v.value(QStringLiteral("peak_kb")));
    r.count = long(v.value(QStringLiteral("count")));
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
    listbench::createDatabase(path, rows);
    {
        // The list keeps its named filters in the filter table.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("create"));
        QSqlQuery(db).exec(QStringLiteral("create table SYS_FLT (applicationID char(15) not null, UserName char(25) not "
                                          "null, TypeNumber smallint not null, BrowserClassName char(40) not null, "
                                          "FilterName char(40) not null, FilterCCF blob, GPublic smallint, primary key "
                                          "(applicationID, UserName, TypeNumber, BrowserClassName, FilterName))"));
    }
    std::printf("%d rows written in %.1f s; statement: %s\n", rows, clock.elapsed() / 1000.0,
                qPrintable(QString(kQuery).replace(u'\n', u' ')));

    const QStringList variants = {QStringLiteral("listwindow"), QStringLiteral("qsqlquerymodel")};
    QHash<QString, std::vector<Run>> results;
    for (int i = 0; i < runs; ++i)
        for (const QString &variant : variants) // alternated, so both meet the same caches
            results[variant].push_back(runOnce(variant, path));

    std::printf("\n%-28s %12s %6s %11s %12s %8s %11s %10s\n", "median of runs", "first screen", "rows", "RSS growth",
                "to the end", "rows", "RSS at end", "peak RSS");
    double first[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::vector<Run> &rs = results[variants[k]];
        std::vector<double> f, e;
        long peak = 0;
        for (const Run &r : rs) {
            f.push_back(r.firstMs);
            e.push_back(r.endMs);
            peak = std::max(peak, r.peakKb);
        }
        first[k] = median(f);
        std::printf("%-28s %9.1f ms %6ld %8.1f MB %9.0f ms %8ld %8.1f MB %7.1f MB\n",
                    k == 0 ? "list window (TDBGrid)" : "QSqlQueryModel + QTableView", first[k], rs.front().firstRows,
                    rs.front().growthKb / 1024.0, median(e), rs.front().endRows, rs.front().endKb / 1024.0,
                    peak / 1024.0);
    }
    std::printf("\nrecord count of the list window: %ld\n", results[variants[0]].front().count);
    std::printf("first screen, list window / QSqlQueryModel: %.2f (goal: at most 1.5)\n", first[0] / first[1]);
    return 0;
}
