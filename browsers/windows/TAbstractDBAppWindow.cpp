#include "TAbstractDBAppWindow.h"

#include "TBrowserServices.h"
#include "TGConfigurationContainer.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace {

Qt::DockWidgetArea areaOf(TQuickMenuSettings::TAlign align)
{
    switch (align) {
    case TQuickMenuSettings::qaRight: return Qt::RightDockWidgetArea;
    case TQuickMenuSettings::qaTop: return Qt::TopDockWidgetArea;
    case TQuickMenuSettings::qaBottom: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
    }
}

bool horizontal(TQuickMenuSettings::TAlign align)
{
    return align == TQuickMenuSettings::qaTop || align == TQuickMenuSettings::qaBottom;
}

// The window's part of the user's settings ("\MainAppWindow"), made when missing.
TGConfigurationContainer &windowSettings(TGConfigurationContainer *user, TGConfigurationContainer &fallback)
{
    if (!user)
        return fallback;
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

} // namespace

TAbstractDBAppWindow::TAbstractDBAppWindow(QWidget *parent) : TAbstractAppWindow(parent)
{
    static TGConfigurationContainer ownSettings;
    m_quickMenu = std::make_unique<TQuickMenuSettings>(windowSettings(settingsContainer(), ownSettings));

    m_quickView = new QListWidget(this);
    m_quickView->setObjectName(QStringLiteral("ListViewQuickMenu"));
    m_quickView->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_quickView->setMovement(QListView::Static);
    m_quickView->setWordWrap(true);
    m_quickDock = new QDockWidget(this);
    m_quickDock->setObjectName(QStringLiteral("QuickMenu"));
    m_quickDock->setTitleBarWidget(new QWidget(m_quickDock));
    m_quickDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_quickDock->setWidget(m_quickView);
    addDockWidget(Qt::LeftDockWidgetArea, m_quickDock);
    connect(m_quickView, &QListWidget::itemDoubleClicked, this, &TAbstractDBAppWindow::runQuickMenuItem);

    // The pop-up menu: view, edge, and the defaults.
    auto addAction = [this](const char *name, const char *caption, const char *hint, QActionGroup *group) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(group != nullptr);
        if (group)
            group->addAction(a);
        m_quickView->addAction(a);
        return a;
    };
    auto *views = new QActionGroup(this);
    const TQuickMenuSettings::TViewStyle styles[] = {TQuickMenuSettings::vsLargeIcons, TQuickMenuSettings::vsSmallIcons,
                                                     TQuickMenuSettings::vsList};
    const char *viewNames[][3] = {
        {"A_QuickMenu_ZobrazitVelkeIkony", "Velké ikony", "Zobrazí položky rychlého menu jako velké ikony"},
        {"A_QuickMenu_ZobrazitMaleIkony", "Malé ikony", "Zobrazí položky rychlého menu jako malé ikony"},
        {"A_QuickMenu_ZobrazitSeznam", "Seznam", "Zobrazí položky rychlého menu v seznamu"}};
    for (int i = 0; i < 3; ++i) {
        const auto style = styles[i];
        connect(addAction(viewNames[i][0], viewNames[i][1], viewNames[i][2], views), &QAction::triggered, this,
                [this, style] { setQuickMenuViewStyle(style); });
    }
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_quickView->addAction(separator);
    auto *edges = new QActionGroup(this);
    const char *edgeNames[][3] = {{"A_QuickMenu_UmisteniVlevo", "Vlevo", "Nastaví umístění rychlého menu vlevo"},
                                  {"A_QuickMenu_UmisteniVpravo", "Vpravo", "Nastaví umístění rychlého menu vpravo"},
                                  {"A_QuickMenu_UmisteniNahore", "Nahoře", "Nastaví umístění rychlého menu nahoře"},
                                  {"A_QuickMenu_UmisteniDole", "Dole", "Nastaví umístění rychlého menu dole"}};
    for (int i = 0; i < 4; ++i) {
        const auto align = TQuickMenuSettings::TAlign(i);
        connect(addAction(edgeNames[i][0], edgeNames[i][1], edgeNames[i][2], edges), &QAction::triggered, this,
                [this, align] { setQuickMenuAlign(align); });
    }

    // "&Uživatelské funkce" after the system menu.
    m_userMenu = new QMenu(QStringLiteral("&Uživatelské funkce"), this);
    m_userMenu->setObjectName(QStringLiteral("MI_UzivatelskeSeznamy"));
    m_userListsSettings = new QAction(QStringLiteral("Nastavení uživatelských seznamů"), this);
    m_userListsSettings->setObjectName(QStringLiteral("A_NastaveniUzivatelskychSeznamu"));
    m_userMenu->addSeparator()->setObjectName(QStringLiteral("MI_UzivatelskeSeznamySeparator"));
    m_userMenu->addAction(m_userListsSettings);
    const QList<QAction *> top = menuBar()->actions();
    const int systemAt = int(top.indexOf(systemMenu()->menuAction()));
    menuBar()->insertMenu(systemAt + 1 < top.size() ? top[systemAt + 1] : nullptr, m_userMenu);
}

TAbstractDBAppWindow::~TAbstractDBAppWindow() = default;

void TAbstractDBAppWindow::RefreshQuickMenuView()
{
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
            if (!a || !a->isVisible())
                continue;
            caption = a->text().remove(u'&');
        }
        auto *row = new QListWidgetItem(caption, m_quickView);
        row->setData(Qt::UserRole, item.key);
        QImage picture;
        if (!item.picture.isEmpty() && picture.loadFromData(item.picture.mid(item.picture.startsWith("BMP") ? 3 : 0)))
            row->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
    setQuickMenuViewStyle(m_quickMenu->viewStyle());
    setQuickMenuAlign(m_quickMenu->align());
    m_quickDock->setVisible(m_quickView->count() > 0 && m_quickMenu->visible());
}

