#pragma once
// The login dialog of named users: the application's title, the name and the
// password (at most 25 characters each, the password hidden).

#include "TAbstractForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TLoginDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    explicit TLoginDialogForm(QWidget *owner, const QString &applicationTitle);

    QLabel *LabelApplicationTitle;
    QLineEdit *EditUserName;
    QLineEdit *EditPassword;
    QPushButton *B_OK;
    QPushButton *B_Cancel;

protected:
    // The focus goes to the password when a name is given, else to the name.
    void FormShow() override;
};
