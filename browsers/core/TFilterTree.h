#pragma once
// The condition tree of a filter as the designer edits it: lists ("každá",
// "alespoň jedna", "žádná" of the following conditions), field conditions
// (field, operator, value) and own SQL conditions, loaded from and written to
// the filter container, with the editing rules of the designer: what a new
// condition, list or own condition starts as, which lines may be removed, and
// the cleanup that removes lists left without conditions.

#include "FilterConditions.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TGConfigurationContainer;

struct TFilterTreeNode {
    enum Kind { List, Field, Own };
    Kind kind = Field;
    TFilterTreeNode *parent = nullptr;
    // A list: its conjunction (index into the conjunction table) and members.
    int conjunction = 0;
    std::vector<std::unique_ptr<TFilterTreeNode>> members;
    // A field condition.
    QString fieldName;
    int op = foEqual;
    QString leftOperand = QStringLiteral(" ");
    QString rightOperand;
    // An own SQL condition.
    QString ownSQL;

    // Whether a field or own condition lies anywhere below this list.
    bool holdsConditions() const;
    // The value text shown: LeftOperand, then " /RightOperand/" when there is
    // one, or a single blank when both are empty.
    QString valueText() const;
    int indexInParent() const;
};

class TFilterTree {
public:
    // The fields offered, in field order: data fields that are neither
    // calculated, lookup nor large objects, and that the user may read.
    static QStringList offeredFields(const TDataSet &dataSet);

    TFilterTree(TDataSet *dataSet, const QStringList &offeredFieldNames);

    TFilterTreeNode &root() { return *m_root; }
    const TFilterTreeNode &root() const { return *m_root; }
    TDataSet *dataSet() const { return m_dataSet; }
    const QStringList &offered() const { return m_offered; }

    // Reads "Line0" (a root "AND" list with one condition on the first offered
    // field when there is none); a field the data set lacks raises.
    void load(const TGConfigurationContainer &filter);
    // Writes the tree as "Line0" (replacing the one there).
    void write(TGConfigurationContainer &filter) const;

    // The designer's operations.
    TFilterTreeNode &addCondition(TFilterTreeNode &list);
    // Own SQL conditions need the right to write them (or administrator).
    TFilterTreeNode &addOwnCondition(TFilterTreeNode &list);
    TFilterTreeNode &addList(TFilterTreeNode &list);
    // "odstranit vše" is offered only for a root with members.
    static bool canRemoveAll(const TFilterTreeNode &list) { return !list.parent && !list.members.empty(); }
    void removeAll();
    // Removes a nested list with its members; the enclosing list stays.
    void removeList(TFilterTreeNode &list);
    // Removes a condition, then the lists left without conditions (never the root).
    void removeCondition(TFilterTreeNode &line);
    void setField(TFilterTreeNode &line, const QString &fieldName);
    // A new operator that needs no value clears the value; one that needs it
    // after one that did not starts an empty value.
    void setOperator(TFilterTreeNode &line, int op);
    void setValue(TFilterTreeNode &line, const QString &left, const QString &right = QString());
    void setOwnSQL(TFilterTreeNode &line, const QString &sql);

    TField *fieldOf(const TFilterTreeNode &line) const;

private:
    void readList(TFilterTreeNode &list, const TGConfigurationContainer &container);
    void writeList(const TFilterTreeNode &list, TGConfigurationContainer &container) const;
    std::unique_ptr<TFilterTreeNode> newCondition(TFilterTreeNode &list) const;
    void cleanup(TFilterTreeNode *list);

    TDataSet *m_dataSet;
    QStringList m_offered;
    std::unique_ptr<TFilterTreeNode> m_root;
};
