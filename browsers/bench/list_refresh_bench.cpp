// A save of a person in the persons list while the attendance list is open
// beside it, ordered by surname (the Czech order), paired with the same save
// without the attendance list: after a save every other open list reading the
// table is read again, beside the window thread. Measured: how long the save
// itself takes, the longest the window thread is busy at one go from the save
// until the attendance list shows the saved name (a timer ticking every 5 ms
// in the window thread sees each stretch), and when the list shows it. Once,
// for comparison, the same list read again in the window thread (as a
// refresh did before). On SQLite by default; with --firebird on the Firebird
// server of the environment (FirebirdBench.h).
//
//   browsers_refresh_bench [--firebird] [persons] [punches] [pairs]   (20000 200000 3;
//                          with KVORIX_BENCH_SHORT=1 on Firebird 2000 20000 1)

#include "FirebirdBench.h"
#include "TAbstractAppWindow.h"
#include "TAbstractClientServerBrowser.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TOrderAndGroupingSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Gives the list windows what they ask of their surroundings. conn is borrowed: main sets it
// before installing the object and uninstalls the object before closing the connection.
class BenchServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    TConnection *connection() const override { return conn; }
    TGConfigurationContainer *userSettings() override { return &settings; }
    // Shared by the list windows opened during the run: main writes the surname order into it
    // once, and each attendance list opened later is to find it there.
    TGConfigurationContainer settings;
};

// The list the save is made in. It reads a single table and selects its key, RC, by which saveOnce
// looks up the person to edit. The class is opened by its name as text, so a renaming has to reach
// the ShowChildWindow call too.
class TPersonsList : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    using TAbstractClientServerBrowser::TAbstractClientServerBrowser;
    TDataSet *GetDefaultDataSet() override
    {
        // The list owns the dataset and hands out a bare pointer. A second call would destroy the
        // first dataset, leaving earlier pointers to it dangling. The services must be installed
        // by now, as the connection comes from them.
        m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        m_query->setSQL(QStringLiteral("select o.RC, o.Prijmeni, o.Jmeno from Osoba o"));
        return m_query.get();
    }

private:
    std::unique_ptr<TDataSet> m_query;
};

// The list that has to follow the save. It takes Prijmeni and Jmeno from Osoba through the join,
// so a first name saved in the persons list changes rows here although no punch was touched.
class TAttendanceList : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    using TAbstractClientServerBrowser::TAbstractClientServerBrowser;
    TDataSet *GetDefaultDataSet() override
    {
        m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        m_query->setSQL(QStringLiteral("select d.RC, o.Prijmeni, o.Jmeno, d.DatumCasOperace, d.KodOperace, d.Terminal "
                                       "from PuvodniDochazka d join Osoba o on o.RC = d.RC"));
        return m_query.get();
    }

private:
    std::unique_ptr<TDataSet> m_query;
};

