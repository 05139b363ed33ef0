/*
 * Small helpers that take the database, application and user from the security object, so callers
 * pass only that.
 */
#include "SecurityAdministration.h"

#include "DBSecurity.h"
#include "EventLog.h"
#include "GStrUtil.h"
#include "PublicVariables.h"
#include "TDBStructure.h"

namespace SecurityAdministration {

QString applicationID(const TSecurity &security)
{
    return security.structure()->applicationID();
}

TConnection &connection(const TSecurity &security)
{
    return *security.connection();
}

void logSystemEvent(const TSecurity &security, const QString &description)
{
    DB_AddRecordToLog(security.connection(), applicationID(security), security.userName(), description,
                      QStringLiteral("Systém"));
}

QString normalizedName(const QString &typed)
{
    // Trimmed first, then put in capitals: " novák " becomes "NOVÁK". The length is not checked
    // here.
    return czechUpper(PublicVariablesDetail::trimmedText(typed));
}

} // namespace SecurityAdministration
