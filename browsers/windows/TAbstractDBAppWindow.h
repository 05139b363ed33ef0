#pragma once
// The main window of a database application: the main window base with the
// database commands of the system menu (password, another user's login, the
// submenu "Správa &databáze" with backup, restore, replicas, the database's
// path or connection, compaction, restructuring, the shipped reports and
// scripts, the logs, the script manager, the SQL terminal and the security
// set-up, and the connected computers), the menu "&Uživatelské funkce" with
// the user-defined lists and the user scripts, the quick menu (commands and
// scripts as icons, docked at any of the four edges, kept per user), the
// status bar with the replica state, the record count, the hint and the
// user, and the log-in of another user without a restart.
//
// Which commands show is DBAppMenuRules' answer over the host's state
// (TDBAppHost: the data module of the program, a fake one in tests). A menu
// item and its command are two objects: the item carries the name the menu
// rights know (as "MI_ZalohovaniDatabaze"), the command the name of its action
// ("A_ZalohovaniDatabaze") and its shortcut, so that an item hidden from the
// menu leaves the shortcut working where the rules say so.

#include "DBAppMenuRules.h"
#include "TAbstractAppWindow.h"
#include "TQuickMenuSettings.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QDockWidget;
class QListWidget;
class QListWidgetItem;
class TDBAppHost;

// What the restructuring dialog asks.
struct TRestructuringChoice {
    bool quick = true;
    bool defaultRecords = false;
};

class TAbstractDBAppWindow : public TAbstractAppWindow {
    Q_OBJECT
public:
    // Raises "V databázové aplikaci musí být před hlavním oknem aplikace ..."
    // when the program has no data module (and no host was installed).
    explicit TAbstractDBAppWindow(QWidget *parent = nullptr);
    ~TAbstractDBAppWindow() override;

    TDBAppHost &host() const { return *m_host; }

    // The program's end at a request from outside (SIGTERM): what a close
    // saves is saved, without a question or a dialog, and every event loop
    // ends (a dialog's too); the settings are stored as the program ends.
    void endAsRequested();
    // The session ends (a logout): what a close saves is stored now, as the
    // session may end the program without a word.
    void saveForSessionEnd();

    // --- menus ---
    QMenu *databaseMenu() const { return m_databaseMenu; }
    QMenu *userListsMenu() const { return m_userMenu; }
    // The command of a name, and the menu items that run it.
    QAction *command(const QString &name) const;
    QList<QAction *> menuItemsOf(const QAction *command) const;
    // The menu items hidden in the design (kept hidden by the rules).
    const QList<QAction *> &designHiddenItems() const { return m_designHidden; }

    // --- quick menu ---
    QDockWidget *quickMenuDock() const { return m_quickDock; }
    QListWidget *quickMenuView() const { return m_quickView; }
    TQuickMenuSettings &quickMenu() { return *m_quickMenu; }
    // The quick menu from the settings: the items whose commands exist and
    // are visible, the view style, the edge and the size.
    void RefreshQuickMenuView();
    void ClearQuickMenuView();
    // The default items of a new user; none in the base.
    virtual void CreateDefaultQuickMenuItems() {}
    void setQuickMenuAlign(TQuickMenuSettings::TAlign align);
    void setQuickMenuViewStyle(TQuickMenuSettings::TViewStyle style);
    // A script item (title = the script's name); raises for a key in use.
    virtual void AddQuickMenuScriptItem(const QString &categoryName, const QString &scriptName,
                                        const QByteArray &picture);
    // The quick menu's commands.
    void A_RychleMenuExecute();
    void A_QuickMenu_PridatPolozkuExecute();
    void A_QuickMenu_PridatSkriptExecute();
    void A_QuickMenu_ParametrySkriptuExecute();
    void A_QuickMenu_ZrusitPolozkuExecute();
    void A_QuickMenu_ObnovitImplicitniNastaveniExecute();

    // --- user menus ---
    virtual QMenu *GetUserListsMenuItem() const { return m_userMenu; }
    virtual QMenu *GetUserScriptsMenuItem() const { return m_userMenu; }
    // The lists, the scripts, a separator and the two settings items.
    void RebuildUserMenus();
    // Inserts the user lists (scripts) at a position; answers how many.
    int FillUserListsMenu(int position);
    int FillUserScriptsMenu(int position);
    // Opens a user-defined list (the registered list window of user lists).
    virtual void OpenUserList(const QString &code);
    void RunUserScript(const QString &category, const QString &script);

