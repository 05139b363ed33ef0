/*
 * Builds a tree from a widget's actions, going down into submenus, and stores in each node a
 * pointer to its action. selectedItem() turns the current node back into an action and is the one
 * test of what may be chosen: it drives the OK button, guards acceptance and supplies the result.
 * The actions stay the property of the menu, and the tree is a snapshot taken in the constructor.
 */
#include "TMenuItemSelectorDialogForm.h"

#include "GSysUtil.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role for the action pointer. The top "Menu" node has no such data, so
// selectedItem() gives null for it.
constexpr int kActionRole = Qt::UserRole + 1;


} // namespace

TMenuItemSelectorDialogForm::TMenuItemSelectorDialogForm(QWidget *owner, QWidget *rootMenu, bool onlyVisible)
    : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("MenuItemSelectorDialogForm"));
    setWindowTitle(QStringLiteral("Výběr položky menu"));
    auto *root = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_tree->header()->hide();
    root->addWidget(m_tree, 1);

    auto *right = new QWidget(this);
    right->setFixedWidth(88);
    auto *buttons = new QVBoxLayout(right);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_ok = new QPushButton(QStringLiteral("&OK"), right);
    m_ok->setObjectName(QStringLiteral("B_OK"));
    m_ok->setToolTip(QStringLiteral("Vybrat akt. položku menu a uzavřít formulář"));
    m_ok->setShortcut(QKeySequence(Qt::Key_F12));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Storno"), right);
    m_cancel->setObjectName(QStringLiteral("B_Cancel"));
    m_cancel->setToolTip(QStringLiteral("Uzavřít formulář bez výběru"));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    root->addWidget(right);
    // Checked again at the click, so the dialog cannot be accepted without a command.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (selectedItem())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QTreeWidgetItem(m_tree, {QStringLiteral("Menu")});
    top->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // With a null menu only the top node exists and OK stays disabled.
    if (rootMenu)
        addItems(top, rootMenu->actions(), onlyVisible);
    top->setExpanded(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TMenuItemSelectorDialogForm::TreeViewChange);
    // Going through the button means a double click on a submenu does nothing here, because
    // click() has no effect while OK is disabled.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, m_ok, &QPushButton::click);
    // The tree was filled before its signal was connected, so the first state of OK is set by
    // hand.
    TreeViewChange();
    resize(492, 343);
    if (owner)
        centerFormOverControl(this, owner);
}

void TMenuItemSelectorDialogForm::addItems(QTreeWidgetItem *parent, const QList<QAction *> &actions,
                                           bool onlyVisible)
{
    for (QAction *action : actions) {
        // An action whose text is just "-" counts as a separator too.
        if (action->isSeparator() || action->text() == u"-" || (onlyVisible && !action->isVisible()))
            continue;
        // The ampersand marking the access key is removed from a copy of the text: "&Soubor"
        // becomes "Soubor" and the action keeps its own.
        auto *node = new QTreeWidgetItem(parent, {action->text().remove(u'&')});
        // Stored as QObject* because selectedItem() reads exactly that type and then casts back to
        // QAction.
        node->setData(0, kActionRole, QVariant::fromValue(static_cast<QObject *>(action)));
        QMenu *sub = action->menu();
        // An attached but empty menu counts as a plain command, the same rule that selectedItem()
        // applies.
        const bool hasSubItems = sub && !sub->actions().isEmpty();
        node->setIcon(0, style()->standardIcon(hasSubItems ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        if (hasSubItems)
            addItems(node, sub->actions(), onlyVisible);
    }
}

QAction *TMenuItemSelectorDialogForm::selectedItem() const
{
    const QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return nullptr;
    auto *action = qobject_cast<QAction *>(node->data(0, kActionRole).value<QObject *>());
    if (!action)
        return nullptr;
    // A submenu is no command, even when every item under it was left out.
    if (action->menu() && !action->menu()->actions().isEmpty())
        return nullptr;
    return action;
}

void TMenuItemSelectorDialogForm::TreeViewChange()
{
    m_ok->setEnabled(selectedItem() != nullptr);
}

// The result is read while the form still exists. The returned action belongs to the menu, so it
// outlives the dialog.
QAction *TMenuItemSelectorDialogForm::selectMenuItem(QWidget *owner, QWidget *rootMenu, bool onlyVisible)
{
    TMenuItemSelectorDialogForm form(owner, rootMenu, onlyVisible);
    return form.exec() == QDialog::Accepted ? form.selectedItem() : nullptr;
}
