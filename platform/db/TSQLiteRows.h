#pragma once
// The rows of a select on SQLite read through SQLite's own interface once Qt
// has handed over the first: each value goes straight from the statement into
// the form a field holds, without Qt's row cache (a QVariant made for every
// value of every row, then copied out of it) and without the detour of every
// text through UTF-16 in SQLite and a QString the field then parses.
//
// The values are exactly those that QSqlQuery's value() gives after
// TField::normalize(): the common forms are made directly (texts of ASCII
// characters, stored dates and times, integers, NULL), any other value is made
// as Qt's SQLite driver makes it and normalised as such. A failed step raises
// the EDatabaseError that the same failure of QSqlQuery::next() would.
//
// The statement stays the QSqlQuery's: Qt prepared it and finalises it with the
// query, or when its connection closes; it is asked of the query at every row
// for that reason. Once this has stepped it, the query itself must not be
// moved on.

#include "TDbTypes.h"

#include <QVariant>

class QSqlQuery;
struct sqlite3_stmt;

class TSQLiteRows {
public:
    // The reader of a forward-only select whose first row Qt has read (and
    // no further one); null when the query has no SQLite statement behind it
    // or reads numbers in a form of its own (a precision policy other than
    // doubles).
    static TSQLiteRows *take(const QSqlQuery &query);

    // Steps to the next row; false at the end. Raises the driver's error.
    bool next();
    // The value of column i (from 0) of the current row as a field of the
    // type holds it.
    QVariant value(int i, TFieldType type) const;

private:
    TSQLiteRows(const QSqlQuery &query, sqlite3_stmt *stmt) : m_query(query), m_stmt(stmt) {}
    const QSqlQuery &m_query;
    sqlite3_stmt *m_stmt;
};

// A date and time as SQLite stores them here ("YYYY-MM-DD hh:nn:ss.zzz", or a
// date alone "YYYY-MM-DD"), read from its bytes; false for any other text,
// which the general parser reads (to the same value when it is one).
bool readStoredDateTime(const char *text, int size, QDateTime *out);

// A stored value of a date or time column as SQLite's own date functions read
// it, where the program's forms do not (the program writes every date and time
// as the text "YYYY-MM-DD hh:nn:ss.zzz"): a text with a 'T' or a blank between
// date and time, with or without seconds and any digits of their fraction,
// with a time zone ("Z" or an offset, which gives the time in UTC as they
// give it); a number, integer or real, by sqliteDateTimeOfNumber(). A
// QDateTime passes as it is. Invalid for a value none reads.
QDateTime readSQLiteDateTime(const QVariant &stored);
// A number as SQLite's date functions read it: a Julian day (days since noon
// of 24 November 4714 BC) from 0 up to the end of the year 9999, any other
// number a unix time (seconds since 1970 in UTC), which those functions read
// given the modifier 'auto' or 'unixepoch'. Invalid outside the years 1 to 9999.
QDateTime sqliteDateTimeOfNumber(double number);
// The value of a date or time column of the type read so, null for NULL; a
// number in a time column is a fraction of the day, as the program counts
// time. Raises EConvertError ("'<text>' není platné datum a čas") for a value
// none reads.
QVariant storedDateTime(const QVariant &stored, TFieldType type);
