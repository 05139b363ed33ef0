#pragma once
// "Výběr sktiptu": picks one stored script from the tree of all the
// application's scripts by category. OK is enabled only on a script.

#include "TAbstractForm.h"

class QPushButton;
class QTreeWidget;
class TScriptStore;

class TScriptSelectionForm : public TAbstractForm {
    Q_OBJECT
public:
    TScriptSelectionForm(QWidget *owner, const TScriptStore &store);

    // Of the selected category or script node; empty when none is selected.
    QString selectedCategory() const;
    // Of the selected script node; empty otherwise.
    QString selectedScript() const;

    QTreeWidget *Tree;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
};
