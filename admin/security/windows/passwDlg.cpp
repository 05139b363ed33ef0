/*
 * Builds the modal dialog that asks for a password and carries the typed texts to the caller. The
 * constructor lays out the fields, execute runs the dialog and copies the texts into the caller's
 * entry on OK, and clearEdits empties the fields. That emptying happens when the form is shown,
 * after execute has copied the texts out, and again on destruction. The caller's entry is the way
 * the texts get out through execute, so reading the edits after it returns finds them empty.
 */
#include "passwDlg.h"

#include "GMessags.h"
#include "UserPasswords.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *passwordEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(25);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QFrame *frame(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

} // namespace

TChangePasswordDialogForm::TChangePasswordDialogForm(QWidget *owner, bool ShowOldPassword)
    : TAbstractForm(owner), m_showOldPassword(ShowOldPassword)
{
    setObjectName(QStringLiteral("ChangePasswordDialogForm"));
    setWindowTitle(QStringLiteral("Změna hesla"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setProperty("helpContext", 1000);

    P_OldPassword = frame(this, "P_OldPassword");
    EditOldPassword = passwordEdit(P_OldPassword, "EditOldPassword");
    auto *oldLayout = new QFormLayout(P_OldPassword);
    auto *oldLabel = new QLabel(QStringLiteral("Původní heslo"), P_OldPassword);
    oldLabel->setObjectName(QStringLiteral("LabelOldPassword"));
    oldLabel->setBuddy(EditOldPassword);
    oldLayout->addRow(oldLabel, EditOldPassword);

    auto *newFrame = frame(this, "P_NewPassword");
    EditNewPassword = passwordEdit(newFrame, "EditNewPassword");
    EditVerifyPassword = passwordEdit(newFrame, "EditVerifyPassword");
    auto *newLayout = new QFormLayout(newFrame);
    auto *newLabel = new QLabel(QStringLiteral("Nové heslo"), newFrame);
    newLabel->setObjectName(QStringLiteral("LabelNewPassword"));
    newLabel->setBuddy(EditNewPassword);
    auto *verifyLabel = new QLabel(QStringLiteral("Kontrola hesla"), newFrame);
    verifyLabel->setObjectName(QStringLiteral("LabelVerifyPassword"));
    verifyLabel->setBuddy(EditVerifyPassword);
    newLayout->addRow(newLabel, EditNewPassword);
    newLayout->addRow(verifyLabel, EditVerifyPassword);
    // The labels line up across both frames.
    const int labelWidth = std::max({oldLabel->sizeHint().width(), newLabel->sizeHint().width(),
                                     verifyLabel->sizeHint().width()});
    // One common minimum width, that of the widest label, is needed because the two frames have
    // separate form layouts that know nothing of each other's columns.
    for (QLabel *label : {oldLabel, newLabel, verifyLabel})
        label->setMinimumWidth(labelWidth);

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setShortcut(Qt::Key_Escape);
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(P_OldPassword);
    layout->addWidget(newFrame);
    layout->addStretch();
    layout->addLayout(buttons);
    // The row must be hidden before adjustSize: a layout leaves hidden widgets out of its size
    // hint, so the dialog gets lower by this frame. The width is fixed first so that the height is
    // worked out for 340 pixels.
    P_OldPassword->setVisible(ShowOldPassword);
    setFixedWidth(340);
    adjustSize();
}

TChangePasswordDialogForm::~TChangePasswordDialogForm()
{
    // The edits are child widgets, deleted only later by the base class's destructor, so they can
    // still be used here.
    clearEdits();
}

void TChangePasswordDialogForm::clearEdits()
{
    for (QLineEdit *edit : {EditOldPassword, EditNewPassword, EditVerifyPassword}) {
        QString text = edit->text();
        UserPasswords::wipe(text);
        edit->clear();
    }
}

void TChangePasswordDialogForm::FormShow()
{
    // The base class's work comes first, then the placing. The focus goes to the first visible
    // field, so it depends on whether the old password is asked for.
    TAbstractForm::FormShow();
    PlaceDialogOverOwner(this, parentWidget());
    clearEdits();
    if (m_showOldPassword)
        EditOldPassword->setFocus();
    else
        EditNewPassword->setFocus();
}

bool TChangePasswordDialogForm::execute(TPasswordEntry &entry)
{
    // OK is connected straight to accept, so nothing is compared here: the new password and its
    // check both go to the entry, and the caller has to compare them. After a cancel the entry
    // keeps what it held.
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        entry.oldPassword = EditOldPassword->text();
        entry.newPassword = EditNewPassword->text();
        entry.verification = EditVerifyPassword->text();
    }
    // Must stay after the copying, since it empties the edits the entry is filled from; it runs
    // after a cancel too.
    clearEdits();
    return ok;
}
