#pragma once
// Passwords of users: the logged-in user's own change, an administrator
// setting a user's password, and what both share. Passwords are stored as
// salted hashes (PasswordHash.h) and compared exactly; an empty password is
// stored as NULL. No plain password is kept, logged or handed anywhere but to
// the one hook that is told the new password.

#include <QString>

class TSecurity;
class TSecurityHooks;

// What the password dialog gives; the texts are wiped when it goes.
struct TPasswordEntry {
    QString oldPassword;
    QString newPassword;
    QString verification;
    TPasswordEntry() = default;
    TPasswordEntry(const TPasswordEntry &) = delete;
    TPasswordEntry &operator=(const TPasswordEntry &) = delete;
    ~TPasswordEntry();
};

namespace UserPasswords {

// Overwrites the characters of a text that held a password.
void wipe(QString &text);

// The logged-in user's row holds a password that can be changed: the security
// type is 1 or 2 and the row exists.
bool canChangeCurrentUserPassword(const TSecurity &security);
// "Změna hesla", or with type 2 "Změna hesla uživatele: <name>".
QString currentUserPasswordCaption(const TSecurity &security);
// Checks the old password and the verification, refuses an empty password of
// a named user (type 2), stores the new one and logs the change. Refusals
// raise TSecurityException after the failed attempt is logged; the row is
// left as it was.
void changeCurrentUserPassword(const TSecurity &security, const TPasswordEntry &entry);

// An administrator sets a named user's password (the users editor): the
// verification must match and the password must not be empty; the hook is
// told before the row is written; the change is logged.
void setUserPassword(const TSecurity &security, TSecurityHooks &hooks, const QString &user,
                     const QString &newPassword, const QString &verification);

// Raises TSecurityException, after logging the attempt, when the two differ.
void checkVerification(const TSecurity &security, const QString &newPassword, const QString &verification);
// Raises TSecurityException when a named user's password is empty.
void checkNotEmpty(const QString &password);
// Stores the password of the user's row; false when there is no such row.
bool writePassword(const TSecurity &security, const QString &user, const QString &password);

} // namespace UserPasswords
