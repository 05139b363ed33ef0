/*
 * Swaps the implicit user "¤" for the computer login, if one is known.
 */
#include "DisplayedUserName.h"

#include "UserAndComputerName.h"

QString displayedUserName(const QString &userName)
{
    if (userName != QStringLiteral("¤"))
        return userName;
    const QString own = getWindowsUserName();
    return own.isEmpty() ? userName : own;
}