// Fills both databases with like data, each in its own SQL dialect. Keys are row numbers padded to
// ten digits, and punch i belongs to person i mod persons + 1: of 20000 persons, punch 19999 goes
// to 0000000020000 cut to its ten digits, 0000020000, and punch 20000 to 0000000001.
void createTables(TConnection &conn, int persons, int punches)
{
    // The place marker takes the dialect's expression for the row number. The number is also
    // appended to the surname, so no two persons share one: row 9 gives 9 mod 6 = 3, Šťastný 9.
    const QString surname = QStringLiteral("case mod(%1, 6) when 0 then 'Černý' when 1 then 'Dvořák' when 2 then "
                                           "'Chalupa' when 3 then 'Šťastný' when 4 then 'Novák' else 'Řezníček' end");
    conn.execute(QStringLiteral("create table Osoba (RC varchar(15) not null primary key, Prijmeni varchar(40), "
                                "Jmeno varchar(30))"));
    conn.execute(QStringLiteral("create table PuvodniDochazka (RC varchar(15) not null, DatumCasOperace timestamp "
                                "not null, KodOperace varchar(10) not null, Terminal varchar(10), "
                                "primary key (RC, DatumCasOperace))"));
    if (conn.isFirebird()) {
        conn.executeDirect(fbbench::fillBlock(persons, QStringLiteral(
            "insert into Osoba values (lpad(cast(:i as varchar(10)), 10, '0'), %1 || ' ' || :i, 'Jan')")
            .arg(surname.arg(QStringLiteral(":i")))));
        conn.executeDirect(fbbench::fillBlock(punches, QStringLiteral(
            "insert into PuvodniDochazka values (lpad(cast(mod(:i, %1) + 1 as varchar(10)), 10, '0'), "
            "dateadd(:i minute to timestamp '2020-01-01 00:00:00'), cast(mod(:i, 4) as varchar(10)), 'T' || mod(:i, 7))")
            .arg(persons)));
        // This table and SYS_FLT stay empty. They are here for the list windows, which look into
        // them when they open.
        conn.execute(QStringLiteral("create table SYS_BVAR_CONTEXT (applicationID varchar(15) not null, GContext "
                                    "varchar(40) not null, Name varchar(40) not null, Val blob sub_type 0, GComment "
                                    "varchar(100), primary key (applicationID, GContext, Name))"));
        conn.execute(QStringLiteral("create table SYS_FLT (applicationID varchar(15) not null, UserName varchar(25) "
                                    "not null, TypeNumber smallint not null, BrowserClassName varchar(40) not null, "
                                    "FilterName varchar(40) not null, FilterCCF blob sub_type 0, GPublic smallint, "
                                    "primary key (applicationID, UserName, TypeNumber, BrowserClassName, FilterName))"));
        return;
    }
    // Counts from 1 up to the number put in. The first row comes before the condition is tested,
    // so a count of 0 still gives one row.
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ");
    conn.execute(numbers.arg(persons) + QStringLiteral("insert into Osoba select printf('%010d', i), ")
                 + surname.arg(QStringLiteral("i")) + QStringLiteral(" || ' ' || i, 'Jan' from n"));
    // Only the counting part goes through arg; the number of persons is joined on as text, which
    // keeps arg away from the percent signs of the printf and strftime formats. Each punch is a
    // minute later than the one before, so the key of RC and time cannot repeat.
    conn.execute(numbers.arg(punches) + QStringLiteral("insert into PuvodniDochazka select printf('%010d', i % ")
                 + QString::number(persons)
                 + QStringLiteral(" + 1), strftime('%Y-%m-%d %H:%M:%S.000', '2020-01-01', '+' || i || ' minutes'), "
                                  "printf('%d', i % 4), 'T' || (i % 7) from n"));
    conn.execute(QStringLiteral("create table SYS_BVAR_CONTEXT (applicationID char(15) not null, GContext char(40) not "
                                "null, Name char(40) not null, Val blob, GComment char(100), primary key "
                                "(applicationID, GContext, Name))"));
    conn.execute(QStringLiteral("create table SYS_FLT (applicationID char(15) not null, UserName char(25) not null, "
                                "TypeNumber smallint not null, BrowserClassName char(40) not null, FilterName "
                                "char(40) not null, FilterCCF blob, GPublic smallint, primary key (applicationID, "
                                "UserName, TypeNumber, BrowserClassName, FilterName))"));
}

