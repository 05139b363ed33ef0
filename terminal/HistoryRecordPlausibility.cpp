/*
 * Tests a record's key, then its operation code, then its stamp, and returns the reason of the
 * first test that fails; also writes stamps as text.
 */
#include "HistoryRecordPlausibility.h"

#include "ControlCharacters.h"

#include <cmath>

namespace {

// The longest operation code the program keeps and gives to its terminals.
constexpr int kLongestOperationCode = 10;

} // namespace

QString historyRecordImplausibility(const QString &keyID, const QString &operationID, TDateTime stamp, TDateTime now)
{
    if (holdsControlCharacter(keyID))
        return QStringLiteral("kód karty obsahuje řídicí znak");
    if (holdsControlCharacter(operationID) || operationID.size() > kLongestOperationCode)
        return QStringLiteral("takový kód operace žádný terminál neposílá");
    bool number = false;
    if (operationID.trimmed().toLongLong(&number) < 0 && number)
        return QStringLiteral("záporný kód operace žádný terminál neposílá");
    // Must come before the 1950 bound, which 0 (30 December 1899) would fail.
    if (stamp == 0)
        return QString();
    // NaN compares false with both bounds, so without isfinite it would pass.
    if (!std::isfinite(double(stamp)) || stamp < EncodeDate(1950, 1, 1))
        return QStringLiteral("takové datum hodiny žádného terminálu neukazují");
    // Stamps count in days: exactly 24 hours ahead still passes.
    if (stamp > now + 1.0)
        return QStringLiteral("datum je víc než den po načtení");
    return QString();
}

QString visibleRecordStamp(TDateTime stamp)
{
    // The added day lets in all of 31 December 9999.
    if (std::isfinite(double(stamp)) && stamp >= EncodeDate(1, 1, 1) && stamp < EncodeDate(9999, 12, 31) + 1.0)
        return dateTimeToQDateTime(stamp).toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    // 17 significant digits identify a double exactly.
    return QString::number(double(stamp), 'g', 17);
}
