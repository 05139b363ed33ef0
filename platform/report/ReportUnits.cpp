/*
 * Fixed lookups from paper code to portrait millimetres and from paper name to code, each name
 * giving a code the first lookup knows.
 */
#include "ReportUnits.h"

namespace ReportUnits {

bool paperSizeOfCode(int code, QSizeF &mmPortrait)
{
    switch (code) {
    case 1: mmPortrait = {215.9, 279.4}; return true;  // Letter
    case 5: mmPortrait = {215.9, 355.6}; return true;  // Legal
    case 8: mmPortrait = {297, 420}; return true;      // A3
    case 9: mmPortrait = {210, 297}; return true;      // A4
    case 11: mmPortrait = {148, 210}; return true;     // A5
    case 13: mmPortrait = {182, 257}; return true;     // B5
    // mmPortrait keeps its old value here.
    default: return false;
    }
}

// Case counts: "a4" gives 0.
int paperCodeOfName(const QString &name)
{
    if (name == QLatin1String("A3"))
        return 8;
    if (name == QLatin1String("A4"))
        return 9;
    if (name == QLatin1String("A5"))
        return 11;
    return 0;
}

} // namespace ReportUnits
