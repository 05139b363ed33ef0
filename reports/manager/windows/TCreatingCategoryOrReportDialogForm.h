#pragma once
// "Vytvoření nové sestavy / kategorie": the name and kind of a new category or
// report (in the manager's current category). OK checks the name: typed, and
// its derived name (TReport::titleToName) not yet used by a loaded or stored
// category, or report of the current category.

#include "TAbstractForm.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TReportManager;

class TCreatingCategoryOrReportDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TCreatingCategoryOrReportDialogForm(QWidget *owner, TReportManager &manager);

    bool newCategory() const;
    // The index of the chosen report type (TReport::getTypeCode).
    int reportTypeIndex() const;
    QString typedName() const;

    // Checks and closes with OK; an error leaves the dialog open with the focus in the name.
    void A_OKExecute();

    QLabel *Label1, *LabelNameOfCategory;
    QLineEdit *EditName;
    QRadioButton *RadioButtonNewCategory, *RadioButtonNewReport;
    QWidget *RadioGroupNewReportType;
    QButtonGroup *m_types;
    QPushButton *ButtonOK, *ButtonCancel;

private:
    void updateChoice();

    TReportManager &m_manager;
};
