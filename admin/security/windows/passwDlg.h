#pragma once
// The password dialog: the old password (when asked for), the new one and its
// check, each at most 25 characters and shown as asterisks. The texts leave
// the dialog only into a TPasswordEntry, and the edits are emptied then.

#include "TAbstractForm.h"

class QFrame;
class QLineEdit;
class QPushButton;
struct TPasswordEntry;

class TChangePasswordDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    // Without ShowOldPassword the old-password row is hidden and the dialog
    // is lower by its height.
    TChangePasswordDialogForm(QWidget *owner, bool ShowOldPassword);
    ~TChangePasswordDialogForm() override;

    // Shows the dialog modally; on OK the typed texts go to the entry.
    bool execute(TPasswordEntry &entry);

    QFrame *P_OldPassword;
    QLineEdit *EditOldPassword;
    QLineEdit *EditNewPassword;
    QLineEdit *EditVerifyPassword;
    QPushButton *B_OK;
    QPushButton *B_Cancel;

protected:
    void FormShow() override;

private:
    void clearEdits();
    bool m_showOldPassword;
};
