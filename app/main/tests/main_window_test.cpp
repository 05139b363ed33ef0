// The main window offscreen: its menus, items and actions by the names the
// menu rights and the quick menu keep, the defaults of an empty quick menu,
// the maintenance switch for administrators only, the lists opened by class
// name, and the help context F1 shows.

#include "GMessags.h"
#include "HelpPages.h"
#include "MainWindowPictures.h"
#include "MaintenanceSwitch.h"
#include "ProgramFolder.h"
#include "ProgramSwitches.h"
#include "TAbstractStatusSavingForm.h"
#include "TDBAppHost.h"
#include "TMainWindow_SK.h"
#include "TStartingLogoForm.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResource>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The program around the window: connected, a user with or without the
// administrator flag, the switches of the command line.
class TestHost : public TDBAppHost {
public:
    bool admin = true;
    TDBAppMenuInput menuInput() override
    {
        TDBAppMenuInput input;
        input.administrator = admin;
        input.maintenance = maintenanceSwitchGiven(ProgramSwitches::arguments());
        return input;
    }
    bool connected() override { return true; }
    bool administrator() override { return admin; }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { TDBAppHost::install(&host); }
    void TearDown() override { TDBAppHost::install(nullptr); }
    TestHost host;
};

class Window : public TMainWindow_SK {
public:
    using TMainWindow::contextHelpTarget;
};

// Records the terminal tasks the actions start.
class TaskWindow : public Window {
public:
    QList<int> modes;

protected:
    void runTerminalTask(int mode) override
    {
        modes << mode;
        Window::runTerminalTask(mode);
    }
};

