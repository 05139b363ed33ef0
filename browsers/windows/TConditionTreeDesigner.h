#pragma once
// The page "Složitý filtr" of the filter editor: the condition tree drawn as a
// column of clickable lines (list headers, field conditions, own SQL
// conditions) indented by depth, edited through pop-up menus under the
// clicked part: the line's button (new condition, new own SQL condition, new
// list, remove), the field, the operator, the conjunction and the value
// (typed in a small editor by the field's type, or picked from the code list
// of a lookup field). Own SQL conditions are written and changed only with the
// right to own SQL conditions (or as administrator); without it they are
// shown read-only.

#include "TFilterTree.h"

#include <QScrollArea>
#include <functional>

class QMenu;
class TGConfigurationContainer;

class TConditionTreeDesigner : public QScrollArea {
    Q_OBJECT
public:
    TConditionTreeDesigner(TDataSet *dataSet, const TGConfigurationContainer *parameters, QWidget *parent = nullptr);

    TFilterTree &tree() { return m_tree; }
    void load(const TGConfigurationContainer &filter);
    void write(TGConfigurationContainer &filter) const { m_tree.write(filter); }
    // Redraws the lines from the tree.
    void rebuild();
    // Whether the user may write own SQL conditions.
    bool ownConditionsAllowed() const;

    // The menus the designer pops (built anew at every click), for tests.
    QMenu *listMenu(TFilterTreeNode &list);
    QMenu *lineMenu(TFilterTreeNode &line);
    QMenu *fieldMenu(TFilterTreeNode &line);
    QMenu *operatorMenu(TFilterTreeNode &line);
    QMenu *conjunctionMenu(TFilterTreeNode &list);
    // Edits the value of a condition (editor or code list); the own SQL text.
    void editValue(TFilterTreeNode &line, QWidget *under);
    void editOwnSQL(TFilterTreeNode &line);

    // The question before "odstranit vše" (true: remove); tests replace it.
    std::function<bool()> confirmRemoveAll;

signals:
    void changed();

private:
    void addLines(QWidget *content, TFilterTreeNode &node, int depth, int &top);
    QString fieldLabel(const QString &fieldName) const;
    void popup(QMenu *menu, QWidget *under);
    void changedTree();

    TFilterTree m_tree;
    const TGConfigurationContainer *m_parameters;
    QMenu *m_menu = nullptr;
};
