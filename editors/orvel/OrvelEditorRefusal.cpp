/*
 * Gives the refusal text for a terminal that has the control-unit type and a non-empty CTCode; an
 * empty result means there is no objection.
 */
#include "OrvelEditorRefusal.h"

#include "OrvelTypeCodes.h"

namespace kvorix::editors::orvel {

std::optional<QString> refusalOf(const driver::TTerminalSettings &settings)
{
    if (settings.Type == kvorix::orvel::controlUnitTypeCode() && !settings.CTCode.isEmpty())
        return QStringLiteral("Parametry podřízených terminálů řídící jednotky se nenastavují!");
    return std::nullopt;
}

} // namespace kvorix::editors::orvel