// What a menu shows: item names in order, "-" for a separator.
QStringList itemNames(const QMenu *menu)
{
    QStringList names;
    for (const QAction *a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

TEST_F(MainWindow, MenusItemsAndActionsByName)
{
    Window w;
    EXPECT_EQ(w.windowTitle().left(6), QStringLiteral("Kvorix"));
    EXPECT_EQ(helpContext(&w), 11000);

    // The menu bar: system menu, the four menus of the program, ... help last.
    QStringList top;
    for (const QAction *a : w.menuBar()->actions())
        top << (a->menu() ? a->menu()->objectName() : a->objectName());
    ASSERT_GE(top.size(), 6);
    EXPECT_EQ(top.mid(0, 5), (QStringList{QStringLiteral("NastaveniSystemu"), QStringLiteral("Seznamy"),
                                          QStringLiteral("Terminal"), QStringLiteral("Dochazka"),
                                          QStringLiteral("Vystupy")}));
    EXPECT_EQ(top.last(), QStringLiteral("Napoveda"));
    EXPECT_EQ(w.Seznamy->title(), QStringLiteral("S&eznamy"));
    EXPECT_EQ(w.Vystupy->toolTip(), QStringLiteral("Výstupy"));

    EXPECT_EQ(itemNames(w.Seznamy), QStringList{QStringLiteral("MI_Osoby")});
    EXPECT_EQ(itemNames(w.Terminal),
              (QStringList{QStringLiteral("MI_NecteniHistorieZTerminalu"), QStringLiteral("-"),
                           QStringLiteral("MI_GenerovaniNastaveniTerminalu"),
                           QStringLiteral("MI_NastaveniDataACasuTerminalu"), QStringLiteral("-"),
                           QStringLiteral("MI_NacitaniOsobZTerminalu"), QStringLiteral("-"),
                           QStringLiteral("MI_NastaveniTerminalu"), QStringLiteral("B_OperaceTerminalu")}));
    EXPECT_EQ(itemNames(w.Dochazka), QStringList{QStringLiteral("MI_PuvodniDochazka")});
    EXPECT_EQ(itemNames(w.Vystupy), QStringList{QStringLiteral("MI_ReportManager")});
    EXPECT_EQ(itemNames(w.Napoveda), (QStringList{QStringLiteral("MI_ObsahNapovedy"),
                                                  QStringLiteral("MI_KontextovaNapoveda"), QStringLiteral("-"),
                                                  QStringLiteral("MI_OAplikaci")}));

    struct Action {
        const char *name, *caption, *hint;
        int helpContext;
    };
    const Action actions[] = {
        {"A_Osoby", "Osoby", "Seznam osob", 10100},
        {"A_NastaveniTerminalu", "Nastavení terminálu", "Nastavení terminálu", 10200},
        {"A_OperaceTerminalu", "Operace terminálu", "Seznam operací terminálu", 10190},
        {"A_PuvodniDochazka", "Seznam docházky", "Seznam docházky", 10010},
        {"A_GenerovaniNastaveniTerminalu", "Generování nastavení terminálu", "Generování nastavení terminálu", 10150},
        {"A_NecteniHistorieZTerminalu", "Načtení historie z terminálu", "Načtení historie z terminálu", 10160},
        {"A_NastaveniDataACasuTerminalu", "Nastavení data a času terminálu", "Nastavení data a času terminálu",
         10180},
        {"A_NacitaniOsobZTerminalu", "Načítání osob z terminálu", "Načítání osob z terminálu", 10170},
        {"A_ReportManager", "Manažer sestav", "Manažer výstupních sestav", 10270},
        {"A_OAplikaci", "O aplikaci...", "Zobrazí informační formulář aplikace", 10030},
        {"A_ObsahNapovedy", "Obsah nápovědy", "Obsah nápovědy", 10020},
        {"A_KontextovaNapoveda", "Kontextová nápověda", "Kontextová nápověda", 10020},
    };
    for (const Action &expected : actions) {
        SCOPED_TRACE(expected.name);
        const QAction *a = w.findChild<QAction *>(QLatin1String(expected.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(expected.caption));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(expected.hint));
        EXPECT_EQ(a->property("helpContext").toInt(), expected.helpContext);
        EXPECT_EQ(a->property("category").toString(), QStringLiteral("MainWindow"));
    }
    EXPECT_EQ(w.A_KontextovaNapoveda->shortcut(), QKeySequence(Qt::Key_F1));

    // An item runs its action, and shows its caption.
    QAction *item = w.findChild<QAction *>(QStringLiteral("B_OperaceTerminalu"));
    EXPECT_EQ(item->text(), QStringLiteral("Operace terminálu"));
    EXPECT_EQ(w.menuItemsOf(w.A_OperaceTerminalu), QList<QAction *>{item});
}

TEST_F(MainWindow, MaintenanceSwitchOffersTerminalOperationsToAdministratorsOnly)
{
    struct Case {
        QStringList arguments;
        bool administrator;
        bool offered;
    };
    const Case cases[] = {
        {{}, true, false},
        {{QStringLiteral("-maintenance")}, true, true},
        {{QStringLiteral("/MAINTENANCE")}, true, true},
        {{QStringLiteral("/Maintenance")}, false, false},
        {{QStringLiteral("maintenance")}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString() + (c.administrator ? " administrator" : " user"));
        ProgramSwitches::setArguments(c.arguments);
        host.admin = c.administrator;
        Window w;
        w.UpdateMenuItems();
        EXPECT_EQ(w.A_OperaceTerminalu->isVisible(), c.offered);
        EXPECT_EQ(w.A_NastaveniDataACasuTerminalu->isVisible(), c.offered);
        EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("B_OperaceTerminalu"))->isVisible(), c.offered);
        EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("MI_NastaveniDataACasuTerminalu"))->isVisible(), c.offered);
        EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("MI_NecteniHistorieZTerminalu"))->isVisible());
        EXPECT_FALSE(w.userListsMenu()->menuAction()->isVisible()) << "the user lists are not offered";
    }
    ProgramSwitches::setArguments(std::nullopt);
}

