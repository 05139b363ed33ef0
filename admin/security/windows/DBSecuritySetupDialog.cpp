/*
 * Lets the user choose one of three security types and opens the password dialog and the two
 * editors from the same window. The radio buttons hold the choice; selectedType() turns it into a
 * number, and updateActions() asks TSecuritySetup which actions that number allows. Push buttons
 * mirror the actions, so enabling is decided in one place. The chosen type is handed over for
 * storing only on OK, and the dialog closes only if that succeeds.
 */
#include "DBSecuritySetupDialog.h"

#include "DBSecurity.h"
#include "DBSecurityDialogs.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "UserPasswords.h"
#include "passwDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// dialogs is dereferenced in the initialiser list to reach the security object, so it must not be
// null. It is not owned and must outlive the form.
TSecuritySetupForm::TSecuritySetupForm(QWidget *owner, TSecurityDialogs *dialogs, QWidget *mainMenu,
                                       const QList<QAction *> &hiddenMenuItems)
    : TAbstractForm(owner),
      m_dialogs(dialogs),
      m_setup(*dialogs->security()),
      m_mainMenu(mainMenu),
      m_hiddenMenuItems(hiddenMenuItems)
{
    setObjectName(QStringLiteral("SecuritySetupForm"));
    setWindowTitle(QStringLiteral("Nastavení zabezpečení"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setProperty("helpContext", 1260);

    GroupBoxTypZabezpeceni = new QGroupBox(QStringLiteral("  Typ zabezpečení  "), this);
    GroupBoxTypZabezpeceni->setObjectName(QStringLiteral("GroupBoxTypZabezpeceni"));
    RadioButtonBezZabezpeceni = new QRadioButton(QStringLiteral("Bez zabezpečení"), GroupBoxTypZabezpeceni);
    RadioButtonBezZabezpeceni->setObjectName(QStringLiteral("RadioButtonBezZabezpeceni"));
    RadioButtonHeslem = new QRadioButton(QStringLiteral("Zabezpečení heslem"), GroupBoxTypZabezpeceni);
    RadioButtonHeslem->setObjectName(QStringLiteral("RadioButtonHeslem"));
    RadioButtonUzivateli =
        new QRadioButton(QStringLiteral("Zabezpečení systémem uživatelů a práv"), GroupBoxTypZabezpeceni);
    RadioButtonUzivateli->setObjectName(QStringLiteral("RadioButtonUzivateli"));
    CB_UseCurrentSystemUser =
        new QCheckBox(QStringLiteral("Automaticky přihlásit aktuálního uživatele systému"), GroupBoxTypZabezpeceni);
    CB_UseCurrentSystemUser->setObjectName(QStringLiteral("CB_UseCurrentSystemUser"));
    auto *group = new QVBoxLayout(GroupBoxTypZabezpeceni);
    group->addWidget(RadioButtonBezZabezpeceni);
    group->addWidget(RadioButtonHeslem);
    group->addWidget(RadioButtonUzivateli);
    // The indent shows that the check box belongs to the users option above it.
    auto *indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(CB_UseCurrentSystemUser);
    group->addLayout(indented);
    // A change of choice emits toggled twice, from the button going off and the one going on;
    // updateActions() recomputes everything, so the repeat does no harm. It uses actions created
    // further down, so no button may be checked before they exist.
    for (QRadioButton *button : {RadioButtonBezZabezpeceni, RadioButtonHeslem, RadioButtonUzivateli})
        connect(button, &QRadioButton::toggled, this, &TSecuritySetupForm::updateActions);

    auto makeAction = [this](const char *name, const QString &text, const QString &hint) {
        auto *action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        // Adding the action to the form is what makes its shortcut work, because the push buttons
        // are joined to it by signals alone.
        addAction(action);
        return action;
    };
    A_Password = makeAction("A_Password", QStringLiteral("&Heslo"), QStringLiteral("Nastavení hesla"));
    A_Users = makeAction("A_Users", QStringLiteral("&Uživatelé"), QStringLiteral("Definice uživatelů a práv"));
    A_Groups = makeAction("A_Groups", QStringLiteral("&Skupiny"), QStringLiteral("Definice skupin a práv"));
    A_OK = makeAction("A_OK", QStringLiteral("&OK"),
                      QStringLiteral("Zavřít formulář a uložit nastavený typ zabezpečení"));
    A_OK->setShortcut(Qt::Key_F12);
    A_Cancel = makeAction("A_Cancel", QStringLiteral("&Storno"),
                          QStringLiteral("Zavřít formulář a zrušit  poslední změny aktuálního nastavení zabezpečení"));
    A_Cancel->setShortcut(Qt::Key_Escape);
    connect(A_Password, &QAction::triggered, this, &TSecuritySetupForm::A_PasswordExecute);
    connect(A_Users, &QAction::triggered, this, &TSecuritySetupForm::A_UsersExecute);
    connect(A_Groups, &QAction::triggered, this, &TSecuritySetupForm::A_GroupsExecute);
    connect(A_OK, &QAction::triggered, this, &TSecuritySetupForm::A_OKExecute);
    connect(A_Cancel, &QAction::triggered, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(buttonFor(A_Password));
    buttons->addWidget(buttonFor(A_Users));
    buttons->addWidget(buttonFor(A_Groups));
    buttons->addStretch();
    QPushButton *ok = buttonFor(A_OK);
    // buttonFor() turns autoDefault off for each button, so Enter stays with OK instead of moving
    // to whichever button has the focus.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(buttonFor(A_Cancel));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxTypZabezpeceni);
    layout->addLayout(buttons);

    // The wait cursor lasts until the constructor ends, covering both reads of the stored
    // settings.
    TWaitCursorScope wait;
    // A stored value other than 1 or 2 selects the option without security.
    switch (m_setup.storedSecurityType()) {
    case 1:
        RadioButtonHeslem->setChecked(true);
        break;
    case 2:
        RadioButtonUzivateli->setChecked(true);
        break;
    default:
        RadioButtonBezZabezpeceni->setChecked(true);
    }
    updateActions();
    // The stored state is shown even when the selected type leaves the box disabled.
    CB_UseCurrentSystemUser->setChecked(m_setup.storedUseCurrentSystemUser());
}

// Makes a push button that follows an action. The object name swaps the two-character prefix, so
// "A_Password" gives "B_Password". Text and tooltip are copied once, while the enabled state is
// copied again at each change of the action. A new button starts enabled and matches an action
// that has not been disabled yet.
QPushButton *TSecuritySetupForm::buttonFor(QAction *action)
{
    auto *button = new QPushButton(action->text(), this);
    button->setObjectName(QStringLiteral("B_") + action->objectName().mid(2));
    button->setToolTip(action->toolTip());
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// The numbers are those read by the constructor and passed to store(): 1 for the password, 2 for
// users and rights, 0 when neither of those buttons is checked.
int TSecuritySetupForm::selectedType() const
{
    if (RadioButtonHeslem->isChecked())
        return 1;
    if (RadioButtonUzivateli->isChecked())
        return 2;
    return 0;
}

// Maps the number back to its button, whose caption A_OKExecute() hands to store(). A new type
// must be added here, in selectedType() and in the constructor's switch.
QRadioButton *TSecuritySetupForm::selectedButton() const
{
    switch (selectedType()) {
    case 1:
        return RadioButtonHeslem;
    case 2:
        return RadioButtonUzivateli;
    default:
        return RadioButtonBezZabezpeceni;
    }
}

void TSecuritySetupForm::updateActions()
{
    const TSecuritySetupActions actions = TSecuritySetup::actionsFor(selectedType());
    A_Password->setEnabled(actions.password);
    A_Users->setEnabled(actions.users);
    A_Groups->setEnabled(actions.groups);
    // The box keeps its state while disabled.
    CB_UseCurrentSystemUser->setEnabled(actions.useCurrentSystemUser);
}

// Both entries go to m_setup as soon as the password dialog is accepted, without waiting for OK in
// this form. Cancelling the password dialog passes nothing on.
void TSecuritySetupForm::A_PasswordExecute()
{
    runShowingErrors([this] {
        TChangePasswordDialogForm dialog(this, false);
        TPasswordEntry entry;
        if (dialog.execute(entry))
            m_setup.setImplicitUserPassword(entry.newPassword, entry.verification);
    });
}

// Going through m_dialogs keeps the virtual call, so a derived class can replace the editor or its
// hooks. This form is the owner.
void TSecuritySetupForm::A_UsersExecute()
{
    runShowingErrors([this] { m_dialogs->showUsersEditor(this, m_mainMenu, m_hiddenMenuItems); });
}

void TSecuritySetupForm::A_GroupsExecute()
{
    runShowingErrors([this] { m_dialogs->showGroupsEditor(this, m_mainMenu, m_hiddenMenuItems); });
}

void TSecuritySetupForm::A_OKExecute()
{
    const int type = selectedType();
    // The warning concerns type 2 with automatic login ticked. A refusal returns before anything
    // is stored and leaves the dialog open.
    if (type == 2 && CB_UseCurrentSystemUser->isChecked() && !WarnQuestMsg(TSecuritySetup::systemUserWarning(), false))
        return;
    runShowingErrors([&] {
        // accept() follows store() inside the same guarded call, so an exception from storing
        // skips it and the dialog stays open. The check box is passed for any type: changing from
        // 2 to 1 with the box still ticked passes 1 and true.
        m_setup.store(type, CB_UseCurrentSystemUser->isChecked(), selectedButton()->text());
        accept();
    });
}