void TAbstractDBAppWindow::setQuickMenuViewStyle(TQuickMenuSettings::TViewStyle style)
{
    m_quickMenu->setViewStyle(style);
    const bool list = style == TQuickMenuSettings::vsList;
    m_quickView->setViewMode(list ? QListView::ListMode : QListView::IconMode);
    const int side = style == TQuickMenuSettings::vsLargeIcons ? 32 : 16;
    m_quickView->setIconSize(QSize(side, side));
    m_quickView->setGridSize(list ? QSize() : QSize(style == TQuickMenuSettings::vsLargeIcons ? 76 : 96, side + 36));
    const char *names[] = {"A_QuickMenu_ZobrazitVelkeIkony", "A_QuickMenu_ZobrazitMaleIkony",
                           "A_QuickMenu_ZobrazitSeznam"};
    if (auto *a = findChild<QAction *>(QLatin1String(names[style])))
        a->setChecked(true);
}

void TAbstractDBAppWindow::setQuickMenuAlign(TQuickMenuSettings::TAlign align)
{
    m_quickMenu->setAlign(align);
    addDockWidget(areaOf(align), m_quickDock);
    m_quickView->setFlow(horizontal(align) ? QListView::LeftToRight : QListView::TopToBottom);
    m_quickDock->setMinimumSize(0, 0);
    m_quickDock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (horizontal(align))
        m_quickDock->setFixedHeight(m_quickMenu->size());
    else
        m_quickDock->setFixedWidth(m_quickMenu->size());
    const char *names[] = {"A_QuickMenu_UmisteniVlevo", "A_QuickMenu_UmisteniVpravo", "A_QuickMenu_UmisteniNahore",
                           "A_QuickMenu_UmisteniDole"};
    if (auto *a = findChild<QAction *>(QLatin1String(names[align])))
        a->setChecked(true);
}

void TAbstractDBAppWindow::runQuickMenuItem(QListWidgetItem *item)
{
    if (!item)
        return;
    if (QAction *a = findChild<QAction *>(item->data(Qt::UserRole).toString()))
        runGuarded([a] { a->trigger(); });
}

void TAbstractDBAppWindow::SaveWindowState()
{
    TAbstractAppWindow::SaveWindowState();
    m_quickMenu->setSize(horizontal(m_quickMenu->align()) ? m_quickDock->height() : m_quickDock->width());
}

void TAbstractDBAppWindow::FillUserListsMenu(const QList<std::pair<QString, QString>> &lists)
{
    for (QAction *a : m_userMenu->actions())
        if (a->property("userList").toBool())
            delete a;
    QAction *before = m_userMenu->actions().value(0);
    for (const auto &[code, caption] : lists) {
        auto *a = new QAction(caption, m_userMenu);
        a->setObjectName(plainName(code));
        a->setToolTip(code);
        a->setProperty("userList", true);
        connect(a, &QAction::triggered, this, [this, code = code] { runGuarded([&] { OpenUserList(code); }); });
        m_userMenu->insertAction(before, a);
    }
}

void TAbstractDBAppWindow::UpdateMenuItems()
{
    const TDBAppMenuInput input = menuInput();
    applyMenuRules(DBAppMenuRules(input));
    m_userListsSettings->setEnabled(mayEditUserScriptsAndLists(input));
}

void TAbstractDBAppWindow::applyMenuRules(const TDBAppMenuRules &rules)
{
    if (!rules.usable) {
        for (QAction *a : menuBar()->actions())
            a->setVisible(false);
        for (QAction *a : findChildren<QAction *>())
            if (!a->objectName().startsWith(QLatin1String("A_QuickMenu_")))
                a->setVisible(false);
    }
    for (auto it = rules.actionVisible.begin(); it != rules.actionVisible.end(); ++it)
        if (QAction *a = findChild<QAction *>(it.key()))
            a->setVisible(it.value());
    for (auto it = rules.itemVisible.begin(); it != rules.itemVisible.end(); ++it) {
        if (QMenu *m = findChild<QMenu *>(it.key()))
            m->menuAction()->setVisible(it.value());
        else if (QAction *a = findChild<QAction *>(it.key()))
            a->setVisible(it.value());
    }
    if (QAction *manager = findChild<QAction *>(QStringLiteral("A_ScriptManager")))
        manager->setEnabled(rules.scriptManagerEnabled);
}

TQORAbstractDBAppWindow::TQORAbstractDBAppWindow(QWidget *parent) : TAbstractDBAppWindow(parent)
{
    m_title = windowTitle();
    QPalette palette = quickMenuView()->palette();
    palette.setColor(QPalette::Base, QColor(32, 74, 146));
    palette.setColor(QPalette::Text, QColor(181, 210, 242));
    quickMenuView()->setPalette(palette);
    mdiArea()->viewport()->installEventFilter(this);
}

void TQORAbstractDBAppWindow::UpdateCaption()
{
    setWindowTitle(m_title + QStringLiteral(" - [") + m_background.firmLine1 + u']');
}

void TQORAbstractDBAppWindow::RepaintBackground()
{
    const QSize size = mdiArea()->viewport()->size();
    if (size.isEmpty())
        return;
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    PaintProductBackground(painter, QRect(QPoint(0, 0), size), m_background);
    painter.end();
    mdiArea()->setBackground(QBrush(pixmap));
}

bool TQORAbstractDBAppWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mdiArea()->viewport() && event->type() == QEvent::Resize)
        RepaintBackground();
    return TAbstractDBAppWindow::eventFilter(watched, event);
}