TEST_F(MainWindow, EmptyQuickMenuGetsTheDefaultsInOrder)
{
    Window w;
    w.quickMenu().clear();
    w.UpdateMenuItems();
    w.RefreshQuickMenuView();
    QStringList keys, shown;
    for (const TQuickMenuItem &item : w.quickMenu().items()) {
        keys << item.key;
        EXPECT_FALSE(item.picture.isEmpty()) << item.key.toStdString();
    }
    for (int i = 0; i < w.quickMenuView()->count(); ++i) {
        shown << w.quickMenuView()->item(i)->text();
        EXPECT_FALSE(w.quickMenuView()->item(i)->icon().isNull());
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("A_Osoby"), QStringLiteral("A_PuvodniDochazka"),
                                 QStringLiteral("A_ReportManager"), QStringLiteral("A_Konec")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Osoby"), QStringLiteral("Seznam docházky"),
                                  QStringLiteral("Manažer sestav"), QStringLiteral("Konec")}));

    // A quick menu the user has filled keeps its items.
    w.quickMenu().clear();
    w.quickMenu().addMenuItem(QStringLiteral("A_OAplikaci"), {});
    w.RefreshQuickMenuView();
    ASSERT_EQ(w.quickMenu().items().size(), 1);
    w.quickMenu().clear();
}

// Stands in for the persons list: its class name is what the window asks for.
TEST_F(MainWindow, TerminalActionsStartTheTasksOfTheirModes)
{
    TaskWindow w;
    w.A_NecteniHistorieZTerminalu->trigger();
    w.A_GenerovaniNastaveniTerminalu->trigger();
    w.A_NastaveniDataACasuTerminalu->trigger();
    EXPECT_EQ(w.modes, (QList<int>{0, 1, 3})) << "read the history, generate the settings, set the date and time";
    EXPECT_TRUE(w.A_NecteniHistorieZTerminalu->isEnabled()) << "no data module, no task: the actions stay usable";
}

class TestPersonsList : public TAbstractNonModalForm {
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
    QString className() const override { return QStringLiteral("TCSB_Osoba"); }
};

TEST_F(MainWindow, ListsOpenByClassNameAndF1ShowsTheActiveWindowsHelp)
{
    Window w;
    w.UpdateMenuItems();
    EXPECT_FALSE(w.A_Osoby->isEnabled()) << "no persons list registered yet";
    EXPECT_FALSE(w.A_PuvodniDochazka->isEnabled());

    TFormClassRegistry::registerClass(
        QStringLiteral("TCSB_Osoba"),
        [](QWidget *owner, TGConfigurationContainer *settings, const QString &id, const TFormData &data) {
            auto *form = new TestPersonsList(owner, settings, id, data);
            setHelpContext(form, 10100);
            return form;
        });
    w.UpdateMenuItems();
    ASSERT_TRUE(w.A_Osoby->isEnabled());
    w.resize(900, 600);
    StartingLogoForm = new TStartingLogoForm;
    StartingLogoForm->show();
    w.show();
    EXPECT_TRUE(StartingLogoForm.isNull()) << "the first showing frees the start logo";
    EXPECT_EQ(w.contextHelpTarget(), 11000) << "no child window: the main window's own";

    w.A_Osoby->trigger();
    w.A_Osoby->trigger();
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1) << "one persons list at most";
    w.mdiArea()->setActiveSubWindow(w.mdiArea()->subWindowList().first());
    EXPECT_EQ(w.contextHelpTarget(), 10100);

    // F1 opens the page of that context when the help is installed, and says
    // so when it is not.
    QTemporaryDir folder;
    setProgramFolder(folder.path());
    QList<QUrl> opened;
    setHelpPageOpener([&opened](const QUrl &page) {
        opened << page;
        return true;
    });
    QStringList messages;
    const TMessageHandler previous = setMessageHandler([&messages](const TMessageRequest &request) {
        messages << request.text;
        return std::optional<TMsgButton>(TMsgButton::Ok);
    });
    w.A_KontextovaNapoveda->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("Nápověda není k dispozici"))) << messages.first().toStdString();

    QDir(folder.path()).mkdir(QStringLiteral("help"));
    QFile page(helpPageFile(10100));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    w.A_KontextovaNapoveda->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toLocalFile(), QFileInfo(page).absoluteFilePath());

    w.FreeNonModalForms();
    setMessageHandler(previous);
    setHelpPageOpener({});
    setProgramFolder(QString());
}

} // namespace

