/*
 * Holds a filter's conditions as a tree of nodes between load, which builds it from the filter
 * container, and write, which puts it back. A node owns its members and points back to its parent
 * without owning it, so code that adds a node must set parent: removal and cleanup climb by it.
 * Nodes live on the heap, so a reference to one outlasts changes among its siblings, but not its
 * own removal or another load.
 */
#include "TFilterTree.h"

#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

bool TFilterTreeNode::holdsConditions() const
{
    // A field or own condition counts as itself, so only lists are searched; a list of nothing but
    // empty lists answers false.
    if (kind != List)
        return true;
    for (const auto &m : members)
        if (m->holdsConditions())
            return true;
    return false;
}

QString TFilterTreeNode::valueText() const
{
    if (leftOperand.isEmpty() && rightOperand.isEmpty())
        return QStringLiteral(" ");
    // With "5" and "10" this gives "5 /10/"; with "5" alone it gives "5".
    return rightOperand.isEmpty() ? leftOperand : leftOperand + QStringLiteral(" /") + rightOperand + u'/';
}

int TFilterTreeNode::indexInParent() const
{
    if (!parent)
        return -1;
    // The node is found by its address, since two lines may hold equal conditions.
    for (size_t i = 0; i < parent->members.size(); ++i)
        if (parent->members[i].get() == this)
            return int(i);
    return -1;
}

QStringList TFilterTree::offeredFields(const TDataSet &dataSet)
{
    QStringList names;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *f = dataSet.field(i);
        if (!f->isDataField() || f->isBlob() || !TBrowserServices::instance().fieldReadRight(*f))
            continue;
        names << f->fieldName();
    }
    return names;
}

TFilterTree::TFilterTree(TDataSet *dataSet, const QStringList &offeredFieldNames)
    : m_dataSet(dataSet), m_offered(offeredFieldNames), m_root(std::make_unique<TFilterTreeNode>())
{
    m_root->kind = TFilterTreeNode::List;
}

TField *TFilterTree::fieldOf(const TFilterTreeNode &line) const
{
    // Null without a data set, or when findField finds no such field.
    return m_dataSet ? m_dataSet->findField(line.fieldName) : nullptr;
}

std::unique_ptr<TFilterTreeNode> TFilterTree::newCondition(TFilterTreeNode &list) const
{
    auto n = std::make_unique<TFilterTreeNode>();
    n->kind = TFilterTreeNode::Field;
    n->parent = &list;
    // With no field offered the condition starts with an empty field name.
    n->fieldName = m_offered.isEmpty() ? QString() : m_offered.first();
    n->op = foEqual;
    return n;
}

void TFilterTree::load(const TGConfigurationContainer &filter)
{
    // The old tree is destroyed here, so references to its nodes must not be used after a load.
    m_root = std::make_unique<TFilterTreeNode>();
    m_root->kind = TFilterTreeNode::List;
    const TGConfigurationContainer *line0 = filter.currentFindElement(FilterKeys::Line0);
    if (!line0 || !line0->isContainer()) {
        m_root->members.push_back(newCondition(*m_root));
        return;
    }
    readList(*m_root, *line0);
}

void TFilterTree::readList(TFilterTreeNode &list, const TGConfigurationContainer &container)
{
    list.conjunction = std::max(0, findFilterConjunction(container.currentGetStringDefault(FilterKeys::SpojkaSQL,
                                                                                            QStringLiteral("AND"))));
    // Lines are looked up by number, not by position. The count also includes entries such as the
    // conjunction, so for lines numbered from 0 without gaps it reaches past the last one, and the
    // numbers not found are skipped.
    for (int i = 0; i < container.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *line = container.currentFindElement(FilterKeys::line(i));
        if (!line || !line->isContainer())
            continue;
        auto node = std::make_unique<TFilterTreeNode>();
        node->parent = &list;
        // The presence of a conjunction marks a nested list; this is tested first, and writeList
        // stores one for every list, even an empty one.
        if (line->currentIndexOf(FilterKeys::SpojkaSQL) >= 0) {
            node->kind = TFilterTreeNode::List;
            readList(*node, *line);
        } else if (line->currentGetBooleanDefault(FilterKeys::IsOwnCondition, false)) {
            node->kind = TFilterTreeNode::Own;
            node->ownSQL = line->currentGetStringDefault(FilterKeys::OwnCondition, QString());
        } else {
            node->kind = TFilterTreeNode::Field;
            node->fieldName = line->currentGetStringDefault(FilterKeys::FieldName, QString());
            // Called for its check alone: it raises when the data set lacks the field. Without a
            // data set, names are taken unchecked.
            if (m_dataSet)
                m_dataSet->fieldByName(node->fieldName);
            node->op = filterConditionOperator(*line);
            node->leftOperand = line->currentGetStringDefault(FilterKeys::LeftOperand, QString());
            node->rightOperand = line->currentGetStringDefault(FilterKeys::RightOperand, QString());
        }
        list.members.push_back(std::move(node));
    }
}

