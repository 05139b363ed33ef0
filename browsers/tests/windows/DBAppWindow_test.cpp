// The database main window offscreen: the quick menu shows the stored
// commands that exist and are visible, docks at the edge its settings name,
// the user lists get menu items named without accents, and the menu rules
// hide the actions they name; the product family's window paints its
// background with the processed firm.

#include "TAbstractDBAppWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class Window : public TQORAbstractDBAppWindow {
public:
    Window()
    {
        for (const char *name : {"A_ZalohovaniDatabaze", "A_ZmenaHesla"}) {
            auto *a = new QAction(QString::fromLatin1(name).mid(2), this);
            a->setObjectName(QLatin1String(name));
            systemMenu()->addAction(a);
        }
    }
    TDBAppMenuInput menuInput() const override { return input; }
    TDBAppMenuInput input;
};

TEST(DBAppWindow, QuickMenuUserListsAndRules)
{
    Window w;
    w.setTitle(QStringLiteral("Docházka"));
    w.background().userName = QStringLiteral("JAN");
    w.background().firmLine1 = QStringLiteral("Firma s.r.o.");
    w.background().firmLine2 = QStringLiteral("Brno");
    w.UpdateCaption();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Docházka - [Firma s.r.o.]"));

    w.quickMenu().addMenuItem(QStringLiteral("A_ZalohovaniDatabaze"), {});
    w.quickMenu().addMenuItem(QStringLiteral("A_ZmenaHesla"), {});
    w.quickMenu().addMenuItem(QStringLiteral("A_Chybi"), {});
    w.quickMenu().addScriptItem(QStringLiteral("Mzdy"), QStringLiteral("Export"), {});
    w.input.platform = 1; // backups on SQL Server; no password change without security
    w.UpdateMenuItems();
    w.quickMenu().setAlign(TQuickMenuSettings::qaBottom);
    w.RefreshQuickMenuView();
    w.resize(1000, 700);
    w.show();
    QStringList shown;
    for (int i = 0; i < w.quickMenuView()->count(); ++i)
        shown << w.quickMenuView()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ZalohovaniDatabaze"), QStringLiteral("Export")}));
    EXPECT_EQ(w.dockWidgetArea(w.quickMenuDock()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(w.quickMenuDock()->height(), 90);

    w.FillUserListsMenu({{QStringLiteral("Přehled směn"), QStringLiteral("Směny")}});
    const QList<QAction *> items = w.userListsMenu()->actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("MI_Prehledsmen"));
    EXPECT_EQ(items[0]->toolTip(), QStringLiteral("Přehled směn"));

    if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
        // The pictures the program's own window puts in: a light column.
        QImage column(300, 380, QImage::Format_RGB32);
        column.fill(QColor(225, 232, 242));
        QImage middle(300, 8, QImage::Format_RGB32);
        middle.fill(QColor(236, 240, 246));
        w.background().top = column;
        w.background().middle = middle;
        w.background().topLeft = 150;
        w.background().titleText = QStringLiteral("Docházka");
        w.RepaintBackground();
        w.grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/main_window.png"));
    }
}

} // namespace
