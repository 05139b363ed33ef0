#pragma once
// One line of the history text file: terminal, card, date "yyyymmdd",
// operation code as the terminal gave it, time "hh:nn:ss", separated by commas,
// without quoting (a comma, line end or other control inside a field becomes
// "?"); the line ends in CR LF. The raw-attendance list writes the
// same lines.

#include "TDateTime.h"

#include <QString>

QString historyFileLine(const QString &inTerminalID, const QString &keyID, const QString &operationID,
                        TDateTime timeStamp);
