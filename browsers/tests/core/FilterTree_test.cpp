// The condition tree as the designer edits it: what new lines start as, the
// cleanup after a removal, operators that need no value, and the round trip
// through the filter container.

#include "TFilterTree.h"

#include "QtPrinters.h"
#include "TGConfigurationContainer.h"

#include <gtest/gtest.h>

namespace {

TFilterTree makeTree()
{
    return TFilterTree(nullptr, {QStringLiteral("Prijmeni"), QStringLiteral("Kod")});
}

TEST(FilterTreeModel, NewLinesAndTheDefaultRoot)
{
    TFilterTree tree = makeTree();
    TGConfigurationContainer empty;
    tree.load(empty);
    ASSERT_EQ(tree.root().members.size(), 1u);
    const TFilterTreeNode &first = *tree.root().members[0];
    EXPECT_EQ(first.fieldName, QStringLiteral("Prijmeni"));
    EXPECT_EQ(first.op, int(foEqual));
    EXPECT_EQ(first.valueText(), QStringLiteral(" "));
    TFilterTreeNode &own = tree.addOwnCondition(tree.root());
    EXPECT_EQ(own.ownSQL, QStringLiteral("Prijmeni="));
    TFilterTreeNode &list = tree.addList(tree.root());
    EXPECT_EQ(list.conjunction, 0);
    EXPECT_EQ(list.members.size(), 1u);
}

TEST(FilterTreeModel, RemovingTheLastConditionRemovesEmptyListsButNotTheRoot)
{
    TFilterTree tree = makeTree();
    TGConfigurationContainer empty;
    tree.load(empty);
    TFilterTreeNode &outer = tree.addList(tree.root());
    TFilterTreeNode &inner = tree.addList(outer);
    // outer: [condition, inner: [condition]]
    tree.removeCondition(*inner.members[0]);
    ASSERT_EQ(outer.members.size(), 1u); // inner went, outer keeps its condition
    tree.removeCondition(*outer.members[0]);
    EXPECT_EQ(tree.root().members.size(), 1u); // outer went; the root's own condition stays
    tree.removeCondition(*tree.root().members[0]);
    EXPECT_TRUE(tree.root().members.empty());
    EXPECT_FALSE(TFilterTree::canRemoveAll(tree.root()));

    // "odstranit seznam" of a list's only member leaves the enclosing list empty.
    TFilterTreeNode &a = tree.addList(tree.root());
    TFilterTreeNode &b = tree.addList(a);
    a.members.erase(a.members.begin()); // only the nested list is left in a
    tree.removeList(b);
    EXPECT_EQ(tree.root().members.size(), 1u);
    EXPECT_TRUE(tree.root().members[0]->members.empty());
}

TEST(FilterTreeModel, OperatorsWithoutValueClearIt)
{
    TFilterTree tree = makeTree();
    TGConfigurationContainer empty;
    tree.load(empty);
    TFilterTreeNode &line = *tree.root().members[0];
    tree.setValue(line, QStringLiteral("5"), QStringLiteral("pět"));
    tree.setField(line, QStringLiteral("Kod")); // keeps operator and value
    EXPECT_EQ(line.valueText(), QStringLiteral("5 /pět/"));
    tree.setOperator(line, foGreater);
    EXPECT_EQ(line.leftOperand, QStringLiteral("5"));
    tree.setOperator(line, foIsNull);
    EXPECT_EQ(line.valueText(), QStringLiteral(" "));
    tree.setValue(line, QStringLiteral("x"));
    tree.setOperator(line, foEqual);
    EXPECT_EQ(line.leftOperand, QStringLiteral(" "));
}

TEST(FilterTreeModel, WrittenAndReadAgain)
{
    TFilterTree tree = makeTree();
    TGConfigurationContainer empty;
    tree.load(empty);
    tree.root().conjunction = 2;
    TFilterTreeNode &line = *tree.root().members[0];
    tree.setOperator(line, foStarts);
    tree.setValue(line, QStringLiteral("No"));
    tree.addOwnCondition(tree.root());
    tree.addList(tree.root()).conjunction = 1;
    TGConfigurationContainer filter;
    tree.write(filter);
    const TGConfigurationContainer *root = filter.currentFindElement(FilterKeys::Line0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->currentGetString(FilterKeys::SpojkaSQL), QStringLiteral("AND NOT"));
    EXPECT_EQ(root->currentFindElement(QStringLiteral("Line0"))->currentGetInteger(FilterKeys::OperatorIndex),
              int(foStarts));

    TFilterTree again = makeTree();
    again.load(filter);
    ASSERT_EQ(again.root().members.size(), 3u);
    EXPECT_EQ(again.root().conjunction, 2);
    EXPECT_EQ(again.root().members[0]->leftOperand, QStringLiteral("No"));
    EXPECT_EQ(again.root().members[1]->kind, TFilterTreeNode::Own);
    EXPECT_EQ(again.root().members[2]->conjunction, 1);
}

} // namespace
