#pragma once
// The security object (DBSecurity.h) over widgets: menus, grids and
// data-bound controls shown, hidden or made read-only by the rights of the
// logged-in user, and the login's windows.

#include "DBSecurity.h"

class QAbstractItemView;
class QAction;
class QWidget;

// Shows an item (an action, with its sub-items when it opens a menu) by the
// menu rights; a parent is visible when one of its items is; separators are
// tidied. Answers whether the item is visible (a separator answers false).
bool getRightMenuItem(const TSecurity &security, QAction *item);
// The same for the root of a menu (a menu bar or a menu): always visible.
bool getRightMenuItem(const TSecurity &security, QWidget *menuRoot);

// A view over a TDataSetModel (directly or through proxy models): columns
// without the read right are taken out (their fields hidden), columns
// without the edit right become read-only; the view is hidden without the
// table's read right or any readable column, and read-only without an
// editable column. Answers whether the view stays visible. Raises when the
// view has no TDataSetModel or that has no data set.
bool adjustDBGridAccordingToDBRights(const TSecurity &security, QAbstractItemView *grid);
// Adjusts a control and its children: grids as above, controls bound to a
// field (TDataBinding.h) are hidden without the read right and read-only
// without the edit right, a label follows its buddy. Answers whether the
// control stays visible; editable tells whether it can still be edited.
bool adjustControlAccordingToDBRights(const TSecurity &security, QWidget *control, bool &editable);

// InputPassword and the login dialog TLoginDialogForm: the default prompts of
// a program with windows.
TLoginPrompts windowLoginPrompts();
