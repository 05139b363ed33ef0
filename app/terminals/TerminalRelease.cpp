/*
 * Words the question about a held terminal, and removes the holder's row and logs it. Both texts
 * describe the holder through TTerminalLease::busyText.
 */
#include "TerminalRelease.h"

#include "EventLog.h"
#include "GTranslate.h"
#include "TTerminalLease.h"

QString terminalReleaseQuestion(TConnection &connection, const QString &terminalCode, const TTerminalHolder &holder)
{
    return TTerminalLease::busyText(connection, terminalCode, holder) + QStringLiteral("\r\r")
        + gtr("Uvolnit terminál? Pracuje-li s ním ten program opravdu, jeho práce s terminálem skončí bez potvrzení a "
              "terminál předá nepotvrzené záznamy znovu.");
}

bool releaseTerminal(TConnection &connection, const QString &applicationID, const QString &userName,
                     const QString &terminalCode)
{
    // Read before the release, because the log entry describes the holder from this row.
    const std::optional<TTerminalHolder> held = TTerminalLease::row(connection, terminalCode);
    // If release answers false although a row was read, nothing is logged.
    if (!held || !TTerminalLease::release(connection, terminalCode))
        return false;
    DB_AddRecordToLog(&connection, applicationID, userName,
                      gtr("Terminál \"%1\" uvolněn správcem.").arg(terminalCode), gtr("TERMINAL"),
                      TTerminalLease::busyText(connection, terminalCode, *held));
    return true;
}
