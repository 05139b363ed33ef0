#pragma once
// The connection dialog: a SQLite database file, or a Firebird server's host,
// port and database with a user and a password, tested by connecting. A
// connection string of another provider is edited as text, its passwords
// shown masked. The password never leaves the dialog but in the connection
// string it answers.

#include "TAbstractForm.h"
#include "TConnectionSettings.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class TConnectionDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    // fileByDefault: an empty string starts with the SQLite page.
    TConnectionDialogForm(QWidget *owner, const QString &connectionString, bool fileByDefault = true);

    // The dialog shown modally over the owner; nothing on Cancel.
    static std::optional<QString> edit(QWidget *owner, const QString &connectionString, bool fileByDefault = true);

    TConnectionSettings settings() const;
    QString connectionString() const;
    // Opens and closes a connection with the settings; the error box says
    // why it failed, the information box that it worked. True on success.
    bool testConnection();

    QComboBox *CB_Kind;
    QStackedWidget *Pages;
    QLineEdit *E_File, *E_Host, *E_Port, *E_Database, *E_User, *E_Password, *E_Other;
    QPushButton *B_Browse, *B_Test, *B_OK, *B_Cancel;

private:
    void acceptIfComplete();

    QString m_original;
};
