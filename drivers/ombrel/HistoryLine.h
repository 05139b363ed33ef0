#pragma once
// One line of an Ombrel history file: terminal, card, date as yyyymmdd,
// operation code and time as hh:nn:ss, separated by ",". Blanks around each
// field do not count; the time is everything after the fourth ",".

#include "TDateTime.h"

#include <QString>
#include <QStringView>

namespace kvorix::driver::ombrel {

struct HistoryRecord {
    QString terminalID;
    QString keyID;
    QString operationID;
    TDateTime timeStamp = 0;
};

// Which part of the card field is the key: the whole field, or `length`
// characters from the 1-based `start` (fewer at the end of the field).
struct KeyPart {
    bool partOfCode = false;
    int start = 1;
    int length = 20;
};

// Fails with TOmbrelTerminalAPIException: "Chybný formát řádku!" when a field
// is missing, "Řádek obsahuje řídicí znak!" when one holds a control
// character (a NUL, a line end) inside, a conversion text when the date or
// the time is not valid.
// The time is read as h:nn:ss or h:nn, whatever the computer's settings.
HistoryRecord parseHistoryLine(QStringView line, const KeyPart &keyPart);

} // namespace kvorix::driver::ombrel
