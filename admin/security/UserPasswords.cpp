/*
 * Changes passwords in the Passwd column of SYS_USR, either for the logged-in user or for a user
 * named by the caller. Both ways run their checks first and reach the row through writePassword,
 * which hashes and stores; a failed check leaves by TSecurityException, so nothing is written
 * after it. Only the logged-in user's own change reads the stored hash and asks for the old
 * password. That row is looked up by the upper-cased name, while messages show the name as the
 * security object gives it.
 */
#include "UserPasswords.h"

#include "DBSecurity.h"
#include "GStrUtil.h"
#include "PasswordHash.h"
#include "SecurityAdministration.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TSecurityHooks.h"

#include <optional>

using namespace SecurityAdministration;

TPasswordEntry::~TPasswordEntry()
{
    UserPasswords::wipe(oldPassword);
    UserPasswords::wipe(newPassword);
    UserPasswords::wipe(verification);
}

namespace UserPasswords {

namespace {

const QString kVerificationFailed =
    QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově zadanému heslu!");

// The stored password of a user's row; nothing when there is no row.
std::optional<QByteArray> storedPassword(const TSecurity &security, const QString &user)
{
    TDataSet query(&connection(security));
    query.setReadOnly(true);
    query.setSQL(QStringLiteral("select applicationID, UserName, Passwd from %1 "
                                "where (applicationID = :applicationID) and (UserName = :userName)")
                     .arg(SystemTableNames::SYS_USR));
    query.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID(security));
    query.parameters().paramByName(QStringLiteral("userName")).setValue(user);
    query.open();
    if (query.isEmpty())
        return std::nullopt;
    // A row whose Passwd is NULL still gives a value here, so callers can tell a user without a
    // password from a user without a row.
    return query.fieldByName(QStringLiteral("Passwd")).asBytes();
}

QString currentUser(const TSecurity &security)
{
    return czechUpper(security.userName());
}

} // namespace

void wipe(QString &text)
{
    // The characters are overwritten first, because clear alone lets the buffer go with the text
    // still in it.
    text.fill(QChar(0));
    text.clear();
}

bool canChangeCurrentUserPassword(const TSecurity &security)
{
    const int type = security.typeOfSecurity();
    if (type != 1 && type != 2)
        return false;
    return storedPassword(security, currentUser(security)).has_value();
}

QString currentUserPasswordCaption(const TSecurity &security)
{
    if (security.typeOfSecurity() == 2)
        return QStringLiteral("Změna hesla uživatele: %1").arg(security.userName());
    return QStringLiteral("Změna hesla");
}

void checkVerification(const TSecurity &security, const QString &newPassword, const QString &verification)
{
    if (newPassword == verification)
        return;
    logSystemEvent(security, kVerificationFailed);
    throw TSecurityException(QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
}

void checkNotEmpty(const QString &password)
{
    // Nothing is trimmed, so a single space counts as a password.
    if (password.isEmpty())
        throw TSecurityException(QStringLiteral("Heslo uživatele nesmí být prázdné. Heslo nebylo změněno!"));
}

bool writePassword(const TSecurity &security, const QString &user, const QString &password)
{
    const QByteArray hash = PasswordHash::hash(password);
    // An empty hash is bound as a null QVariant that keeps the byte array type, so the column
    // becomes NULL. The number of changed rows tells whether the user exists.
    return connection(security).execute(
               QStringLiteral("update %1 set Passwd = :password "
                              "where (applicationID = :applicationID) and (UserName = :userName)")
                   .arg(SystemTableNames::SYS_USR),
               {hash.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(hash),
                applicationID(security), user})
        > 0;
}

void changeCurrentUserPassword(const TSecurity &security, const TPasswordEntry &entry)
{
    const int type = security.typeOfSecurity();
    if (type != 1 && type != 2)
        return;
    const QString user = currentUser(security);
    const std::optional<QByteArray> stored = storedPassword(security, user);
    if (!stored)
        return;
    // Only Wrong stops the change; any other result of verify goes on. This check comes first, so
    // when the verification is mismatched too, the user is told about the old password.
    if (PasswordHash::verify(*stored, entry.oldPassword) == TPasswordCheck::Wrong) {
        logSystemEvent(security, QStringLiteral("Chybný pokus o změnu hesla. Zadané původní heslo bylo chybné!"));
        throw TSecurityException(QStringLiteral("Původní heslo je chybné. Heslo nebylo změněno!"));
    }
    checkVerification(security, entry.newPassword, entry.verification);
    // With type 1 an empty new password and an empty verification match, and writePassword stores
    // NULL.
    if (type == 2)
        checkNotEmpty(entry.newPassword);
    writePassword(security, user, entry.newPassword);
    logSystemEvent(security, type == 2 ? QStringLiteral("Změněno heslo uživatele: %1").arg(security.userName())
                                       : QStringLiteral("Změněno heslo pro přístup do systému"));
}

// The user name is taken as given, without the upper-casing of currentUser, so it must be spelled
// as in the row.
void setUserPassword(const TSecurity &security, TSecurityHooks &hooks, const QString &user,
                     const QString &newPassword, const QString &verification)
{
    checkVerification(security, newPassword, verification);
    checkNotEmpty(newPassword);
    hooks.afterUserPasswordChanged(user, newPassword);
    if (!writePassword(security, user, newPassword))
        throw TSecurityException(QStringLiteral("Uživatel: \"%1\" neexistuje!").arg(user));
    logSystemEvent(security, QStringLiteral("Změněno heslo uživatele: %1").arg(user));
}

} // namespace UserPasswords
