/*
 * Builds and runs the main window of a database program: its commands, system and user menus,
 * quick menu dock and status panels. A command is an action whose handler is kept in a map. Menu
 * items are separate actions mapped to their commands, so either one can be hidden while the
 * handler stays reachable through the other. The host supplies the connection, settings and menu
 * state; UpdateMenuItems turns that state into visibility, and RefreshQuickMenuView then lists the
 * commands left visible, so the two run in that order. A relogin or a restructuring closes the
 * child windows, works on the database, then repeats both steps and reopens the windows.
 */
#include "TAbstractDBAppWindow.h"
#include "DisplayedUserName.h"

#include "DBAppWindowTexts.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractStatusSavingForm.h"
#include "TConnectionString.h"
#include "TDBAppHost.h"
#include "TGConfigurationContainer.h"
#include "TMenuItemSelectorDialogForm.h"
#include "TRestructuringKindDialog.h"
#include "TUserBrowserConfigurationForm.h"
#include "TUserConfigurableBrowser.h"
#include "UserScriptList.h"
#include "UserFileReading.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>

namespace {

// Everything except right, top and bottom falls to the left edge, so an unexpected value still
// gives a valid dock area.
Qt::DockWidgetArea areaOf(TQuickMenuSettings::TAlign align)
{
    switch (align) {
    case TQuickMenuSettings::qaRight: return Qt::RightDockWidgetArea;
    case TQuickMenuSettings::qaTop: return Qt::TopDockWidgetArea;
    case TQuickMenuSettings::qaBottom: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
    }
}

// Decides which dimension of the dock is the adjustable one: the height for a strip at the top or
// bottom, the width for one at the sides. SaveWindowState and setQuickMenuAlign must agree on
// this, as one stored number is read back as either.
bool horizontal(TQuickMenuSettings::TAlign align)
{
    return align == TQuickMenuSettings::qaTop || align == TQuickMenuSettings::qaBottom;
}

// The window's part of the user's settings ("\MainAppWindow"), made when missing.
TGConfigurationContainer &windowSettings(TGConfigurationContainer *user, TGConfigurationContainer &fallback)
{
    if (!user)
        return fallback;
    // The container keeps a current context that its other users share. It is moved to this
    // window's part just for the lookup and set back with the empty path, so that later relative
    // accesses do not land in the window's part.
    TGConfigurationContainer *c = user->setContext(QStringLiteral("\\MainAppWindow"), true);
    user->setContext(QString(), false);
    return c ? *c : fallback;
}

// Accented Czech and Slovak letters as their plain letters, blanks removed:
// the name of a user list's menu item.
QString plainName(const QString &code)
{
    const QString accented = QStringLiteral("áčďéěíóĺľńňŕřśšťůúýźžäëöüÁČĎÉĚÍÓĹĽŃŇŔŘŚŠŤŮÚÝŹŽÄËÖÜ");
    const QString plain = QStringLiteral("acdeeiolllnnrrssstuuyzzaeouACDEEIOLLNNRRSSTUUYZZAEOU");
    QString out;
    for (QChar c : code) {
        if (c.isSpace())
            continue;
        const qsizetype at = accented.indexOf(c);
        out += at >= 0 && at < plain.size() ? plain[at] : c;
    }
    return QStringLiteral("MI_") + out;
}

// Every item of a menu tree, submenus' items included.
void collectItems(const QList<QAction *> &actions, QList<QAction *> &out)
{
    // Depth first, a menu's own action before the items inside it. The results are appended, so
    // the caller passes an empty list when it wants this tree alone.
    for (QAction *a : actions) {
        out << a;
        if (QMenu *m = a->menu())
            collectItems(m->actions(), out);
    }
}

// Name of the dynamic property that marks actions made from the user's lists and scripts.
// RebuildUserMenus deletes exactly the marked ones, so an action added there without the mark
// would pile up with each rebuild.
const char *const kUserItem = "kvorixUserMenuItem";

// A stored bitmap or PNG read as its kind tag says. Left to guess the
// format, Qt asks every image plugin first (and loads them all); a picture
// that is not what its tag says is read so afterwards.
QImage pictureOfItsKind(const QByteArray &data, const QByteArray &kind)
{
    // Other kinds give a null image here, which sends iconOf to its general loading.
    if (kind != "BMP" && kind != "PNG")
        return {};
    QBuffer buffer;
    buffer.setData(data);
    // The buffer is not opened beforehand; QImageReader opens a closed device for reading itself.
    QImageReader reader(&buffer, kind);
    // Without this the reader would still look at the content and try other formats when the named
    // one does not fit.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A stored picture (kind tag and bytes) as the panel's icon, a picture with
// transparency drawn over the panel's colour; no icon when it cannot be read.
QIcon iconOf(const QByteArray &stored, const QColor &background)
{
    // The first three bytes are cut off just when they are a known tag: "PNG" followed by data
    // loads the data from the fourth byte on. Bytes without a known tag are taken whole as the
    // picture.
    static const QList<QByteArray> kinds{"BMP", "ICO", "EMF", "JPG", "GIF", "PNG"};
    const QByteArray data = kinds.contains(stored.left(3)) ? stored.mid(3) : stored;
    // An icon keeps its own transparency, so it is used as loaded and not painted over the
    // background like the other kinds.
    if (stored.startsWith("ICO")) {
        QPixmap icon;
        return icon.loadFromData(data) ? QIcon(icon) : QIcon();
    }
    QImage picture = pictureOfItsKind(data, stored.left(3));
    // Second attempt with the format detected from the content; when that fails too, the row is
    // shown with its text alone.
    if (picture.isNull() && !picture.loadFromData(data))
        return {};
    QIcon icon;
    // One pixmap for each icon size that setQuickMenuViewStyle uses, 32 for large icons and 16
    // otherwise. The picture is stretched to the square, so one that is not square loses its
    // proportions.
    for (int side : {32, 16}) {
        QPixmap pixmap(side, side);
        pixmap.fill(background);
        QPainter p(&pixmap);
        p.drawImage(QRect(0, 0, side, side), picture);
        // Painting has to end before the pixmap is handed to the icon, because a pixmap must not
        // be shared while a painter is active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The kind tag of a picture file by its extension.
QByteArray pictureKind(const QString &fileName)
{
    // The tag has three letters, so "jpeg" needs its own case: cut like the others it would become
    // "JPE", which iconOf does not know. "photo.png" gives "PNG".
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == QLatin1String("JPEG"))
        return "JPG";
    return suffix.toLatin1().left(3);
}

} // namespace

TAbstractDBAppWindow::TAbstractDBAppWindow(QWidget *parent) : TAbstractAppWindow(parent)
{
    // The host is fetched first because the settings, the status panels and the command handlers
    // below work through it; without one the window refuses to be built.
    m_host = TDBAppHost::instance();
    if (!m_host)
        throw TGException(QStringLiteral("V databázové aplikaci musí být před hlavním oknem aplikace (potomkem třídy "
                                         "TAbstractDBAppWindow), automaticky vytvořený datamodul jako potomek třídy "
                                         "TAbstractDataModule!"));
    // Looked up at each use: a login reads the user's settings anew.
    m_quickMenu = std::make_unique<TQuickMenuSettings>([this]() -> TGConfigurationContainer & {
        // Used while there are no user settings. It is static because the function returns a
        // reference, which has to outlive the call, and so that values set before a login are
        // found again by the next call.
        static TGConfigurationContainer ownSettings;
        return windowSettings(settingsContainer(), ownSettings);
    });

    // Status panels: 0 the replica state and the list's state, 1 the record
    // count, 2 the hint, 3 the user.
    QLabel *state = statusPanel(0);
    // Panel 0 shows the list's state, so it must not follow the status bar's messages; these are
    // connected to the hint panel further down.
    disconnect(statusBar(), &QStatusBar::messageChanged, state, nullptr);
    state->setObjectName(QStringLiteral("StatusPanelStav"));
    state->setMinimumWidth(0);
    state->setFixedWidth(90);
    state->setIndent(3);
    m_replicaIcon = new QLabel(state);
    // The icon lies directly on the label, outside any layout. It covers pixels 1 to 16, and
    // updateStatePanel widens the label's indent so that the text starts beside it.
    m_replicaIcon->setGeometry(1, 1, 16, 16);
    m_replicaIcon->hide();
    const char *names[] = {"StatusPanelPocetZaznamu", "StatusPanelNapoveda", "StatusPanelUzivatel"};
    const int widths[] = {110, 300, 150};
    // The loop adds panels 1 to 3 in the order of the names. Other methods address the panels by
    // number, so the order must stay. The hint panel (i == 1) alone stretches; its width of 300 is
    // a minimum, while the neighbours are fixed.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QLatin1String(names[i]));
        if (i == 1)
            panel->setMinimumWidth(widths[i]);
        else
            panel->setFixedWidth(widths[i]);
        addStatusPanel(panel, i == 1 ? 1 : 0);
    }
    connect(statusBar(), &QStatusBar::messageChanged, statusPanel(2), &QLabel::setText);

    createCommands();

    // The quick menu.
    m_quickView = new QListWidget(this);
    m_quickView->setObjectName(QStringLiteral("ListViewQuickMenu"));
    // With this policy Qt builds the pop-up menu from the list's own actions, in the order they
    // were added. The addAction calls below therefore define the menu's layout.
    m_quickView->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_quickView->setMovement(QListView::Static);
    m_quickView->setWordWrap(true);
    m_quickDock = new QDockWidget(this);
    m_quickDock->setObjectName(QStringLiteral("QuickMenu"));
    // An empty widget replaces the title bar, and with the dock's features switched off the user
    // can move or hide the menu through the commands alone.
    m_quickDock->setTitleBarWidget(new QWidget(m_quickDock));
    m_quickDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_quickDock->setWidget(m_quickView);
    addDockWidget(Qt::LeftDockWidgetArea, m_quickDock);
    connect(m_quickView, &QListWidget::itemDoubleClicked, this, &TAbstractDBAppWindow::runQuickMenuItem);

    // The quick menu's pop-up menu: view, edge.
    auto popupAction = [this](const char *name, const char *caption, const char *hint, QActionGroup *group) {
        // View and edge actions belong to the list, not to the window's actions, so command() does
        // not find them and the setters look them up with findChild. The group is exclusive:
        // checking one clears the others. The setters check them by setChecked, which does not
        // emit triggered, so no call loops back.
        auto *a = new QAction(gtr(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(gtr(hint));
        a->setCheckable(true);
        group->addAction(a);
        m_quickView->addAction(a);
        return a;
    };
    auto *views = new QActionGroup(this);
    // The order matches the rows of the names below. setQuickMenuViewStyle also indexes its own
    // name list by the enum's value, so all of them change together.
    const TQuickMenuSettings::TViewStyle styles[] = {TQuickMenuSettings::vsLargeIcons, TQuickMenuSettings::vsSmallIcons,
                                                     TQuickMenuSettings::vsList};
    const char *viewNames[][3] = {
        {"A_QuickMenu_ZobrazitVelkeIkony", "Velké ikony", "Zobrazí položky rychlého menu jako velké ikony"},
        {"A_QuickMenu_ZobrazitMaleIkony", "Malé ikony", "Zobrazí položky rychlého menu jako malé ikony"},
        {"A_QuickMenu_ZobrazitSeznam", "Seznam", "Zobrazí položky rychlého menu v seznamu"}};
    for (int i = 0; i < 3; ++i) {
        const auto style = styles[i];
        connect(popupAction(viewNames[i][0], viewNames[i][1], viewNames[i][2], views), &QAction::triggered, this,
                [this, style] { setQuickMenuViewStyle(style); });
    }
    auto addPopupSeparator = [this] {
        auto *separator = new QAction(this);
        separator->setSeparator(true);
        m_quickView->addAction(separator);
    };
    addPopupSeparator();
    auto *edges = new QActionGroup(this);
    const char *edgeNames[][3] = {{"A_QuickMenu_UmisteniVlevo", "Vlevo", "Nastaví umístění rychlého menu vlevo"},
                                  {"A_QuickMenu_UmisteniVpravo", "Vpravo", "Nastaví umístění rychlého menu vpravo"},
                                  {"A_QuickMenu_UmisteniNahore", "Nahoře", "Nastaví umístění rychlého menu nahoře"},
                                  {"A_QuickMenu_UmisteniDole", "Dole", "Nastaví umístění rychlého menu dole"}};
    for (int i = 0; i < 4; ++i) {
        // The loop index is cast straight to the edge, so the rows above must follow the enum's
        // values: 0 left, 1 right, 2 top, 3 bottom.
        const auto align = TQuickMenuSettings::TAlign(i);
        connect(popupAction(edgeNames[i][0], edgeNames[i][1], edgeNames[i][2], edges), &QAction::triggered, this,
                [this, align] { setQuickMenuAlign(align); });
    }
    addPopupSeparator();
    m_quickView->addAction(addCommand("A_QuickMenu_PridatPolozku", "Přidat položku menu", "Přidat položku rychlého menu",
                                      [this] { A_QuickMenu_PridatPolozkuExecute(); }));
    // Script items come from the settings or from a program that enables
    // their command: hidden and disabled here.
    QAction *addScript = addCommand("A_QuickMenu_PridatSkript", "Přidat položku skriptu",
                                    "Přidat skript jako položku rychlého menu",
                                    [this] { A_QuickMenu_PridatSkriptExecute(); });
    addScript->setEnabled(false);
    addScript->setVisible(false);
    m_quickView->addAction(addScript);
    QAction *scriptParams = addCommand("A_QuickMenu_ParametrySkriptu", "Parametry skriptu",
                                       "Nastavit hodnoty uživatelských parametrů skriptu",
                                       [this] { A_QuickMenu_ParametrySkriptuExecute(); });
    scriptParams->setEnabled(false);
    scriptParams->setVisible(false);
    m_quickView->addAction(scriptParams);
    m_quickView->addAction(addCommand("A_QuickMenu_ZrusitPolozku", "Zrušit položku",
                                      "Zrušit aktuální položku rychlého menu",
                                      [this] { A_QuickMenu_ZrusitPolozkuExecute(); }));
    addPopupSeparator();
    m_quickView->addAction(addCommand("A_QuickMenu_ObnovitImplicitniNastaveni", "Obnovit implicitní nastavení",
                                      "Obnovit implicitní nastavení rychlého menu",
                                      [this] { A_QuickMenu_ObnovitImplicitniNastaveniExecute(); }));
    connect(m_quickView, &QListWidget::itemSelectionChanged, this, &TAbstractDBAppWindow::quickMenuSelectionChanged);

    // "Rychlé menu" in the system menu, after the hints.
    QAction *toggle = addCommand("A_RychleMenu", "Rychlé menu", "Zobrazit/Skrýt rychlé menu",
                                 [this] { A_RychleMenuExecute(); }, {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    toggle->setCheckable(true);
    // Finds the item that follows the hints item, as Qt inserts before a given action. When the
    // hints item is last or absent this stays null, and the new item goes to the end.
    QAction *afterHints = nullptr;
    const QList<QAction *> systemItems = systemMenu()->actions();
    for (int i = 0; i < systemItems.size(); ++i)
        if (systemItems[i]->objectName() == QLatin1String("A_PlovouciNapoveda"))
            afterHints = systemItems.value(i + 1);
    addMenuItem(systemMenu(), "RychleMenu", toggle, afterHints);
    // The menu item is a separate action and does not share the command's check mark. The
    // command's state is the leading one and is copied to the item whenever it toggles.
    for (QAction *item : menuItemsOf(toggle)) {
        item->setCheckable(true);
        connect(toggle, &QAction::toggled, item, &QAction::setChecked);
    }
}

TAbstractDBAppWindow::~TAbstractDBAppWindow() = default;

// --- commands and menus

QAction *TAbstractDBAppWindow::addCommand(const char *name, const char *caption, const char *hint,
                                          std::function<void()> handler, const QList<QKeySequence> &shortcuts,
                                          int helpContext)
{
    // The object name is the command's identity: command(), the menu rules and the stored quick
    // menu items find it by that name, so renaming a command breaks stored settings.
    auto *a = new QAction(gtr(caption), this);
    a->setObjectName(QLatin1String(name));
    if (hint && *hint) {
        a->setToolTip(gtr(hint));
        a->setStatusTip(gtr(hint));
    }
    if (!shortcuts.isEmpty())
        a->setShortcuts(shortcuts);
    if (helpContext)
        a->setProperty("helpContext", helpContext);
    // Being an action of the window itself makes the shortcuts work without a menu being open, and
    // makes the command visible to command().
    addAction(a);
    // The handler is kept apart from the action so that menu items can run it too. It is looked up
    // at the moment of the trigger and runs inside runGuarded, whichever way it was started.
    m_handlers.insert(a, std::move(handler));
    connect(a, &QAction::triggered, this, [this, a] { runGuarded(m_handlers.value(a)); });
    return a;
}

QAction *TAbstractDBAppWindow::addMenuItem(QMenu *menu, const char *itemName, QAction *command, QAction *before)
{
    // The text, tips and keys are copied once. A later change of the command's text or enabled
    // state has to be applied to its items as well, as applyNamedRules does for the script
    // manager.
    auto *item = new QAction(command->text(), this);
    item->setObjectName(QLatin1String(itemName));
    item->setToolTip(command->toolTip());
    item->setStatusTip(command->statusTip());
    // The item shows the command's keys; they act only while the menu is open.
    item->setShortcuts(command->shortcuts());
    // The same keys on both actions with a window-wide context would be ambiguous, and Qt then
    // triggers neither.
    item->setShortcutContext(Qt::WidgetShortcut);
    // The item runs the command's work even while the command itself is
    // hidden (an unusable database shows items whose commands are not).
    connect(item, &QAction::triggered, this, [this, command] { runGuarded(m_handlers.value(command)); });
    // This map is the sole link from an item to its command. One command may have several items,
    // and a null "before" appends the item to the menu.
    m_itemCommand.insert(item, command);
    menu->insertAction(before, item);
    return item;
}

QAction *TAbstractDBAppWindow::addSeparator(QMenu *menu, const char *name, QAction *before)
{
    QAction *s = menu->insertSeparator(before);
    s->setObjectName(QLatin1String(name));
    return s;
}

// Searches the window's own actions, so a menu item's name such as "CestaKDatabazi" gives null
// even though that item is a child of the window. Callers check for null.
QAction *TAbstractDBAppWindow::command(const QString &name) const
{
    for (QAction *a : actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Walks the whole map, since it is keyed by item. A command without menu items gives an empty
// list, so callers can loop over the result without a check.
QList<QAction *> TAbstractDBAppWindow::menuItemsOf(const QAction *command) const
{
    QList<QAction *> items;
    for (auto it = m_itemCommand.begin(); it != m_itemCommand.end(); ++it)
        if (it.value() == command)
            items << it.key();
    return items;
}

void TAbstractDBAppWindow::createCommands()
{
    using K = QKeySequence;
    // The commands come first and the menus after them, because addMenuItem copies the texts and
    // keys of a finished command.
    QAction *zmenaHesla = addCommand("A_ZmenaHesla", "&Změna hesla...", "Změnit vlastní heslo",
                                     [this] { A_ZmenaHeslaExecute(); }, {}, 1000);
    QAction *prihlaseni = addCommand("A_PrihlaseniUzivatele", "Přihlášení jiného &uživatele...",
                                     "Přihlásit jiného uživatele", [this] { A_PrihlaseniUzivateleExecute(); }, {}, 1100);
    QAction *cesta = addCommand("A_NastaveniCestyKDatabazi", "Nastavení cesty k &databázi...",
                                "Nastavení cesty k lokální databázi", [this] { A_NastaveniCestyKDatabaziExecute(); },
                                {}, 1230);
    QAction *parametry = addCommand("A_NastaveniParametruDatabaze", "Nastavení &parametrů databáze...",
                                    "Nastavení parametrů databáze", [this] { A_NastaveniParametruDatabazeExecute(); });
    QAction *restrukturalizace =
        addCommand("A_RestrukturalizaceDatabaze", "&Restrukturalizace databáze", "Provedení restrukturalizace databáze",
                   [this] { A_RestrukturalizaceDatabazeExecute(); }, {}, 1250);
    QAction *obnovaSestav = addCommand("A_ObnovaSestav_Skriptu", "Obnova systémových sestav a skriptů",
                                       "Provedení obnovy systémových sestav a skriptů",
                                       [this] { A_ObnovaSestav_SkriptuExecute(); });
    QAction *zabezpeceni = addCommand("A_NastaveniZabezpeceni", "N&astavení zabezpečení...",
                                      "Nastavení zabezpečení aplikace (typ zabezpečení, heslo, uživatelé ...)",
                                      [this] { A_NastaveniZabezpeceniExecute(); }, {}, 1260);
    QAction *zalohovani = addCommand("A_ZalohovaniDatabaze", "&Zálohování databáze...", "Zálohování databáze aplikace",
                                     [this] { A_ZalohovaniDatabazeExecute(); }, {}, 1210);
    QAction *obnova = addCommand("A_ObnovaDatabazeZeZalohy", "&Obnova databáze ze zálohy...",
                                 "Obnova databáze aplikace ze zálohy", [this] { A_ObnovaDatabazeZeZalohyExecute(); },
                                 {}, 1220);
    QAction *log = addCommand("A_ProhlizeniLogSouboru", "Seznam událostí z logu", "Seznam událostí z log souboru",
                              [this] { A_ProhlizeniLogSouboruExecute(); },
                              {K(Qt::CTRL | Qt::ALT | Qt::Key_L), K(Qt::CTRL | Qt::ALT | Qt::Key_G)});
    QAction *dbLog = addCommand("A_ProhlizeniDBLogu", "Seznam událostí z db logu", "Seznam událostí z db log souboru",
                                [this] { A_ProhlizeniDBLoguExecute(); }, {K(Qt::CTRL | Qt::ALT | Qt::Key_R)});
    QAction *replika = addCommand("A_VytvoreniReplikyDatabaze", "V&ytvoření repliky databáze...",
                                  "Vytvoření repliky databáze", [this] { A_VytvoreniReplikyDatabazeExecute(); });
    QAction *synchronizace =
        addCommand("A_SynchronizaceDatabazeSReplikou", "&Synchronizace databaze s replikou...",
                   "Synchronizace databaze s replikou", [this] { A_SynchronizaceDatabazeSReplikouExecute(); });
    QAction *komprimace = addCommand("A_KomprimaceDatabaze", "&Komprimace databáze", "Komprimace databáze",
                                     [this] { A_KomprimaceDatabazeExecute(); }, {}, 1240);
    QAction *pocitace = addCommand("A_SeznamPripojenychPocitacu", "Seznam počítačů &připojených k databázi",
                                   "Seznam počítačů ze kterých jsou uživatelé připojeni k databázi",
                                   [this] { A_SeznamPripojenychPocitacuExecute(); }, {}, 1300);
    QAction *terminal = addCommand("A_SQL_Terminal", "SQL Terminál", "SQL Terminál",
                                   [this] { A_SQL_TerminalExecute(); }, {K(Qt::CTRL | Qt::ALT | Qt::Key_Q)});
    QAction *manager = addCommand("A_ScriptManager", "Manažer skriptů", "Manažer skriptů",
                                  [this] { A_ScriptManagerExecute(); }, {K(Qt::CTRL | Qt::ALT | Qt::Key_S)});
    QAction *seznamy = addCommand("A_NastaveniUzivatelskychSeznamu", "Nastavení uživatelských seznamů",
                                  "Nastavení uživatelských seznamů", [this] { A_NastaveniUzivatelskychSeznamuExecute(); });
    QAction *skripty = addCommand("A_NastaveniUzivatelskychSkriptu", "Nastavení uživatelských skriptů",
                                  "Nastavení uživatelských skriptů", [this] { A_NastaveniUzivatelskychSkriptuExecute(); });
    // This command gets no menu item and is reached by its keys alone. The visibility pass at the
    // end of applyMenuRules covers commands with items, so the handler checks the user's rights
    // itself.
    addCommand("A_Show_ConnectionString", "Aktuální řetězec spojení", "", [this] { A_Show_ConnectionStringExecute(); },
               {K(Qt::CTRL | Qt::ALT | Qt::Key_C), K(Qt::CTRL | Qt::ALT | Qt::Key_D)});

    // "&Systém": the database part before the items of the base.
    QMenu *system = systemMenu();
    // Everything is inserted before this same action, so the new items stand in the order of the
    // calls, ahead of the old ones. In an empty menu it is null and the items are appended in the
    // same order.
    QAction *first = system->actions().value(0);
    addMenuItem(system, "ZmenaHesla", zmenaHesla, first);
    addMenuItem(system, "PrihaseniJinehoUzivatele", prihlaseni, first);
    addSeparator(system, "SystemSeparator1", first);
    m_databaseMenu = new QMenu(gtr("Správa &databáze"), this);
    m_databaseMenu->setObjectName(QStringLiteral("SpravaDatabaze"));
    // The menu and its action carry the same name. applyNamedRules looks for a menu of that name
    // first and then shows or hides the menu's action.
    m_databaseMenu->menuAction()->setObjectName(QStringLiteral("SpravaDatabaze"));
    m_databaseMenu->setToolTip(gtr("Operace s databází"));
    m_databaseMenu->menuAction()->setStatusTip(gtr("Operace s databází"));
    system->insertMenu(first, m_databaseMenu);
    m_databaseSwitchPlace = m_databaseMenu->menuAction();
    addMenuItem(system, "MI_SeznamPripojenychUzivatelu", pocitace, first);
    addSeparator(system, "SystemSeparator3", first);

    QMenu *db = m_databaseMenu;
    addMenuItem(db, "MI_ZalohovaniDatabaze", zalohovani);
    addMenuItem(db, "MI_ObnovaDatabazeZeZalohy", obnova);
    addSeparator(db, "DatabazeSeparator1");
    m_firmItemPlace = addMenuItem(db, "MI_VytvoreniReplikyDatabaze", replika);
    addMenuItem(db, "MI_SynchronizaceDatabazeSReplikou", synchronizace);
    addSeparator(db, "DatabazeSeparator2");
    addMenuItem(db, "CestaKDatabazi", cesta);
    addMenuItem(db, "ParametryDatabaze", parametry);
    addMenuItem(db, "MI_KomprimaceDatabaze", komprimace);
    addMenuItem(db, "RestrukturalizaceDB", restrukturalizace);
    addMenuItem(db, "MI_ObnovaSestav_Skriptu", obnovaSestav);
    addSeparator(db, "DatabazeSeparator3");
    addMenuItem(db, "MI_ProhlizeniLogSouboru", log);
    addMenuItem(db, "MI_ProhlizeniDBLogu", dbLog);
    addMenuItem(db, "MI_ScriptManager", manager);
    addMenuItem(db, "MI_SQL_Terminal", terminal);
    addSeparator(db, "DatabazeSeparator4");
    addMenuItem(db, "NastaveniZabezpeceni", zabezpeceni);

    // "&Uživatelské funkce" after the system menu.
    m_userMenu = new QMenu(gtr("&Uživatelské funkce"), this);
    m_userMenu->setObjectName(QStringLiteral("MI_UzivatelskeSeznamy"));
    m_userMenu->menuAction()->setObjectName(QStringLiteral("MI_UzivatelskeSeznamy"));
    addMenuItem(m_userMenu, "MI_NastaveniUzivetelskychSeznamu", seznamy);
    addMenuItem(m_userMenu, "MI_NastaveniUzivatelskychSkriptu", skripty);
    const QList<QAction *> top = menuBar()->actions();
    // With the system menu at index 0 of three, the user menu goes before index 1. When the system
    // menu is last there is no following menu, and null appends it.
    const int systemAt = int(top.indexOf(system->menuAction()));
    menuBar()->insertMenu(systemAt + 1 < top.size() ? top[systemAt + 1] : nullptr, m_userMenu);
}

void TAbstractDBAppWindow::SaveWindowState()
{
    TAbstractAppWindow::SaveWindowState();
    // The size across the strip is saved: the height at the top or bottom, the width at the sides.
    // setQuickMenuAlign applies the same number as the fixed height or width.
    m_quickMenu->setSize(horizontal(m_quickMenu->align()) ? m_quickDock->height() : m_quickDock->width());
}

// --- quick menu

void TAbstractDBAppWindow::RefreshQuickMenuView()
{
    // A store that reports itself empty is given the default items before the list is built.
    if (m_quickMenu->isEmpty())
        CreateDefaultQuickMenuItems();
    m_quickView->clear();
    for (const TQuickMenuItem &item : m_quickMenu->items()) {
        QString caption;
        if (item.script) {
            caption = item.caption();
        } else {
            // A stored command that no longer exists or is hidden is not shown.
            const QAction *a = findChild<QAction *>(item.key);
            // Rows depend on the commands' current visibility, so the menu rules must have been
            // applied before. The skipped item stays in the settings and appears again once its
            // command does.
            if (!a || !a->isVisible())
                continue;
            // The ampersand marks the access key in a menu and would be shown literally in the
            // list: "&Restrukturalizace databáze" becomes "Restrukturalizace databáze".
            caption = a->text().remove(u'&');
        }
        auto *row = new QListWidgetItem(caption, m_quickView);
        // The key ties the row to its stored item; runQuickMenuItem and quickMenuItemOf look the
        // item up by it, never by the caption.
        row->setData(Qt::UserRole, item.key);
        if (!item.picture.isEmpty())
            row->setIcon(iconOf(item.picture, m_quickView->palette().color(QPalette::Base)));
    }
    setQuickMenuViewStyle(m_quickMenu->viewStyle());
    setQuickMenuAlign(m_quickMenu->align());
    // The dock is shown when the user wants it and there is at least one row, so an empty strip
    // does not take up room. The command's check mark follows what is really shown.
    const bool shown = m_quickView->count() > 0 && m_quickMenu->visible();
    m_quickDock->setVisible(shown);
    if (QAction *toggle = command(QStringLiteral("A_RychleMenu")))
        toggle->setChecked(shown);
}

// Removes the rows alone. The stored items stay, and RefreshQuickMenuView builds the rows from
// them again.
void TAbstractDBAppWindow::ClearQuickMenuView() { m_quickView->clear(); }

void TAbstractDBAppWindow::setQuickMenuViewStyle(TQuickMenuSettings::TViewStyle style)
{
    // The style is stored, applied to the view and ticked in the pop-up menu. RefreshQuickMenuView
    // calls this with the stored value itself, which simply writes it back.
    m_quickMenu->setViewStyle(style);
    const bool list = style == TQuickMenuSettings::vsList;
    m_quickView->setViewMode(list ? QListView::ListMode : QListView::IconMode);
    const int side = style == TQuickMenuSettings::vsLargeIcons ? 32 : 16;
    m_quickView->setIconSize(QSize(side, side));
    // Large icons get cells of 76 by 68 (32 + 36), small ones 96 by 52 (16 + 36), which leaves
    // room for a wrapped caption. The invalid size in list mode switches the grid off.
    m_quickView->setGridSize(list ? QSize() : QSize(style == TQuickMenuSettings::vsLargeIcons ? 76 : 96, side + 36));
    const char *names[] = {"A_QuickMenu_ZobrazitVelkeIkony", "A_QuickMenu_ZobrazitMaleIkony",
                           "A_QuickMenu_ZobrazitSeznam"};
    if (auto *a = findChild<QAction *>(QLatin1String(names[style])))
        a->setChecked(true);
}

void TAbstractDBAppWindow::setQuickMenuAlign(TQuickMenuSettings::TAlign align)
{
    m_quickMenu->setAlign(align);
    // Adding a dock that is already in the window moves it to the new area.
    addDockWidget(areaOf(align), m_quickDock);
    m_quickView->setFlow(horizontal(align) ? QListView::LeftToRight : QListView::TopToBottom);
    // A fixed size sets both the minimum and the maximum. Coming from the left edge, the dock
    // still has a fixed width and would stay a narrow column at the top, so both limits are lifted
    // before the new one is set.
    m_quickDock->setMinimumSize(0, 0);
    m_quickDock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (horizontal(align))
        m_quickDock->setFixedHeight(m_quickMenu->size());
    else
        m_quickDock->setFixedWidth(m_quickMenu->size());
    // Indexed by the enum's value, in the same order as the edge actions in the constructor.
    const char *names[] = {"A_QuickMenu_UmisteniVlevo", "A_QuickMenu_UmisteniVpravo", "A_QuickMenu_UmisteniNahore",
                           "A_QuickMenu_UmisteniDole"};
    if (auto *a = findChild<QAction *>(QLatin1String(names[align])))
        a->setChecked(true);
}

void TAbstractDBAppWindow::runQuickMenuItem(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString key = item->data(Qt::UserRole).toString();
    for (const TQuickMenuItem &stored : m_quickMenu->items()) {
        // Scripts have no action behind them and are run by category and name. The search goes on
        // past a command with the same key, which is handled after the loop.
        if (stored.key == key && stored.script) {
            runGuarded([&] { RunUserScript(stored.categoryName, stored.scriptName); });
            return;
        }
    }
    // Triggering the action, instead of calling its handler, keeps a disabled command without
    // effect. A key whose action no longer exists does nothing.
    if (QAction *a = findChild<QAction *>(key))
        a->trigger();
}

// --- user menus

void TAbstractDBAppWindow::RebuildUserMenus()
{
    // actions() returns a copy of the list, so deleting actions during the loop is harmless; a
    // deleted action leaves its menu by itself.
    for (QMenu *menu : {GetUserListsMenuItem(), GetUserScriptsMenuItem()})
        for (QAction *a : menu->actions())
            if (a->property(kUserItem).toBool())
                delete a;
    // The number of lists inserted is the position where the scripts begin, so both groups stand
    // one after the other from the top.
    const int lists = FillUserListsMenu(0);
    FillUserScriptsMenu(lists);
    QMenu *scripts = GetUserScriptsMenuItem();
    const QList<QAction *> items = scripts->actions();
    // Goes before the last two items, as createCommands ends the user menu with its two setup
    // items. With 3 lists and 2 scripts in that menu there are 7 items, and the separator lands
    // before index 5. With fewer than two items the index is negative, value() gives null and the
    // separator is appended.
    QAction *separator = scripts->insertSeparator(items.value(items.size() - 2));
    separator->setObjectName(QStringLiteral("MI_UzivatelskeSeznamySeparator"));
    // Marked like the lists and scripts, so that the next rebuild removes it and does not add a
    // second one.
    separator->setProperty(kUserItem, true);
}

int TAbstractDBAppWindow::FillUserListsMenu(int position)
{
    // Returns how many items were inserted, which the caller uses as the next free position.
    QMenu *menu = GetUserListsMenuItem();
    int n = 0;
    for (const auto &[code, caption] : m_host->userLists()) {
        auto *a = new QAction(caption, menu);
        a->setObjectName(plainName(code));
        a->setToolTip(code);
        a->setStatusTip(code);
        a->setProperty(kUserItem, true);
        // The code is copied into the handler, which runs long after the loop's pair is gone.
        connect(a, &QAction::triggered, this, [this, code = code] { runGuarded([&] { OpenUserList(code); }); });
        // The menu grows with each insertion, so the place is worked out anew: from position 0 the
        // third list goes before index 2. Past the end, value() gives null and the item is
        // appended.
        menu->insertAction(menu->actions().value(position + n), a);
        ++n;
    }
    return n;
}

int TAbstractDBAppWindow::FillUserScriptsMenu(int position)
{
    QMenu *menu = GetUserScriptsMenuItem();
    std::unique_ptr<TGConfigurationContainer> list;
    // A script list that cannot be read counts as empty; the lists already inserted and the rest
    // of the menu stay usable.
    try {
        list = m_host->userScriptList();
    } catch (const std::exception &) {
        return 0;
    }
    int n = 0;
    // The host may return no list at all, hence the null test. Elements that are not containers
    // are skipped and not counted, while separators are counted because they take a place in the
    // menu.
    for (int i = 0; list && i < list->currentGetCountOfElements(); ++i) {
        TGConfigurationContainer *element = list->currentGetElement(i);
        if (!element->isContainer())
            continue;
        auto *a = new QAction(menu);
        a->setObjectName(QStringLiteral("MI_") + list->currentGetNameOfElement(i));
        a->setProperty(kUserItem, true);
        if (UserScriptList::isSeparator(*element)) {
            a->setSeparator(true);
        } else {
            a->setText(UserScriptList::title(*element));
            const QString key = UserScriptList::scriptKey(*element);
            a->setToolTip(key);
            a->setStatusTip(key);
            // The key is captured and split into category and script when the item is clicked.
            connect(a, &QAction::triggered, this, [this, key] {
                QString category, script;
                UserScriptList::splitScriptKey(key, category, script);
                runGuarded([&] { RunUserScript(category, script); });
            });
        }
        menu->insertAction(menu->actions().value(position + n), a);
        ++n;
    }
    return n;
}

void TAbstractDBAppWindow::OpenUserList(const QString &code)
{
    const QString className = QStringLiteral("TUserConfigurableBrowser");
    // Registered at the first use and not again. The list's code goes to the window as its
    // parameter, so one class serves all user lists.
    if (!TFormClassRegistry::isRegistered(className))
        TUserConfigurableBrowser::registerClasses();
    ShowChildWindow(className, code, {});
}

void TAbstractDBAppWindow::RunUserScript(const QString &category, const QString &script)
{
    // Logged after the run has returned: a script that throws leaves this method at once and
    // writes no record here. Both callers in this window run it inside runGuarded.
    m_host->runUserScript(category, script);
    m_host->addRecordToLog(
        QStringLiteral("Proveden skript s názvem \"%1\" v kategorii \"%2\".").arg(script, category),
        QStringLiteral("Manažer skriptů"));
}

// --- menu rules

void TAbstractDBAppWindow::HideMenuTree()
{
    // The command behind each item is hidden as well, because its keys would otherwise still work.
    // Items without a mapped command, such as submenus, are simply hidden themselves.
    QList<QAction *> items;
    collectItems(menuBar()->actions(), items);
    for (QAction *item : items) {
        item->setVisible(false);
        if (QAction *c = m_itemCommand.value(item))
            c->setVisible(false);
    }
}

void TAbstractDBAppWindow::UpdateMenuItems()
{
    // Taken once, before rights or rules have touched the menus. Later a hidden item could not be
    // told from one that the rights hid, and it would stay hidden for the next user too.
    if (!m_designCollected) {
        // What the design hides stays hidden whatever the rights say.
        m_designCollected = true;
        QList<QAction *> items;
        collectItems(menuBar()->actions(), items);
        for (QAction *item : items)
            if (!item->isVisible() && !item->isSeparator())
                m_designHidden << item;
    }
    // Rebuilt before the rules, so that the rights are applied to the new items too. It has its
    // own guard: a failure here must not leave the menus without their rules.
    runGuarded([this] { RebuildUserMenus(); });
    const TDBAppMenuInput input = m_host->menuInput();
    applyMenuRules(DBAppMenuRules(input));
    m_replicaType = input.replicaType;
    updateStatePanel();
}

namespace {

// Whether the user can reach the item: it and every menu above it shown.
bool itemReachable(const QAction *item)
{
    // Climbs from the item through the menus holding it up to the menu bar: a command in "Správa
    // databáze" needs that submenu and the system menu visible too. An item held by no menu, or by
    // a pop-up outside the menu bar, does not count as reachable.
    if (!item->isVisible())
        return false;
    for (QObject *holder : item->associatedObjects()) {
        if (qobject_cast<QMenuBar *>(holder))
            return true;
        if (auto *menu = qobject_cast<QMenu *>(holder); menu && itemReachable(menu->menuAction()))
            return true;
    }
    return false;
}

} // namespace

void TAbstractDBAppWindow::applyMenuRules(const TDBAppMenuRules &rules)
{
    if (rules.usable) {
        // The menu rights first; each command as visible as its item.
        m_host->applyMenuRights(menuBar());
        // Brings the commands in line with the rights, which were applied to the menu items alone.
        for (auto it = m_itemCommand.begin(); it != m_itemCommand.end(); ++it)
            it.value()->setVisible(it.key()->isVisible());
    } else {
        // Starts from everything hidden; the named rules that follow bring back the few items that
        // are still wanted.
        HideMenuTree();
    }
    // The named rules come after the rights and override them in both directions.
    applyNamedRules(rules);
    // A command whose items the user cannot reach is hidden with them, so
    // that its keys open nothing the menu does not offer.
    QHash<QAction *, bool> reachable;
    // A command counts as reachable when at least one of its items is. This has to run last, since
    // a named rule may have shown a command whose menu is hidden.
    for (auto it = m_itemCommand.cbegin(); it != m_itemCommand.cend(); ++it)
        reachable[it.value()] = reachable.value(it.value()) || itemReachable(it.key());
    for (auto it = reachable.cbegin(); it != reachable.cend(); ++it)
        if (!it.value())
            it.key()->setVisible(false);
}

void TAbstractDBAppWindow::applyNamedRules(const TDBAppMenuRules &rules)
{
    // Rules by command name change the command and all its items. The rules by item name follow,
    // so they have the last word on a single item.
    for (auto it = rules.actionVisible.begin(); it != rules.actionVisible.end(); ++it) {
        if (QAction *a = command(it.key())) {
            a->setVisible(it.value());
            for (QAction *item : menuItemsOf(a))
                item->setVisible(it.value());
        }
    }
    for (auto it = rules.itemVisible.begin(); it != rules.itemVisible.end(); ++it) {
        // A submenu is tried first, then an action of that name, then a command with the "A_"
        // prefix. A name that matches nothing is passed over.
        if (QMenu *m = findChild<QMenu *>(it.key()))
            m->menuAction()->setVisible(it.value());
        else if (QAction *a = findChild<QAction *>(it.key()))
            a->setVisible(it.value());
        else if (QAction *a = command(QStringLiteral("A_") + it.key()))
            a->setVisible(it.value()); // an item of the base that is its own command ("Konec")
    }
    // Remembered for A_ScriptManagerExecute, which checks it once more. The items are disabled
    // separately because they run the handler without asking the command.
    m_scriptManagerAllowed = rules.scriptManagerEnabled;
    if (QAction *manager = command(QStringLiteral("A_ScriptManager"))) {
        manager->setEnabled(rules.scriptManagerEnabled);
        for (QAction *item : menuItemsOf(manager))
            item->setEnabled(rules.scriptManagerEnabled);
    }
    // Applied after the named rules, so no rule can show what the design hides. While the database
    // is not usable this step is left out, and a named rule can show such an item.
    if (rules.usable)
        for (QAction *item : std::as_const(m_designHidden))
            item->setVisible(false);
    if (!rules.warning.isEmpty())
        WarnInfoMsg(rules.warning);
}

// --- session

void TAbstractDBAppWindow::closeWithoutQuestion()
{
    // CloseQuery reads this flag, so it is set before close().
    m_closeWithoutQuestion = true;
    close();
}

void TAbstractDBAppWindow::endAsRequested()
{
    // A repeated request does nothing, so the state is saved once. The event loop is then left
    // directly, without going through close().
    if (m_endRequested)
        return;
    m_endRequested = true;
    m_closeWithoutQuestion = true;
    SaveWindowState();
    SaveOpenedChildWindows();
    QCoreApplication::exit(0);
}

void TAbstractDBAppWindow::saveForSessionEnd()
{
    // Saves without closing anything. The window's state goes into the settings first, so that
    // storing them in the database includes it; without a connection there is nowhere to store
    // them.
    SaveWindowState();
    SaveOpenedChildWindows();
    if (m_host->connected())
        runGuarded([this] { m_host->storeUserSettings(); });
}

bool TAbstractDBAppWindow::CloseQuery()
{
    return m_closeWithoutQuestion || TAbstractAppWindow::CloseQuery();
}

void TAbstractDBAppWindow::reloginOrClose(bool saveWindowState)
{
    // A failed or abandoned login leaves the window without a database, so it closes, and there is
    // nothing left to ask the user about.
    if (!ReloginUser(saveWindowState))
        closeWithoutQuestion();
}

bool TAbstractDBAppWindow::ReloginUser(bool saveWindowState)
{
    // The open windows must be recorded before FreeNonModalForms closes them. Callers pass false
    // when the settings must not be written back, as after a restored backup.
    if (saveWindowState) {
        SaveWindowState();
        SaveOpenedChildWindows();
    }
    // The child windows go before the connection does, as their data sets belong to it.
    FreeNonModalForms();
    ClearQuickMenuView();
    if (m_host->connected())
        m_host->disconnectFromDatabase(saveWindowState);
    // Any result other than 2 is a failed login: the user is forgotten and the window stays
    // without its children until the caller closes it.
    if (m_host->connectToDatabase() != 2) {
        m_host->forgetLoggedUser();
        return false;
    }
    TWaitCursorScope wait;
    update();
    {
        // Painted again whatever fails while the window is rebuilt.
        setUpdatesEnabled(false);
        // The destructor switches painting on again when the block is left, also by an exception;
        // otherwise the window would stay frozen.
        struct Repaint {
            QWidget *window;
            ~Repaint() { window->setUpdatesEnabled(true); }
        } repaint{this};
        // The menus first, as the quick menu leaves out hidden commands. Each step has its own
        // guard, so a failure in one does not stop the next.
        runGuarded([this] { UpdateMenuItems(); });
        runGuarded([this] { RefreshQuickMenuView(); });
        // Returned to the normal state first, so that the new user's saved state is not loaded
        // onto a window still maximized by the previous one.
        setWindowState(Qt::WindowNoState);
        LoadWindowState();
        ReopenChildWindows();
    }
    statusPanel(3)->setText(displayedUserName(m_host->userName()));
    return true;
}

// Any restructuring state other than 0 leaves the child windows closed. Both ReloginUser and the
// restructuring command end with this call and rely on that check.
void TAbstractDBAppWindow::ReopenChildWindows()
{
    // Not into a database whose restructuring is unfinished.
    if (m_host->menuInput().restructuringState == 0)
        TAbstractAppWindow::ReopenChildWindows();
}

void TAbstractDBAppWindow::ApplicationException(const std::exception &error)
{
    // The program's own errors are shown with their explained text. EAbort is excluded and goes to
    // the base like any foreign exception.
    if (auto *e = dynamic_cast<const TGException *>(&error); e && !dynamic_cast<const EAbort *>(&error)) {
        ErrorMsg(explainedErrorMessage(*e));
        return;
    }
    TAbstractAppWindow::ApplicationException(error);
}

// --- status bar

void TAbstractDBAppWindow::setListStatus(const QString &state, const QString &count)
{
    statusPanel(0)->setText(state);
    statusPanel(1)->setText(count);
}

void TAbstractDBAppWindow::updateStatePanel()
{
    // A design master and a replica show their picture before the text.
    QStyle::StandardPixmap picture = QStyle::SP_CustomBase;
    // SP_CustomBase serves as the mark for "no picture". Type 1 gets the network drive, types 2
    // and 3 the hard disk, and other types leave the icon hidden.
    if (m_replicaType == 1)
        picture = QStyle::SP_DriveNetIcon;
    else if (m_replicaType == 2 || m_replicaType == 3)
        picture = QStyle::SP_DriveHDIcon;
    const bool shown = picture != QStyle::SP_CustomBase;
    if (shown)
        m_replicaIcon->setPixmap(style()->standardIcon(picture).pixmap(16, 16));
    m_replicaIcon->setProperty("replicaType", m_replicaType);
    m_replicaIcon->setVisible(shown);
    // With the icon the text starts at 18, just past its right edge (1 + 16); without it the
    // indent is the constructor's 3.
    statusPanel(0)->setIndent(shown ? 18 : 3);
}

void TAbstractDBAppWindow::showEvent(QShowEvent *event)
{
    // The flag is set before the base handles the event, so a show event arriving meanwhile is not
    // taken for the first. Later shows, such as after minimizing, do not rebuild the quick menu.
    const bool first = !m_shown;
    m_shown = true;
    TAbstractAppWindow::showEvent(event);
    if (first) {
        RefreshQuickMenuView();
        statusPanel(3)->setText(displayedUserName(m_host->userName()));
    }
}

bool TAbstractDBAppWindow::event(QEvent *event)
{
    // Returning true keeps the event from the main window's default handling, which would show the
    // tip as a status bar message. An empty tip, sent when the pointer leaves an item, clears the
    // panel.
    if (event->type() == QEvent::StatusTip) {
        // Hints go to their own panel.
        statusPanel(2)->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TAbstractAppWindow::event(event);
}

// --- handlers

void TAbstractDBAppWindow::A_ZmenaHeslaExecute()
{
    // The dialog is a replaceable function; when the program has not set one, the user is told
    // that the function is not available.
    if (!dbAppDialogs().changePassword)
        return showFunctionNotAvailable();
    dbAppDialogs().changePassword(this);
}

void TAbstractDBAppWindow::A_PrihlaseniUzivateleExecute() { reloginOrClose(true); }

void TAbstractDBAppWindow::A_NastaveniCestyKDatabaziExecute()
{
    // A path makes sense for file databases alone; on other platforms the command does nothing.
    if (!isFileDatabasePlatform(m_host->platform()))
        return;
    // The window's state is saved just when there is a connection, since otherwise the settings
    // have no database to go to.
    if (m_host->selectDatabaseFile())
        reloginOrClose(m_host->connected());
}

void TAbstractDBAppWindow::A_NastaveniParametruDatabazeExecute()
{
    if (m_host->editConnectionString())
        reloginOrClose(m_host->connected());
}

bool TAbstractDBAppWindow::AskRestructuringKind(TRestructuringChoice &choice)
{
    return TRestructuringKindDialog::ask(this, choice);
}

void TAbstractDBAppWindow::A_RestrukturalizaceDatabazeExecute()
{
    bool quick = true;
    int defaultRecords = 0;
    bool restoreReports = false;
    // With a known structure the user chooses the kind and whether default records are written (2
    // or 0). Otherwise one question is asked and the values are fixed: default records 1, and the
    // reports and scripts are restored as well.
    if (m_host->menuInput().structureLoaded) {
        TRestructuringChoice choice;
        if (!AskRestructuringKind(choice))
            return;
        quick = choice.quick;
        defaultRecords = choice.defaultRecords ? 2 : 0;
    } else {
        // A new or a foreign database.
        if (!QuestMsg(QStringLiteral("Opravdu si přejete restrukturalizovat databázi?"), true))
            return;
        // The full restructuring is used when this program is alone in the database; with others
        // present the quick one runs.
        quick = !m_host->isOnlyApplicationInDatabase();
        defaultRecords = 1;
        restoreReports = true;
    }
    // The order matters: the windows are recorded while open, then closed, and then the remaining
    // data sets are released, so that nothing holds the tables during the change.
    SaveOpenedChildWindows();
    FreeNonModalForms();
    m_host->temporaryCloseAllDataSets();
    // A failure is reported by the guard and the method goes on, so the data sets are opened again
    // and the menus show the state the database is really in. The reports are restored only when
    // the restructuring did not throw.
    runGuarded([&] {
        m_host->restructureDatabase(quick, defaultRecords);
        if (restoreReports)
            m_host->restoreReportsAndScripts(false);
    });
    runGuarded([this] { m_host->openAllTemporaryClosedDataSets(); });
    ClearQuickMenuView();
    // The structure's state may have changed, so the rules are worked out anew before the quick
    // menu and the windows depend on them.
    runGuarded([this] { UpdateMenuItems(); });
    RefreshQuickMenuView();
    ReopenChildWindows();
}

void TAbstractDBAppWindow::A_ObnovaSestav_SkriptuExecute()
{
    if (!QuestMsg(QStringLiteral("Opravdu si přejete obnovit systémové sestavy a skripty?"), false))
        return;
    m_host->restoreReportsAndScripts(true);
}

void TAbstractDBAppWindow::A_NastaveniZabezpeceniExecute()
{
    if (!dbAppDialogs().securitySetup)
        return showFunctionNotAvailable();
    // The dialog receives the items hidden by design along with the window. A confirmed change
    // ends in a new login, so that the new rights take effect.
    if (dbAppDialogs().securitySetup(this, m_designHidden))
        reloginOrClose(true);
}

void TAbstractDBAppWindow::A_ZalohovaniDatabazeExecute()
{
    // Stored first, so that the backup contains the user's current settings.
    if (m_host->connected())
        m_host->storeUserSettings();
    m_host->showBackupDatabaseDialog();
}

void TAbstractDBAppWindow::A_ObnovaDatabazeZeZalohyExecute()
{
    // False: the state of the old session must not be written over the settings that came back
    // with the backup.
    if (m_host->showRestoreDatabaseDialog())
        reloginOrClose(false);
}

void TAbstractDBAppWindow::openChildByClassName(const QString &className)
{
    // Windows are opened by class name, so this code needs no knowledge of their types; a class
    // the program has not registered gives the message.
    if (!TFormClassRegistry::isRegistered(className))
        return showFunctionNotAvailable();
    ShowChildWindow(className, QString(), {});
}

void TAbstractDBAppWindow::A_ProhlizeniLogSouboruExecute()
{
    // Checked in the handler too, because a menu item runs it even while the command is hidden.
    // The database log and the SQL terminal do the same.
    if (m_host->administrator())
        openChildByClassName(QStringLiteral("TLogCSBrowser"));
}

void TAbstractDBAppWindow::A_ProhlizeniDBLoguExecute()
{
    if (m_host->administrator())
        openChildByClassName(QStringLiteral("TDBLogCSBrowser"));
}

void TAbstractDBAppWindow::A_VytvoreniReplikyDatabazeExecute()
{
    if (m_host->connected())
        m_host->storeUserSettings();
    m_host->showCreateReplicaDialog();
    // Creating a replica may change the type of this database itself, so it is read again and the
    // panel's icon follows without a new login.
    m_replicaType = m_host->readReplicaType();
    updateStatePanel();
}

void TAbstractDBAppWindow::A_SynchronizaceDatabazeSReplikouExecute()
{
    {
        // The block ends the wait cursor before the dialog opens. The settings are stored here so
        // that they take part in the synchronization, and the relogin afterwards gets false so as
        // not to write the old ones over the result.
        TWaitCursorScope wait;
        SaveWindowState();
        SaveOpenedChildWindows();
        m_host->storeUserSettings();
    }
    if (m_host->showSynchronizeWithReplicaDialog())
        reloginOrClose(false);
}

void TAbstractDBAppWindow::A_KomprimaceDatabazeExecute() { m_host->compactDatabase(); }

void TAbstractDBAppWindow::A_SeznamPripojenychPocitacuExecute()
{
    if (!listsConnectedComputers(m_host->platform()))
        return;
    if (!dbAppDialogs().computerRoster)
        return showFunctionNotAvailable();
    // The dialog edits this container in place; it is stored back only when the dialog reports a
    // change by returning true.
    auto descriptions = TGConfigurationContainer::Create();
    m_host->loadComputerDescriptions(*descriptions);
    if (dbAppDialogs().computerRoster(this, m_host->connection(), *descriptions))
        m_host->storeComputerDescriptions(*descriptions);
}

void TAbstractDBAppWindow::A_SQL_TerminalExecute()
{
    if (m_host->administrator())
        openChildByClassName(QStringLiteral("TSQLTerminalNMForm"));
}

void TAbstractDBAppWindow::A_ScriptManagerExecute()
{
    // The manager runs scripts in the user's session: only with the right.
    if (!m_scriptManagerAllowed)
        return;
    // A form registered by the program takes precedence over the host's own script manager.
    if (TFormClassRegistry::isRegistered(QStringLiteral("TTScriptManagerForm")))
        ShowChildWindow(QStringLiteral("TTScriptManagerForm"), QString(), {});
    else
        m_host->openScriptManager(this);
}

void TAbstractDBAppWindow::A_NastaveniUzivatelskychSeznamuExecute()
{
    // The lists' statements run in every user's session.
    if (!mayEditUserScriptsAndLists(m_host->menuInput()))
        return ErrorMsg(QStringLiteral("Nemáte oprávnění k nastavení uživatelských seznamů!"));
    TGConfigurationContainer *settings = settingsContainer();
    // Takes the place of the settings when there are none or their part cannot be made. What the
    // dialog writes into it then ends with this method.
    TGConfigurationContainer own;
    TGConfigurationContainer *part = settings ? settings->setContext(QStringLiteral("\\UserBrowsersConfiguration"), true)
                                              : &own;
    if (settings)
        settings->setContext(QString(), false);
    if (dbAppDialogs().userListsConfiguration)
        dbAppDialogs().userListsConfiguration(this, part ? *part : own);
    else
        TUserBrowserConfigurationForm::ShowConfiguration(this, part ? part : &own);
    // Quick menu items may point to a user list's action by name, and the rebuild deletes and
    // creates those actions. The rows are therefore cleared before and looked up again after it.
    ClearQuickMenuView();
    runGuarded([this] { RebuildUserMenus(); });
    RefreshQuickMenuView();
}

void TAbstractDBAppWindow::A_NastaveniUzivatelskychSkriptuExecute()
{
    if (!mayEditUserScriptsAndLists(m_host->menuInput()))
        return ErrorMsg(QStringLiteral("Nemáte oprávnění k nastavení uživatelských skriptů!"));
    // When the editor reports no change, the menus and the quick menu are left as they are.
    if (!m_host->editUserScriptList(this))
        return;
    ClearQuickMenuView();
    runGuarded([this] { RebuildUserMenus(); });
    RefreshQuickMenuView();
}

void TAbstractDBAppWindow::A_Show_ConnectionStringExecute()
{
    const TDBAppMenuInput input = m_host->menuInput();
    // Both conditions are needed, maintenance mode and an administrator. In other cases the keys
    // do nothing.
    if (!(input.maintenance && input.administrator))
        return;
    // The password never shows.
    InfoMsg(connectionStringForDisplay(m_host->connectionString()));
}

// --- quick menu commands

std::optional<TQuickMenuItem> TAbstractDBAppWindow::quickMenuItemOf(const QListWidgetItem *row) const
{
    // Returns a copy, so the caller may change the stored items while still using it. No row, or a
    // key no longer stored, gives an empty result.
    if (!row)
        return std::nullopt;
    const QString key = row->data(Qt::UserRole).toString();
    for (const TQuickMenuItem &item : m_quickMenu->items())
        if (item.key == key)
            return item;
    return std::nullopt;
}

void TAbstractDBAppWindow::quickMenuSelectionChanged()
{
    // The parameters command makes sense for script rows alone and is hidden when nothing or an
    // ordinary command is selected.
    const std::optional<TQuickMenuItem> item = quickMenuItemOf(m_quickView->currentItem());
    if (QAction *params = command(QStringLiteral("A_QuickMenu_ParametrySkriptu")))
        params->setVisible(item && item->script);
}

void TAbstractDBAppWindow::A_RychleMenuExecute()
{
    const bool shown = !m_quickMenu->visible();
    // The wish is stored first. The dock appears only when there are rows to show, as in
    // RefreshQuickMenuView.
    m_quickMenu->setVisible(shown);
    m_quickDock->setVisible(shown && m_quickView->count() > 0);
    if (QAction *toggle = command(QStringLiteral("A_RychleMenu")))
        toggle->setChecked(shown);
}

QAction *TAbstractDBAppWindow::ChooseQuickMenuCommand()
{
    return TMenuItemSelectorDialogForm::selectMenuItem(this, menuBar(), true);
}

QByteArray TAbstractDBAppWindow::ChooseQuickMenuPicture(const QString &filter)
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (file.isEmpty())
        return {};
    try {
        // The kind tag goes before the file's bytes, the form iconOf expects: "logo.bmp" is stored
        // as "BMP" and its content. A cancelled dialog gives an empty array, which the callers
        // take as giving up.
        return pictureKind(file) + readUserFile(file);
    } catch (const TGException &e) {
        // The file's name is added in front and the original reason kept behind it, as the user
        // would otherwise not see which file failed.
        throw TGException(QStringLiteral("Soubor \"%1\" nelze otevřít!").arg(file) + u'\r' + e.message());
    }
}

void TAbstractDBAppWindow::A_QuickMenu_PridatPolozkuExecute()
{
    QAction *chosen = ChooseQuickMenuCommand();
    if (!chosen)
        return;
    const QByteArray picture = ChooseQuickMenuPicture(gtr("Ikony (*.ico);;Obrázky (*.ico *.bmp *.png)"));
    // An item is not added without a picture, so cancelling the second dialog cancels the whole
    // command.
    if (picture.isEmpty())
        return;
    // The key is the name of the command behind the item.
    QAction *behind = m_itemCommand.value(chosen, chosen);
    m_quickMenu->addMenuItem(behind->objectName(), picture);
    RefreshQuickMenuView();
}

void TAbstractDBAppWindow::AddQuickMenuScriptItem(const QString &categoryName, const QString &scriptName,
                                                  const QByteArray &picture)
{
    // Stores the item without touching the view; the caller runs RefreshQuickMenuView to show it.
    m_quickMenu->addScriptItem(categoryName, scriptName, picture);
}

void TAbstractDBAppWindow::A_QuickMenu_PridatSkriptExecute()
{
    QString category, script;
    if (!m_host->chooseScript(this, category, script))
        return;
    const QByteArray picture = ChooseQuickMenuPicture(gtr("Ikony (*.ico) a Bitmapy (*.bmp) (*.ico *.bmp)"));
    if (picture.isEmpty())
        return;
    AddQuickMenuScriptItem(category, script, picture);
    RefreshQuickMenuView();
}

void TAbstractDBAppWindow::A_QuickMenu_ParametrySkriptuExecute()
{
    const std::optional<TQuickMenuItem> item = quickMenuItemOf(m_quickView->currentItem());
    // The command can also be run with no row or an ordinary command selected, and there are then
    // no script parameters to edit.
    if (!item || !item->script)
        return;
    TGConfigurationContainer *settings = settingsContainer();
    // Null without user settings; the host is then called without a place for the form's own
    // settings.
    TGConfigurationContainer *part =
        settings ? settings->setContext(QStringLiteral("\\ScriptParamsForm"), true) : nullptr;
    if (settings)
        settings->setContext(QString(), false);
    m_host->editScriptParameters(item->categoryName, item->scriptName, part);
}

void TAbstractDBAppWindow::A_QuickMenu_ZrusitPolozkuExecute()
{
    QListWidgetItem *row = m_quickView->currentItem();
    const std::optional<TQuickMenuItem> item = quickMenuItemOf(row);
    if (!item)
        return;
    if (!WarnQuestMsg(QStringLiteral("Opravdu si přejete zrušit akt. položku :\r\n\"%1\" ?").arg(row->text()), false))
        return;
    // The stored item goes before its row. Deleting the row takes it out of the list by itself, so
    // the remaining rows stay as they are without a refresh, which would add the default items to
    // a store that has become empty.
    m_quickMenu->removeItem(*item);
    delete row;
}

void TAbstractDBAppWindow::A_QuickMenu_ObnovitImplicitniNastaveniExecute()
{
    if (!WarnQuestMsg(QStringLiteral("Všechny uživatelsky přidané položky a další úpravy rychlého menu budou "
                                     "ztraceny!\r\nOpravdu si přejete obnovit implicitní nastavení rychlého menu?"),
                      false))
        return;
    TWaitCursorScope wait;
    // The old items are removed before the defaults are created, so that none remain beside them.
    // The view is built last from the finished settings.
    m_quickMenu->clear();
    CreateDefaultQuickMenuItems();
    RefreshQuickMenuView();
}
