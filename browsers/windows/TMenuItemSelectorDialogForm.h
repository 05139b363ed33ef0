#pragma once
// "Výběr položky menu": the commands of a menu (a menu bar or a drop-down
// menu) as a tree, for the quick menu to pick one. Separators are left out,
// and with onlyVisible so are hidden items together with everything under
// them. Only a command without sub-items can be chosen.

#include "TAbstractForm.h"

class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TMenuItemSelectorDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TMenuItemSelectorDialogForm(QWidget *owner, QWidget *rootMenu, bool onlyVisible);

    // Shows the dialog modally; the chosen command, or none after Storno.
    static QAction *selectMenuItem(QWidget *owner, QWidget *rootMenu, bool onlyVisible);

    QTreeWidget *treeView() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }
    // The command of the selected node when it can be chosen, else none.
    QAction *selectedItem() const;

private:
    void addItems(QTreeWidgetItem *parent, const QList<QAction *> &actions, bool onlyVisible);
    void TreeViewChange();

    QTreeWidget *m_tree = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
