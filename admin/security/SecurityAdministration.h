#pragma once
// What the administration of users, groups and rights shares: the database
// and application it works on (the security object's), the event-log entry
// of the category "Systém", and the form in which user and group names are
// stored.

#include <QString>

class TConnection;
class TSecurity;

namespace SecurityAdministration {

// The implicit user: the only user of the security types 0 and 1, the owner
// of the objects of deleted users; never listed nor offered by the editors.
inline const QString kImplicitUser = QStringLiteral("¤");
// User and group names are at most this long.
inline constexpr int kMaxNameLength = 25;

QString applicationID(const TSecurity &security);
TConnection &connection(const TSecurity &security);
// One event-log row of the category "Systém" under the logged-in user; never fails.
void logSystemEvent(const TSecurity &security, const QString &description);

// A typed user or group name as it is stored: without leading and trailing
// blanks and control characters, in capitals (Czech letters included).
QString normalizedName(const QString &typed);

} // namespace SecurityAdministration
