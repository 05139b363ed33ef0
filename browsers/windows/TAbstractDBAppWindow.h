#pragma once
// The main window of a database application: the main window base with the
// quick menu (commands of the main menu and scripts as icons, docked at any
// of the four edges, kept per user), the menu "&Uživatelské funkce" with the
// user-defined lists, and the menu rules (DBAppMenuRules) applied to its
// actions and menus by their names.
//
// TQORAbstractDBAppWindow, the product family's main window, paints the
// background of the child-window area with the processed firm
// (ProductBackground) and puts the firm into its caption.

#include "DBAppMenuRules.h"
#include "ProductBackground.h"
#include "TAbstractAppWindow.h"
#include "TQuickMenuSettings.h"

#include <memory>

class QDockWidget;
class QListWidget;
class QListWidgetItem;

class TAbstractDBAppWindow : public TAbstractAppWindow {
    Q_OBJECT
public:
    explicit TAbstractDBAppWindow(QWidget *parent = nullptr);
    ~TAbstractDBAppWindow() override;

    QDockWidget *quickMenuDock() const { return m_quickDock; }
    QListWidget *quickMenuView() const { return m_quickView; }
    QMenu *userListsMenu() const { return m_userMenu; }
    TQuickMenuSettings &quickMenu() { return *m_quickMenu; }

    // The quick menu from the settings: the items whose commands exist and
    // are visible, the view style, the edge and the size.
    void RefreshQuickMenuView();
    // The default items of a new user; none in the base.
    virtual void CreateDefaultQuickMenuItems() {}
    void setQuickMenuAlign(TQuickMenuSettings::TAlign align);
    void setQuickMenuViewStyle(TQuickMenuSettings::TViewStyle style);

    // The user lists (codes and captions, in menu order) before the settings items.
    void FillUserListsMenu(const QList<std::pair<QString, QString>> &lists);
    // Opens a user list; nothing in the base.
    virtual void OpenUserList(const QString &code) {}

    // The state the rules are decided from; the program's window answers.
    virtual TDBAppMenuInput menuInput() const { return {}; }
    void UpdateMenuItems() override;
    // Applies an answer of the rules to the actions and menus of the window.
    void applyMenuRules(const TDBAppMenuRules &rules);

protected:
    void SaveWindowState() override;

private:
    void runQuickMenuItem(QListWidgetItem *item);

    std::unique_ptr<TQuickMenuSettings> m_quickMenu;
    QDockWidget *m_quickDock = nullptr;
    QListWidget *m_quickView = nullptr;
    QMenu *m_userMenu = nullptr;
    QAction *m_userListsSettings = nullptr;
};

class TQORAbstractDBAppWindow : public TAbstractDBAppWindow {
    Q_OBJECT
public:
    explicit TQORAbstractDBAppWindow(QWidget *parent = nullptr);

    TProductBackground &background() { return m_background; }
    void setTitle(const QString &title) { m_title = title; }
    // "<title> - [<first line of the firm>]".
    void UpdateCaption();
    // Paints the background again (after the firm or the pictures changed).
    virtual void RepaintBackground();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TProductBackground m_background;
    QString m_title;
};