void TFilterTree::write(TGConfigurationContainer &filter) const
{
    filter.currentDeleteItem(FilterKeys::Line0);
    auto line0 = TGConfigurationContainer::Create();
    // A root without members is still written with its conjunction, so loading it again gives an
    // empty root, not the starting condition load makes when "Line0" is absent.
    writeList(*m_root, *line0);
    filter.currentAddItem(FilterKeys::Line0, std::move(line0));
}

void TFilterTree::writeList(const TFilterTreeNode &list, TGConfigurationContainer &container) const
{
    container.currentSetString(FilterKeys::SpojkaSQL, filterConjunctionSQL(list.conjunction), true);
    for (size_t i = 0; i < list.members.size(); ++i) {
        const TFilterTreeNode &n = *list.members[i];
        auto c = TGConfigurationContainer::Create();
        switch (n.kind) {
        case TFilterTreeNode::List:
            writeList(n, *c);
            break;
        case TFilterTreeNode::Field:
            c->currentSetString(FilterKeys::FieldName, n.fieldName, true);
            storeFilterConditionOperator(*c, n.op);
            c->currentSetString(FilterKeys::LeftOperand, n.leftOperand, true);
            c->currentSetString(FilterKeys::RightOperand, n.rightOperand, true);
            c->currentSetBoolean(FilterKeys::IsOwnCondition, false, true);
            break;
        case TFilterTreeNode::Own:
            c->currentSetString(FilterKeys::OwnCondition, n.ownSQL, true);
            c->currentSetBoolean(FilterKeys::IsOwnCondition, true, true);
            break;
        }
        // Lines are numbered by their place in the list, so numbers skipped in reading are closed
        // up here.
        container.currentAddItem(FilterKeys::line(int(i)), std::move(c));
    }
}

TFilterTreeNode &TFilterTree::addCondition(TFilterTreeNode &list)
{
    list.members.push_back(newCondition(list));
    return *list.members.back();
}

TFilterTreeNode &TFilterTree::addOwnCondition(TFilterTreeNode &list)
{
    auto n = std::make_unique<TFilterTreeNode>();
    n->kind = TFilterTreeNode::Own;
    n->parent = &list;
    // Gives the user a beginning to complete: with NAME offered first the text is "NAME=", with no
    // field offered just "=".
    n->ownSQL = (m_offered.isEmpty() ? QString() : m_offered.first()) + u'=';
    list.members.push_back(std::move(n));
    return *list.members.back();
}

TFilterTreeNode &TFilterTree::addList(TFilterTreeNode &list)
{
    auto n = std::make_unique<TFilterTreeNode>();
    n->kind = TFilterTreeNode::List;
    n->parent = &list;
    n->conjunction = 0;
    // A new list gets a condition at once, so that cleanup does not take it for an empty one.
    n->members.push_back(newCondition(*n));
    list.members.push_back(std::move(n));
    return *list.members.back();
}

void TFilterTree::removeAll()
{
    m_root->members.clear();
}

void TFilterTree::removeList(TFilterTreeNode &list)
{
    TFilterTreeNode *parent = list.parent;
    // The root has no parent to be erased from, so it is left alone.
    if (!parent)
        return;
    // This destroys the list and everything below it. No cleanup follows, so the enclosing list
    // may be left empty.
    parent->members.erase(parent->members.begin() + list.indexInParent());
}

void TFilterTree::removeCondition(TFilterTreeNode &line)
{
    // Read before the erase, which destroys the line and with it the reference passed in.
    TFilterTreeNode *parent = line.parent;
    if (!parent)
        return;
    parent->members.erase(parent->members.begin() + line.indexInParent());
    cleanup(parent);
}

void TFilterTree::cleanup(TFilterTreeNode *list)
{
    // Climbs from the list towards the root and stops at the first list that still holds a
    // condition. If the root holds A, A holds B and B held the only condition, B goes first, then
    // A, and the root stays empty.
    while (list && !list->holdsConditions()) {
        TFilterTreeNode *parent = list->parent;
        if (!parent) {
            // The root is kept but emptied, so that lists without conditions do not linger in it.
            list->members.clear();
            return;
        }
        parent->members.erase(parent->members.begin() + list->indexInParent());
        list = parent;
    }
}

void TFilterTree::setField(TFilterTreeNode &line, const QString &fieldName)
{
    line.fieldName = fieldName;
}

void TFilterTree::setOperator(TFilterTreeNode &line, int op)
{
    // Asked before op is overwritten, as the value is kept only when both the old and the new
    // operator need one.
    const bool needed = filterOperatorNeedsValue(line.op);
    line.op = op;
    if (!filterOperatorNeedsValue(op) || !needed) {
        // A single blank stands for the empty value, as in a new node.
        line.leftOperand = QStringLiteral(" ");
        line.rightOperand.clear();
    }
}

void TFilterTree::setValue(TFilterTreeNode &line, const QString &left, const QString &right)
{
    // Both operands are replaced, so a call without the right one drops an earlier right operand.
    line.leftOperand = left;
    line.rightOperand = right;
}

void TFilterTree::setOwnSQL(TFilterTreeNode &line, const QString &sql)
{
    line.ownSQL = sql.isEmpty() ? QStringLiteral(" ") : sql;
}
