// The main window's panel of unattended reads: offered in the window menu once
// some terminal was read without a clerk; hidden there, it stays hidden through
// the refreshes until it is shown again.
#include "TUnattendedReadsDock.h"

#include "DbTestDatabase.h"
#include "ShippedDefinition.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

class UnattendedReadsPanel : public DbFrameworkTest {};

TEST_P(UnattendedReadsPanel, TheWindowMenuHidesThePanelAndShowsItAgain)
{
    for (const char *table : {"Terminal", "CteniBezObsluhy", "PraceSTerminalem"})
        createTable(shippedStructure(), QLatin1String(table));
    conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni) values ('T1', 'Vrátnice', 1)"));
    QMainWindow window;
    auto *dock = new TUnattendedReadsDock([this] { return conn.get(); }, &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    QAction *panel = dock->panelAction();

    dock->refresh();
    EXPECT_FALSE(panel->isVisible()) << "nothing read without a clerk: nothing to offer";
    EXPECT_FALSE(dock->isVisible());

    conn->execute(QStringLiteral("insert into CteniBezObsluhy (KodTerminalu, Cas, Selhalo, Zaznamu) values "
                                 "('T1', :c, 0, 3)"),
                  {QDateTime::currentDateTime()});
    dock->refresh();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isChecked());
    EXPECT_TRUE(dock->isVisible());

    panel->trigger();
    EXPECT_FALSE(dock->isVisible());
    dock->refresh();
    EXPECT_FALSE(dock->isVisible()) << "the user's choice outlives a refresh";
    EXPECT_FALSE(panel->isChecked());
    panel->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(panel->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Db, UnattendedReadsPanel, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
