/*
 * Turns a live Qt menu into a plain tree of TMenuItemInfo, and separately collects the actions
 * that are invisible at the moment of the call. Both walks follow QAction::menu() recursively, so
 * a list taken early can mark items in a tree built later.
 */
#include "MainMenuInfo.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

TMenuItemInfo itemInfo(const QAction *action, const QList<QAction *> &hidden)
{
    TMenuItemInfo info;
    info.name = action->objectName();
    info.caption = action->text();
    info.separator = action->isSeparator();
    info.hidden = hidden.contains(const_cast<QAction *>(action));
    if (const QMenu *menu = action->menu()) {
        // An unnamed action takes the object name of its submenu; an unnamed leaf keeps an empty
        // name.
        if (info.name.isEmpty())
            info.name = menu->objectName();
        for (const QAction *child : menu->actions())
            info.children.push_back(itemInfo(child, hidden));
    }
    return info;
}

void collectInvisible(const QList<QAction *> &actions, QList<QAction *> &found)
{
    for (QAction *action : actions) {
        if (!action->isVisible())
            found << action;
        // An invisible action does not end the descent, so invisible items below it are listed
        // too.
        if (const QMenu *menu = action->menu())
            collectInvisible(menu->actions(), found);
    }
}

} // namespace

TMenuItemInfo mainMenuInfo(const QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems)
{
    TMenuItemInfo root;
    if (!mainMenu)
        return root;
    root.name = mainMenu->objectName();
    for (const QAction *action : mainMenu->actions())
        root.children.push_back(itemInfo(action, hiddenMenuItems));
    return root;
}

QList<QAction *> invisibleMenuItems(const QWidget *mainMenu)
{
    QList<QAction *> found;
    if (mainMenu)
        collectInvisible(mainMenu->actions(), found);
    return found;
}
