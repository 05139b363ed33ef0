#pragma once
// "Hodnota uživatelské proměnné": the user's value of one variable. OK stores
// it into the user values (ScriptUserVariables); a refused value keeps the
// dialog open.

#include "TAbstractForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TGConfigurationContainer;

class TUserVariableValueForm : public TAbstractForm {
    Q_OBJECT
public:
    TUserVariableValueForm(QWidget *owner, const TGConfigurationContainer &definition,
                           TGConfigurationContainer &values, const QString &identifier);

    QLabel *LabelDescription;
    QComboBox *ComboBoolean;
    QLineEdit *EditValue;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

public slots:
    void accept() override;

private:
    const TGConfigurationContainer &m_definition;
    TGConfigurationContainer &m_values;
    QString m_identifier;
};
