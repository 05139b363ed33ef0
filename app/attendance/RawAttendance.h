#pragma once
// The raw attendance list without its window: its statement (every record,
// also one whose person or operation is gone), the statements of its person
// and operation look-ups, its quick-filter condition, and the history file of
// its rows in the line format of the terminal's history files.

#include "DBPlatform.h"
#include "TDateTime.h"

#include <QStringList>

class TAbstractProgress;
class TDataSet;
class TGConfigurationContainer;

KVORIX_EXCEPTION(ERawAttendanceExportError, TGException)

QStringList rawAttendanceSQL();
// Persons as "Prijmeni Jmeno" (the database's own concatenation) with their
// RC, and the operations, in the Czech order of their names.
QStringList rawAttendancePersonLookupSQL(TConnection &connection);
QStringList rawAttendanceOperationLookupSQL(TConnection &connection);

struct TRawAttendanceFilter {
    bool byDateTime = false; // "Jen datum čas od"
    TDateTime dateFrom = 0, timeFrom = 0, dateTo = 0, timeTo = 0;
    bool byPerson = false; // "Jen osoba"
    QString personRC;
    bool byOperation = false; // "Jen operace"
    QString operation;
};

// The quick filter in the list's settings: each key stored only when it differs
// from its default (the dates' default is today, so a filter left on today
// opens on the day it is opened).
TRawAttendanceFilter readRawAttendanceFilter(const TGConfigurationContainer &settings, TDateTime today);
void writeRawAttendanceFilter(TGConfigurationContainer &settings, const TRawAttendanceFilter &filter,
                              TDateTime today);

// The quick filter's condition (empty when no box is on); both ends of the
// date-time range are included; values are the platform's literals.
QString rawAttendanceFilterCondition(const TDBConnectionInfo &connection, const TRawAttendanceFilter &filter);

// Writes one line per row of the data set, from its first to its last, into
// the file (Windows-1250, CR LF); the progress advances by one a row and can
// cancel the export (answers false then; the lines written stay). Raises
// ERawAttendanceExportError when the file cannot be created or written.
bool writeRawAttendanceHistoryFile(TDataSet &rows, const QString &fileName, TAbstractProgress &progress);
