#pragma once
// "Skript": the category and name of a script. With the event box on, the
// category is chosen among the registered event sources and the name is the
// chosen event code joined to the typed text.

#include "TAbstractForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TScriptManager;

class TScriptNameDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TScriptNameDialogForm(QWidget *owner, bool eventScriptsAllowed, TScriptManager *manager);

    // Trimmed when read and when preset.
    QString categoryName() const;
    void setCategoryName(const QString &name);
    QString scriptName() const;
    void setScriptName(const QString &name);

    QComboBox *ComboCategory;
    QCheckBox *CheckEvent;
    QLineEdit *EditName;
    QComboBox *ComboEventCode;
    QLineEdit *EditEventText;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

public slots:
    void accept() override;

private:
    void eventModeChanged();
    void fillEventCodes();

    TScriptManager *m_manager;
};