// The window thread's longest stretch without a turn of its event loop, seen
// by a timer ticking every 5 ms.
class BusyWatch {
public:
    BusyWatch()
    {
        m_timer.setInterval(5);
        // The timer is a member and goes with this object, so the captured pointer cannot outlive
        // what it points to.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest stretch, the one going on now included.
    double stopMs()
    {
        // A blocked event loop delivers no timeout, so the stretch still open is measured by hand
        // before the timer stops.
        tick();
        m_timer.stop();
        return m_longest / 1e6;
    }

private:
    // Measures the gap since the previous tick in nanoseconds. With ticks at 5 and 10 ms and the
    // next at 130 ms, the longest stretch becomes 120 ms. An idle loop still gives about 5 ms, the
    // timer's own interval.
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
};

// Milliseconds of one save. shownMs stays 0 when the attendance list is not open.
struct Run {
    double saveMs = 0, busyMs = 0, shownMs = 0;
};

// An empty list gives an empty string, which differs from every name saved here, so the waiting
// loop in saveOnce simply goes on.
QString nameOfFirstRow(TAbstractBrowser &list)
{
    TDataSet *ds = list.GetDataSet();
    return ds->fetchedCount() > 0 ? ds->valueAt(0, &ds->fieldByName(QStringLiteral("Jmeno"))).toString() : QString();
}

// Keeps turning the event loop for at least this long. A handler that runs long is not cut short,
// so the call can take more time than asked.
void runEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One save: of the person of the attendance list's first row when it is
// open, else of the same person.
Run saveOnce(bool withList, int serial)
{
    TAbstractAppWindow main;
    main.resize(1200, 800);
    main.show();
    TAbstractBrowser *attendance = nullptr;
    if (withList)
        attendance = dynamic_cast<TAbstractBrowser *>(main.ShowChildWindow(QStringLiteral("TAttendanceList"), {}, {}));
    auto *persons = dynamic_cast<TAbstractBrowser *>(main.ShowChildWindow(QStringLiteral("TPersonsList"), {}, {}));
    // Lets the windows finish opening and painting before the watch starts; otherwise that work
    // could count as busy time of the save.
    runEvents(200);
    QString rc = QStringLiteral("0000000001");
    // The wait below looks at the first row alone, so the person saved must be the one shown
    // there. The save changes Jmeno and the list is ordered by Prijmeni, so the row keeps its
    // place.
    if (attendance)
        rc = attendance->GetDataSet()->fieldByName(QStringLiteral("RC")).asString();
    TDataSet *edited = persons->GetDataSet();
    if (!edited->locate(QStringLiteral("RC"), rc))
        qFatal("the person %s is not in the persons list", qPrintable(rc));
    // A new name for each save: a name left by an earlier one would end the wait at once.
    const QString name = QStringLiteral("Jméno %1").arg(serial);
    Run run;
    BusyWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    edited->edit();
    edited->fieldByName(QStringLiteral("Jmeno")).setValue(name);
    edited->post();
    // Taken before the loop below turns events, so it covers the edit and the post but not the
    // rereading of the other list.
    run.saveMs = clock.nsecsElapsed() / 1e6;
    if (attendance) {
        // Turns events while waiting, so that the new rows can arrive and the watch can tick.
        // After ten minutes the run is aborted.
        while (nameOfFirstRow(*attendance) != name) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (clock.elapsed() > 600000)
                qFatal("the attendance list did not show the saved name");
        }
        run.shownMs = clock.nsecsElapsed() / 1e6;
    }
    // Work put off until after the save, or after the name is shown, still falls under the watch.
    // Closing the windows does not, as the watch stops first.
    runEvents(200);
    run.busyMs = watch.stopMs();
    main.FreeNonModalForms();
    return run;
}

