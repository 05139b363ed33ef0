#pragma once
// "Restrukturalizace databáze": the quick or the full restructuring, and
// whether the default records meant for an upgrade are generated.

#include "TAbstractForm.h"

class QCheckBox;
class QRadioButton;
struct TRestructuringChoice;

class TRestructuringKindDialog : public TAbstractForm {
    Q_OBJECT
public:
    explicit TRestructuringKindDialog(QWidget *owner);

    QRadioButton *quick;
    QRadioButton *full;
    QCheckBox *defaultRecords;

    // Shows the dialog modally; false on Storno.
    static bool ask(QWidget *owner, TRestructuringChoice &choice);
};