namespace {

TEST_F(MainWindow, BackgroundPlacesTheLogoAndTheFirmLogoByTheFreeArea)
{
    Window w;
    EXPECT_EQ(w.background().leftColor, QColor(0, 83, 127));
    EXPECT_EQ(w.background().rightColor, QColor(0, 83, 127));
    EXPECT_EQ(w.background().firmNameColor, QColor(0, 83, 127));
    const int column = w.background().top.width(), logo = w.background().logo.width();
    // Wide: the logo 100 pixels from the right edge; narrow: right of the column.
    const std::pair<int, int> cases[] = {{900, 900 - 100 - logo}, {column + 50, column}};
    for (const auto &[width, logoLeft] : cases) {
        SCOPED_TRACE(width);
        QImage canvas(width, 600, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        w.PaintBackgroundImages(painter, canvas.rect());
        w.background().firmLine1 = QStringLiteral("Firma s.r.o.");
        w.PaintFirmBlock(painter, canvas.rect());
        painter.end();
        EXPECT_EQ(w.background().firmLogoLeft, logoLeft + (logo - 110) / 2);
        EXPECT_NE(canvas.pixel(10, 10), QColor(Qt::black).rgb()) << "the picture column from the left edge";
        EXPECT_NE(canvas.pixel(10, 599), QColor(Qt::black).rgb()) << "down to the bottom";
    }
}

// The pictures painted when the program was built are in its resources.
TEST(MainWindowPictures, EveryPicturePaintedAtBuildTimeIsInTheResources)
{
    const std::pair<QImage, QImage> pictures[] = {
        {startPicture(QStringLiteral("EN")), drawStartPicture(QStringLiteral("EN"))},
        {startPicture(QStringLiteral("SK")), drawStartPicture(QStringLiteral("SK"))},
        {startPicture(QStringLiteral("CZ")), drawStartPicture(QStringLiteral("CZ"))},
        {backgroundTopPicture(), drawBackgroundTopPicture()},
        {backgroundMiddlePicture(), drawBackgroundMiddlePicture()},
        {backgroundBottomPicture(), drawBackgroundBottomPicture()},
        {applicationLogoPicture(), drawApplicationLogoPicture()},
    };
    // Kept as raw pixels: the very pixels painted now, in the form the background paints.
    for (const auto &[loaded, drawn] : pictures) {
        ASSERT_FALSE(loaded.isNull());
        EXPECT_EQ(loaded, drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    EXPECT_NE(startPicture(QStringLiteral("EN")), startPicture(QStringLiteral("CZ"))) << "each language its own";
    // Every picture painted at build time is carried, and carried packed: its
    // pixels are unpacked when it is asked for, not kept in the program's file.
    for (const TPrerenderedPicture &picture : prerenderedPictures()) {
        const QResource resource(QStringLiteral(":/kvorix/pictures/%1.bin").arg(QLatin1String(picture.name)));
        EXPECT_TRUE(resource.isValid()) << picture.name;
        EXPECT_NE(resource.compressionAlgorithm(), QResource::NoCompression) << picture.name;
    }
    // The program's windows have its own icon (not the toolkit's), the drawing
    // of the desktop's menu entry, also where no icon theme has it.
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_FALSE(QImage(QStringLiteral(":/kvorix/pictures/program-icon-48.png")).isNull());
}

} // namespace

namespace {

// The quick menu and the work area meet at a one-pixel separator.
TEST_F(MainWindow, TheQuickMenuIsSetApartByOnePixel)
{
    Window w;
    w.resize(800, 600);
    w.show();
    auto *dock = w.findChild<QDockWidget *>(QStringLiteral("QuickMenu"));
    auto *area = w.findChild<QMdiArea *>(QStringLiteral("MDIClient"));
    ASSERT_TRUE(dock && area);
    ASSERT_TRUE(dock->isVisible());
    // The layout slides the dock into place.
    QDeadlineTimer deadline(30000);
    while (area->geometry().left() - dock->geometry().right() - 1 != 1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(area->geometry().left() - dock->geometry().right() - 1, 1);
}

} // namespace