// Sorts its own copy, so the caller's pairs keep their order. An even count gives the upper of the
// two middle values: 10, 20, 30, 40 gives 30.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, which is when Qt chooses its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool noServer = false;
    const bool firebird = fbbench::takeFirebirdArgument(argc, argv, noServer);
    // Having no server to measure on ends the run without an error.
    if (noServer)
        return 0;
    const bool shortRun = firebird && fbbench::shortRun();
    // A number given on the command line wins over the short run, and that over the full default.
    const int persons = argc > 1 ? QByteArray(argv[1]).toInt() : shortRun ? 2000 : 20000;
    const int punches = argc > 2 ? QByteArray(argv[2]).toInt() : shortRun ? 20000 : 200000;
    const int pairs = argc > 3 ? QByteArray(argv[3]).toInt() : shortRun ? 1 : 3;

    QTemporaryDir dir;
    // Declared before the connection, so that it is destroyed after it.
    std::optional<fbbench::Database> server;
    QString connectionString = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("firma.db"));
    if (firebird) {
        server.emplace();
        connectionString = server->connectionString;
    }
    QElapsedTimer clock;
    clock.start();
    std::optional<TConnection> connection(std::in_place, connectionString);
    createTables(*connection, persons, punches);
    std::printf("%d persons and %d punches written %s in %.1f s\n", persons, punches,
                firebird ? "on the Firebird server" : "into SQLite", clock.elapsed() / 1000.0);

    BenchServices services;
    services.conn = &*connection;
    // Installed before any list is created, since each list takes its connection from here.
    TBrowserServices::install(&services);
    registerFormClass<TPersonsList>();
    registerFormClass<TAttendanceList>();
    // The attendance list ordered by surname, as the user chose it.
    TGConfigurationContainer *listSettings = services.settings.setContext(QStringLiteral("\\MDIChildWindows\\TAttendanceList"), true);
    services.settings.setContext(QString(), false);
    TOrderAndGroupingSettings orders(listSettings->setUnSortedContext(QStringLiteral("OrderSettings"), true), nullptr);
    listSettings->setContext(QString(), false);
    QString order = QStringLiteral("Příjmení");
    // Created, given its column and made current before the first window opens, so that every
    // attendance list below starts with this order.
    orders.createSetting(order);
    orders.storeOrder(order, QStringLiteral("Prijmeni"));
    orders.setCurrentSetting(order);

    // Once, for comparison: the list read again in the window thread.
    {
        TAbstractAppWindow main;
        main.show();
        auto *attendance = dynamic_cast<TAbstractBrowser *>(main.ShowChildWindow(QStringLiteral("TAttendanceList"), {}, {}));
        runEvents(200);
        std::printf("statement of the attendance list: %s\n", qPrintable(attendance->GetDataSet()->sql().replace(u'\n', u' ')));
        clock.restart();
        attendance->Refresh();
        std::printf("the attendance list read again in the window thread: %.0f ms\n", clock.nsecsElapsed() / 1e6);
        main.FreeNonModalForms();
    }

    std::printf("\n%-6s %32s %32s %12s\n", "pair", "with the list: save / longest busy", "without: save / longest busy",
                "list shown");
    std::vector<double> withBusy, withoutBusy, differences, shown;
    int serial = 0;
    for (int i = 0; i < pairs; ++i) {
        // Alternated: neither always runs first.
        const Run a = saveOnce(i % 2 == 0, ++serial);
        const Run b = saveOnce(i % 2 != 0, ++serial);
        // Sorts the two runs back by kind. Pair 1 saves with the list first (serials 1 and 2),
        // pair 2 without it first (3 and 4).
        const Run &with = i % 2 == 0 ? a : b;
        const Run &without = i % 2 == 0 ? b : a;
        withBusy.push_back(with.busyMs);
        withoutBusy.push_back(without.busyMs);
        // Kept pair by pair, because the median of differences is not the difference of medians:
        // 50, 60, 100 against 40, 55, 20 gives 10 by pairs, but 60 - 40 = 20 by medians.
        differences.push_back(with.busyMs - without.busyMs);
        shown.push_back(with.shownMs);
        std::printf("%-6d %15.0f ms / %10.0f ms %15.0f ms / %10.0f ms %9.0f ms\n", i + 1, with.saveMs, with.busyMs,
                    without.saveMs, without.busyMs, with.shownMs);
    }
    std::printf("\nlongest stretch the window thread was busy from the save until the list showed it: with the "
                "attendance list open %.0f ms, without %.0f ms (medians of %d pairs); more with the list: median %.0f ms, "
                "worst %.0f ms (goal: at most 1000 ms more)\n",
                median(withBusy), median(withoutBusy), pairs, median(differences),
                *std::max_element(differences.begin(), differences.end()));
    std::printf("the attendance list showed the saved name after %.0f ms (median)\n", median(shown));
    // Uninstalled before the connection closes, as the services point to it. The connection in
    // turn closes before the server database and the temporary directory go.
    TBrowserServices::install(nullptr);
    connection.reset();
    return 0;
}

#include "list_refresh_bench.moc"