    // --- rules, session, status ---
    void UpdateMenuItems() override;
    // Applies an answer of the rules to the items and commands of the window.
    void applyMenuRules(const TDBAppMenuRules &rules);
    // The same without the menu rights or the hiding that come first.
    void applyNamedRules(const TDBAppMenuRules &rules);
    // Logs the user out and in again (saving the window state when asked)
    // and rebuilds menus, quick menu, placement and windows; false when the
    // login failed.
    virtual bool ReloginUser(bool saveWindowState);
    void ReopenChildWindows() override;
    void ApplicationException(const std::exception &error) override;
    bool showsListStatus() const override { return true; }
    void setListStatus(const QString &state, const QString &count) override;
    // Whether the window closes without its question (after a failed login).
    bool closingWithoutQuestion() const { return m_closeWithoutQuestion; }

    // --- the commands' handlers ---
    void A_ZmenaHeslaExecute();
    void A_PrihlaseniUzivateleExecute();
    void A_NastaveniCestyKDatabaziExecute();
    void A_NastaveniParametruDatabazeExecute();
    void A_RestrukturalizaceDatabazeExecute();
    void A_ObnovaSestav_SkriptuExecute();
    void A_NastaveniZabezpeceniExecute();
    virtual void A_ZalohovaniDatabazeExecute();
    virtual void A_ObnovaDatabazeZeZalohyExecute();
    void A_ProhlizeniLogSouboruExecute();
    void A_ProhlizeniDBLoguExecute();
    void A_VytvoreniReplikyDatabazeExecute();
    void A_SynchronizaceDatabazeSReplikouExecute();
    void A_KomprimaceDatabazeExecute();
    void A_SeznamPripojenychPocitacuExecute();
    void A_SQL_TerminalExecute();
    void A_ScriptManagerExecute();
    void A_NastaveniUzivatelskychSeznamuExecute();
    void A_NastaveniUzivatelskychSkriptuExecute();
    void A_Show_ConnectionStringExecute();

protected:
    // The restructuring dialog ("Rychlá"/"Úplná", default records); false on
    // Storno.
    virtual bool AskRestructuringKind(TRestructuringChoice &choice);
    // The command of the main menu a new quick-menu item runs; none on Storno.
    virtual QAction *ChooseQuickMenuCommand();
    // The picture of a new quick-menu item with its kind tag ("ICO", "BMP"
    // ... and the file's bytes); empty when no file was chosen.
    virtual QByteArray ChooseQuickMenuPicture(const QString &filter);
    // A command of the window: its action (added to the window, so that its
    // shortcuts work) with the handler run guarded.
    QAction *addCommand(const char *name, const char *caption, const char *hint, std::function<void()> handler,
                        const QList<QKeySequence> &shortcuts = {}, int helpContext = 0);
    // A menu item of a command, inserted before `before` (at the end when none).
    QAction *addMenuItem(QMenu *menu, const char *itemName, QAction *command, QAction *before = nullptr);
    QAction *addSeparator(QMenu *menu, const char *name, QAction *before = nullptr);
    // The item before which the family window inserts its database switch,
    // and the one before which its processed-firm item goes.
    QAction *databaseSwitchPlace() const { return m_databaseSwitchPlace; }
    QAction *firmItemPlace() const { return m_firmItemPlace; }
    // Sets the close-without-question flag and closes the window.
    void closeWithoutQuestion();
    // A re-login after a database operation; failing, the window closes.
    void reloginOrClose(bool saveWindowState);
    // The menu tree hidden: every item and every item's command.
    void HideMenuTree();

    bool CloseQuery() override;
    void SaveWindowState() override;
    // No pop-up of docks and tool bars: the quick menu has its own command
    // (which keeps the setting), the status bars are always there.
    QMenu *createPopupMenu() override { return nullptr; }
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createCommands();
    void runQuickMenuItem(QListWidgetItem *item);
    void quickMenuSelectionChanged();
    // The stored item of a row of the panel.
    std::optional<TQuickMenuItem> quickMenuItemOf(const QListWidgetItem *row) const;
    void openChildByClassName(const QString &className);
    void updateStatePanel();

    TDBAppHost *m_host = nullptr;
    std::unique_ptr<TQuickMenuSettings> m_quickMenu;
    QDockWidget *m_quickDock = nullptr;
    QListWidget *m_quickView = nullptr;
    QMenu *m_databaseMenu = nullptr;
    QMenu *m_userMenu = nullptr;
    QAction *m_databaseSwitchPlace = nullptr;
    QAction *m_firmItemPlace = nullptr;
    QHash<QAction *, QAction *> m_itemCommand; // menu item -> its command
    QHash<QAction *, std::function<void()>> m_handlers;
    QList<QAction *> m_designHidden;
    bool m_designCollected = false;
    bool m_scriptManagerAllowed = false;
    bool m_closeWithoutQuestion = false;
    bool m_endRequested = false;
    bool m_shown = false;
    class QLabel *m_replicaIcon = nullptr;
    int m_replicaType = 0;
};
