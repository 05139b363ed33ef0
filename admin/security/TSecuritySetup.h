#pragma once
// The security set-up without its dialog: the security type of the database
// (0 none, 1 one password, 2 users, groups and rights) and whether the
// operating-system user is logged in without the login dialog, both kept as
// public variables that the next login reads; and the one password of type 1,
// the password of the implicit user "¤".
//
// The type is always stored, "0" included: a database without SecurityType
// refuses every login. Type 2 is refused while no administrator with a
// password exists, since nobody could log in to administer it. Passwords are
// stored as salted hashes and never logged.

#include <QString>

class TSecurity;

// The actions the set-up offers for a selected type.
struct TSecuritySetupActions {
    bool password = false;           // type 1: the implicit user's password
    bool users = false;              // type 2: the users editor
    bool groups = false;             // type 2: the groups editor
    bool useCurrentSystemUser = false; // the check box is enabled (type 2)
    bool operator==(const TSecuritySetupActions &) const = default;
};

class TSecuritySetup {
public:
    explicit TSecuritySetup(TSecurity &security);

    // SecurityType as a number: 1 and 2 as stored, anything else (missing, not
    // a number, out of range) 0.
    int storedSecurityType() const;
    // UseCurrentSystemUser is "1".
    bool storedUseCurrentSystemUser() const;
    static TSecuritySetupActions actionsFor(int type);

    // Whether a named user with the administrator flag and a password exists.
    bool administratorWithPasswordExists() const;
    // The warning shown before the system-user rule is stored with type 2.
    static QString systemUserWarning();

    // OK of the dialog: logs "Nastavení typu zabezpečení na: <caption>" and
    // stores both variables (the check box's state whatever the type). Raises
    // TSecurityException for type 2 without an administrator with a password,
    // and then stores and logs nothing.
    void store(int type, bool useCurrentSystemUser, const QString &typeCaption);

    // The implicit user's password (type 1), written at once. Raises
    // TSecurityException when the two texts differ (after logging the failed
    // attempt) or when the implicit user's row is missing. An empty password
    // stores NULL.
    void setImplicitUserPassword(const QString &newPassword, const QString &verification);

private:
    TSecurity &m_security;
};
