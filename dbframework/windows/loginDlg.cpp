/*
 * Builds the login window in code and chooses where the cursor starts; it does not check the name
 * or the password. OK and Storno only end the dialog as accepted or rejected, and the typed texts
 * stay in the public edits for the caller to read.
 */
#include "loginDlg.h"

#include "GMessags.h"
#include "GTranslate.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginDialogForm::TLoginDialogForm(QWidget *owner, const QString &applicationTitle) : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("LoginDialogForm"));
    setWindowTitle(QStringLiteral("Přihlášení uživatele"));
    // Clears just the help button's bit and keeps the other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    LabelApplicationTitle = new QLabel(gtr(applicationTitle), this);
    LabelApplicationTitle->setObjectName(QStringLiteral("LabelApplicationTitle"));
    // A changed copy of the label's own font, so its family and size stay.
    QFont bold = LabelApplicationTitle->font();
    bold.setBold(true);
    LabelApplicationTitle->setFont(bold);
    LabelApplicationTitle->setAlignment(Qt::AlignCenter);

    EditUserName = new QLineEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setMaxLength(25);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setMaxLength(25);
    EditPassword->setEchoMode(QLineEdit::Password);

    auto *nameLabel = new QLabel(QStringLiteral("Jméno:"), this);
    nameLabel->setObjectName(QStringLiteral("LabelUserName"));
    nameLabel->setBuddy(EditUserName);
    auto *passwordLabel = new QLabel(QStringLiteral("Heslo:"), this);
    passwordLabel->setObjectName(QStringLiteral("LabelPassword"));
    passwordLabel->setBuddy(EditPassword);
    auto *fields = new QFormLayout;
    fields->addRow(nameLabel, EditUserName);
    fields->addRow(passwordLabel, EditPassword);

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    // Enter pressed in either edit clicks this button.
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    // Escape goes through the button's click and so ends in reject like the mouse does.
    B_Cancel->setShortcut(Qt::Key_Escape);
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelApplicationTitle);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setFixedWidth(320);
}

void TLoginDialogForm::FormShow()
{
    TAbstractForm::FormShow();
    PlaceDialogOverOwner(this, parentWidget());
    // The text is tested as the window shows, so a remembered name has to be put into EditUserName
    // before that.
    if (!EditUserName->text().isEmpty())
        EditPassword->setFocus();
    else
        EditUserName->setFocus();
}
