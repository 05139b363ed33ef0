// The quick menu's command selector: the tree follows the menu without
// separators and (on request) without hidden items and what lies under them;
// only a command without sub-items can be chosen.

#include "TMenuItemSelectorDialogForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Searches all levels and takes the first exact match. Null means that no node has the text, which
// the test below uses as the sign of an item left out.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

TEST(MenuItemSelector, TreeFollowsTheMenuAndOnlyCommandsCanBeChosen)
{
    QMenuBar bar;
    QMenu *system = bar.addMenu(QStringLiteral("&Systém"));
    QAction *persons = system->addAction(QStringLiteral("&Osoby"));
    system->addSeparator();
    QMenu *hidden = system->addMenu(QStringLiteral("Správa &databáze"));
    hidden->addAction(QStringLiteral("Zálohování"));
    // Hides the submenu through its own action only. Zálohování itself stays visible, so its
    // absence from the tree shows that what lies under a hidden item is left out too.
    hidden->menuAction()->setVisible(false);
    QAction *invisible = system->addAction(QStringLiteral("Skryto"));
    invisible->setVisible(false);
    QMenu *empty = bar.addMenu(QStringLiteral("Prázdné"));
    Q_UNUSED(empty);

    for (bool onlyVisible : {true, false}) {
        SCOPED_TRACE(onlyVisible);
        TMenuItemSelectorDialogForm form(nullptr, &bar, onlyVisible);
        QTreeWidget *tree = form.treeView();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Menu"));
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
        EXPECT_FALSE(form.okButton()->isEnabled()) << "nothing chosen yet";
        QTreeWidgetItem *systemNode = findNode(tree, QStringLiteral("Systém"));
        ASSERT_TRUE(systemNode);
        // With onlyVisible only Osoby is left. Without it Osoby, Správa databáze and Skryto make
        // three, and the separator counts in neither pass.
        EXPECT_EQ(systemNode->childCount(), onlyVisible ? 1 : 3) << "no separator, hidden items only on request";
        EXPECT_EQ(findNode(tree, QStringLiteral("Zálohování")) != nullptr, !onlyVisible);

        tree->setCurrentItem(systemNode);
        EXPECT_FALSE(form.okButton()->isEnabled()) << "a submenu is no command";
        EXPECT_EQ(form.selectedItem(), nullptr);
        // Moving from the submenu to the command must switch the button on again, so the choice is
        // judged at each change of the current node.
        tree->setCurrentItem(findNode(tree, QStringLiteral("Osoby")));
        EXPECT_TRUE(form.okButton()->isEnabled());
        // Compared by address: the form answers the menu's own action, not a copy with the same
        // text.
        EXPECT_EQ(form.selectedItem(), persons);
        form.okButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

} // namespace
