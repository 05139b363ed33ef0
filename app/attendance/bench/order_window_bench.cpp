// The raw attendance list window of a large firm on the Firebird server of the
// environment (BigFirm: 20,000 persons, 200,000 punches): the list opened in
// its own order, the name order "Příjmení, Jméno" chosen in its order menu,
// and the list closed and opened again in that order, its stored one. For each
// step, how long the window thread is busy at one go (a timer ticking every
// 10 ms in the window thread sees each stretch; the goal is at most 1 s) and
// how long the step takes until the list shows its rows.
//
//   attendance_order_window_bench [runs]   (3; with KVORIX_BENCH_SHORT=1 a tenth of the firm, 1 run)
//
// Offscreen unless QT_QPA_PLATFORM says otherwise (run under a virtual X
// server with QT_QPA_PLATFORM=xcb for the windows as a desktop shows them).

#include "BigFirm.h"
#include "DBCreator.h"
#include "SystemTableNames.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TCSB_PuvDochazka.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TOrderAndGroupingSettings.h"
#include "TSystemTables.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kListClass = QStringLiteral("TCSB_PuvDochazka");
const QString kNameOrder = QStringLiteral("Příjmení, Jméno");

class BenchServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    TConnection *connection() const override { return conn; }
    TGConfigurationContainer *userSettings() override { return &settings; }
    TGConfigurationContainer settings;
};

// The window thread's longest stretch without a turn of its event loop.
class BusyWatch {
public:
    BusyWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    // The longest stretch, the one going on now included.
    double longestMs()
    {
        tick();
        return m_longest / 1e6;
    }

private:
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

struct Step {
    double busyMs = 0, tookMs = 0;
};

void runEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The work from a quiet window thread on, until the list shows its rows.
template <class Work>
Step measured(Work work)
{
    runEvents(100);
    QElapsedTimer clock;
    clock.start();
    BusyWatch watch;
    work();
    Step step;
    step.tookMs = clock.nsecsElapsed() / 1e6;
    runEvents(100);
    step.busyMs = watch.longestMs();
    return step;
}

// The surname of the list's first row (not the current one, which stays
// where it was when the order changes).
QString firstSurname(TAbstractBrowser &list)
{
    TDataSet *ds = list.GetDataSet();
    return ds->active() && ds->fetchedCount() > 0
        ? ds->valueAt(0, &ds->fieldByName(QStringLiteral("prijmeni"))).toString().trimmed()
        : QString();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!fbbench::available()) {
        std::printf("no Firebird server given (KVORIX_FB_HOST)\n");
        return 0;
    }
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : fbbench::shortRun() ? 1 : 3;
    QElapsedTimer clock;
    clock.start();
    BigFirm firm;
    TGConfigurationContainer systemTables;
    TSystemTables::addSystemTablesDefinition(systemTables);
    TDatabaseCreator creator(firm.conn.get(), QStringLiteral("KVORIX"));
    using namespace SystemTableNames;
    for (const QString &table : {SYS_DDEF, SYS_USR, SYS_FLT, SYS_SCR})
        creator.createTable(table, *systemTables.currentFindElement(table), true);
    std::printf("%d persons and %d punches written on the Firebird server in %.1f s\n", firm.persons,
                firm.persons * BigFirm::kPunchesEach, clock.elapsed() / 1000.0);
    std::fflush(stdout);

    BenchServices services;
    services.conn = firm.conn.get();
    TBrowserServices::install(&services);
    registerFormClass<TCSB_PuvDochazka>();
    TAbstractAppWindow main;
    main.resize(1200, 800);
    main.show();

    std::vector<double> busy[3], took[3];
    const char *const steps[3] = {"opened in its own order", "name order chosen", "opened again in the name order"};
    for (int run = 0; run < runs; ++run) {
        // The list's own order is current at the start of each run.
        TGConfigurationContainer *listSettings =
            services.settings.setContext(QStringLiteral("\\MDIChildWindows\\") + kListClass, true);
        services.settings.setContext(QString(), false);
        {
            TOrderAndGroupingSettings orders(listSettings->setUnSortedContext(QStringLiteral("OrderSettings"), true),
                                             nullptr);
            listSettings->setContext(QString(), false);
            if (!orders.settingExists(kNameOrder)) {
                QString name = kNameOrder;
                orders.createSetting(name);
                orders.storeOrder(name, QStringLiteral("osoba.prijmeni,osoba.jmeno"));
            }
            orders.setCurrentSetting(QString());
        }
        TCSB_PuvDochazka *list = nullptr;
        Step step[3];
        step[0] = measured([&] { list = dynamic_cast<TCSB_PuvDochazka *>(main.ShowChildWindow(kListClass, {}, {})); });
        if (!list || !list->GetDataSet()->active())
            qFatal("the attendance list did not open");
        QAction *byName = nullptr;
        for (QAction *a : list->orderMenu()->actions())
            if (a->text().remove(u'&') == kNameOrder)
                byName = a;
        if (!byName)
            qFatal("the order menu offers no name order");
        step[1] = measured([&] { list->OrderMenuItemClick(byName); });
        if (list->currentOrder().isEmpty())
            qFatal("the name order was not taken");
        const QString chosen = firstSurname(*list);
        main.FreeNonModalForms();
        runEvents(100);
        step[2] = measured([&] { list = dynamic_cast<TCSB_PuvDochazka *>(main.ShowChildWindow(kListClass, {}, {})); });
        if (!list || firstSurname(*list) != chosen)
            qFatal("the list opened again is not in the name order: %s after %s, order \"%s\"",
                   list ? qPrintable(firstSurname(*list)) : "no list", qPrintable(chosen),
                   list ? qPrintable(list->currentOrder()) : "");
        std::printf("run %d (first surname %s):", run + 1, qPrintable(chosen));
        for (int i = 0; i < 3; ++i) {
            busy[i].push_back(step[i].busyMs);
            took[i].push_back(step[i].tookMs);
            std::printf("  %s %.0f ms, busy at most %.0f ms;", steps[i], step[i].tookMs, step[i].busyMs);
        }
        std::printf("\n");
        main.FreeNonModalForms();
        runEvents(100);
    }
    std::printf("\nmedians of %d runs (longest stretch the window thread was busy / time until the rows showed; goal: "
                "busy at most 1000 ms):\n", runs);
    for (int i = 0; i < 3; ++i)
        std::printf("  %-32s busy %6.0f ms (worst %6.0f ms)   shown after %6.0f ms\n", steps[i], median(busy[i]),
                    *std::max_element(busy[i].begin(), busy[i].end()), median(took[i]));
    TBrowserServices::install(nullptr);
    return 0;
}
