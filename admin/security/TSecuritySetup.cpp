/*
 * Reads and writes the two public variables that configure login, and sets the implicit user's
 * password. The object keeps only a reference to the TSecurity, from which each method takes the
 * connection and the applicationID, so the state lives in the database. store depends on
 * administratorWithPasswordExists before it accepts type 2, while actionsFor and systemUserWarning
 * need no database at all.
 */
#include "TSecuritySetup.h"

#include "DBSecurity.h"
#include "PasswordHash.h"
#include "PublicVariables.h"
#include "SecurityAdministration.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "UserPasswords.h"

using namespace SecurityAdministration;

namespace {

const QString kSecurityType = QStringLiteral("SecurityType");
const QString kUseCurrentSystemUser = QStringLiteral("UseCurrentSystemUser");

} // namespace

TSecuritySetup::TSecuritySetup(TSecurity &security) : m_security(security) {}

int TSecuritySetup::storedSecurityType() const
{
    TDBPublicVariables variables(&connection(m_security), applicationID(m_security));
    bool number = false;
    // A missing variable reads as "0". Text such as "abc" leaves number false and "3" parses but
    // fails the range test, so all three cases end as 0.
    const int type = variables.getValueDefault(kSecurityType, QStringLiteral("0")).toInt(&number);
    return number && (type == 1 || type == 2) ? type : 0;
}

bool TSecuritySetup::storedUseCurrentSystemUser() const
{
    TDBPublicVariables variables(&connection(m_security), applicationID(m_security));
    // Text that is not a number converts to 0 and so counts as switched off.
    return variables.getValueDefault(kUseCurrentSystemUser, QStringLiteral("0")).toInt() == 1;
}

TSecuritySetupActions TSecuritySetup::actionsFor(int type)
{
    TSecuritySetupActions actions;
    // The flags not set here keep their default false, so type 0 or an unknown type offers no
    // action.
    actions.password = type == 1;
    actions.users = actions.groups = actions.useCurrentSystemUser = type == 2;
    return actions;
}

bool TSecuritySetup::administratorWithPasswordExists() const
{
    TDataSet query(&connection(m_security));
    query.setReadOnly(true);
    // The implicit user is left out because his password belongs to type 1 and says nothing about
    // a named administrator.
    query.setSQL(QStringLiteral("select Passwd from %1 where (applicationID = :applicationID) and (GAdmin = 1) "
                                "and (UserName <> :implicitUser)")
                     .arg(SystemTableNames::SYS_USR));
    query.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID(m_security));
    query.parameters().paramByName(QStringLiteral("implicitUser")).setValue(kImplicitUser);
    query.open();
    // The password is tested here on its bytes, not in the SQL; the first administrator with a
    // non-empty one settles the answer.
    for (query.first(); !query.eof(); query.next())
        if (!query.fieldByName(QStringLiteral("Passwd")).asBytes().isEmpty())
            return true;
    return false;
}

QString TSecuritySetup::systemUserWarning()
{
    return QStringLiteral("Automatické přihlášení aktuálního uživatele systému přihlásí bez hesla každého, kdo "
                          "pracuje pod účtem operačního systému se stejným jménem, jako má uživatel programu.|"
                          "Přejete si toto nastavení přesto uložit?");
}

void TSecuritySetup::store(int type, bool useCurrentSystemUser, const QString &typeCaption)
{
    // Must precede the log entry and both writes, so that a refusal leaves no trace of a change.
    if (type == 2 && !administratorWithPasswordExists())
        throw TSecurityException(
            QStringLiteral("Zabezpečení systémem uživatelů a práv nelze nastavit, dokud neexistuje žádný správce "
                           "s heslem. Nikdo by se nemohl přihlásit!|Nejprve v editoru uživatelů nastavte "
                           "některému uživateli příznak \"Správce\" a heslo."));
    logSystemEvent(m_security, QStringLiteral("Nastavení typu zabezpečení na: %1").arg(typeCaption));
    TDBPublicVariables variables(&connection(m_security), applicationID(m_security));
    variables.setValue(kSecurityType, QString::number(type), securityTypeComment());
    // The default "0" has to agree with the one storedUseCurrentSystemUser reads with.
    variables.setValueDefault(kUseCurrentSystemUser, useCurrentSystemUser ? QStringLiteral("1") : QStringLiteral("0"),
                              QStringLiteral("0"), QString());
}

void TSecuritySetup::setImplicitUserPassword(const QString &newPassword, const QString &verification)
{
    UserPasswords::checkVerification(m_security, newPassword, verification);
    // False means that no row took the password; the exception then also skips the log entry
    // below.
    if (!UserPasswords::writePassword(m_security, kImplicitUser, newPassword))
        throw TSecurityException(
            QStringLiteral("Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci databáze!"));
    logSystemEvent(m_security, QStringLiteral("Změněno heslo pro přístup do systému"));
}
