#pragma once
// The security set-up dialog: the security type (none, one password, users
// and rights), the automatic login of the operating-system user, and the
// buttons to the implicit user's password and the users and groups editors.
// Its logic is TSecuritySetup's.

#include "TAbstractForm.h"
#include "TSecuritySetup.h"

#include <QList>

class QAction;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TSecurityDialogs;

class TSecuritySetupForm : public TAbstractForm {
    Q_OBJECT
public:
    TSecuritySetupForm(QWidget *owner, TSecurityDialogs *dialogs, QWidget *mainMenu,
                       const QList<QAction *> &hiddenMenuItems);

    int selectedType() const;

    QGroupBox *GroupBoxTypZabezpeceni;
    QRadioButton *RadioButtonBezZabezpeceni;
    QRadioButton *RadioButtonHeslem;
    QRadioButton *RadioButtonUzivateli;
    QCheckBox *CB_UseCurrentSystemUser;
    QAction *A_Password, *A_Users, *A_Groups, *A_OK, *A_Cancel;

    void A_PasswordExecute();
    void A_UsersExecute();
    void A_GroupsExecute();
    void A_OKExecute();

private:
    void updateActions();
    QRadioButton *selectedButton() const;
    QPushButton *buttonFor(QAction *action);

    TSecurityDialogs *m_dialogs;
    TSecuritySetup m_setup;
    QWidget *m_mainMenu;
    QList<QAction *> m_hiddenMenuItems;
};
