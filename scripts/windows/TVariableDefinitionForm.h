#pragma once
// "Definice uživatelské proměnné": one user-variable definition. OK stores it
// into the definitions container (ScriptUserVariables); refused input keeps
// the dialog open with the focus on the field at fault.

#include "ScriptUserVariables.h"
#include "TAbstractForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TVariableDefinitionForm : public TAbstractForm {
    Q_OBJECT
public:
    // editedIdentifier empty: a new definition.
    TVariableDefinitionForm(QWidget *owner, TGConfigurationContainer &definitions, const QString &editedIdentifier);

    // The identifier stored by OK.
    const QString &storedIdentifier() const { return m_stored; }
    TVariableDefinitionInput input() const;

    QComboBox *ComboType;
    QLineEdit *EditIdentifier;
    QLineEdit *EditDescription;
    QLineEdit *EditDefault;
    QComboBox *ComboDefaultBoolean;
    QLabel *LabelMin;
    QLineEdit *EditMin;
    QLabel *LabelMax;
    QLineEdit *EditMax;
    QPlainTextEdit *MemoRemark;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

public slots:
    void accept() override;

private:
    void typeChanged();

    TGConfigurationContainer &m_definitions;
    QString m_edited;
    QString m_stored;
};
