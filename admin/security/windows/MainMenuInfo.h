#pragma once
// The main window's menu as the menu-rights page sees it: each action by its
// object name and text, with the items of its menu, and whether it was among
// the items hidden when the main window was created.

#include "TRightsPages.h"

#include <QList>

class QAction;
class QWidget;

// The menu bar (or menu) and its actions at any depth.
TMenuItemInfo mainMenuInfo(const QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems);
// Every item of the menu, at any depth, that is invisible now (what the main
// window collects when it is created).
QList<QAction *> invisibleMenuItems(const QWidget *mainMenu);
