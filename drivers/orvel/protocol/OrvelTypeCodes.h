#pragma once
// The type codes by which the system's settings name the two Orvel terminal
// types that the firmware reports: type 1, the attendance terminal, and type 2,
// the access-control unit (řídící jednotka).

#include <QString>

namespace kvorix::orvel {

inline QString attendanceTerminalTypeCode() { return QStringLiteral("ORVEL_T"); }
inline QString controlUnitTypeCode() { return QStringLiteral("ORVEL_RJ"); }

// The code of firmware type 1 or 2; empty for any other type.
inline QString typeCodeOf(int terminalType)
{
    return terminalType == 1 ? attendanceTerminalTypeCode()
                             : terminalType == 2 ? controlUnitTypeCode() : QString();
}

} // namespace kvorix::orvel
