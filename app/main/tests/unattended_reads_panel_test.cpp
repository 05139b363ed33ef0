// The main window's panel of unattended reads: offered in the window menu once
// some terminal was read without a clerk; hidden there, it stays hidden through
// the refreshes until it is shown again.
#include "TUnattendedReadsDock.h"

#include "DbTestDatabase.h"
#include "ShippedDefinition.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class UnattendedReadsPanel : public DbFrameworkTest {
protected:
    // Reads the rows again and waits until they are shown (the panel reads in a thread of its own,
    // which on a busy machine may wait seconds for its connection to a database server).
    static void refreshed(TUnattendedReadsDock *dock)
    {
        dock->refresh();
        for (QDeadlineTimer deadline(20000); dock->refreshing() && !deadline.hasExpired();) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        ASSERT_FALSE(dock->refreshing());
    }
};

TEST_P(UnattendedReadsPanel, TheWindowMenuHidesThePanelAndShowsItAgain)
{
    for (const char *table : {"Terminal", "CteniBezObsluhy", "PraceSTerminalem", "CekajiciZaznamy"})
        createTable(shippedStructure(), QLatin1String(table));
    conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni) values ('T1', 'Vrátnice', 1)"));
    QMainWindow window;
    auto *dock = new TUnattendedReadsDock([this] { return conn.get(); }, &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    QAction *panel = dock->panelAction();

    refreshed(dock);
    EXPECT_FALSE(panel->isVisible()) << "nothing read without a clerk: nothing to offer";
    EXPECT_FALSE(dock->isVisible());

    conn->execute(QStringLiteral("insert into CteniBezObsluhy (KodTerminalu, Cas, Selhalo, Zaznamu) values "
                                 "('T1', :c, 0, 3)"),
                  {QDateTime::currentDateTime()});
    refreshed(dock);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isChecked());
    EXPECT_TRUE(dock->isVisible());

    panel->trigger();
    EXPECT_FALSE(dock->isVisible());
    refreshed(dock);
    EXPECT_FALSE(dock->isVisible()) << "the user's choice outlives a refresh";
    EXPECT_FALSE(panel->isChecked());
    panel->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(panel->isChecked());
    delete dock;
}

INSTANTIATE_TEST_SUITE_P(Db, UnattendedReadsPanel, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
