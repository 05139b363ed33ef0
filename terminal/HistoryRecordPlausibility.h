#pragma once
// Whether a history record is one a terminal can mean, asked of every record
// before it is stored as a person's punch. No terminal's clock shows a time
// before 1950 (the two-digit years of the oldest family start there) or more
// than a day after the read; no terminal sends an operation code longer than
// the codes the program gives it (10 characters), a negative one, or a key or
// code with a control character in it (a NUL would cut the key at the
// database and credit another card's holder). The stamp 0 is the record of a
// terminal that keeps no time (Tarnik type 1): it is what that terminal means.
//
// Such a record is kept aside whole, with a notice, by the history writer
// (TThreadedHistoryWriter): it counts as stored, not as a punch.

#include "TDateTime.h"

#include <QString>

// Why no terminal can mean the record; empty when one can. now: the moment of
// the read that stores it, on the database's clock.
QString historyRecordImplausibility(const QString &keyID, const QString &operationID, TDateTime stamp, TDateTime now);

// A stamp as "d.M.yyyy H:mm:ss", or as the number it is when no calendar holds it.
QString visibleRecordStamp(TDateTime stamp);
