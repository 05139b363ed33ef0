#pragma once
// "Vlastnosti skriptu": the description of a script and when it was created
// and last changed.

#include "TAbstractForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TGConfigurationContainer;

class TScriptPropertiesDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TScriptPropertiesDialogForm(QWidget *owner, const QString &description, const TGConfigurationContainer &script);

    QString description() const;

    QPlainTextEdit *MemoDescription;
    QLabel *LabelCreated;
    QLabel *LabelChanged;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
};
