#pragma once
// What a number column stores of a value written to it, decided in one place
// for every write through a data set's fields (posts, imports, the grid's
// edit, stores of a row read earlier) and the same on SQLite and Firebird,
// and for every parameter of a Firebird statement, number or text
// (checkFirebirdParameters).
//
// An exact number (NUMERIC(p,s)) is rounded half away from zero to its s
// places from the decimal it was written as (0.005 to 0.01, 1.005 to 1.01 and
// not 1.00 for the double 1.00499999...), and fits while what is left has at
// most p - s digits before its point. A whole number fits the width its
// column has on Firebird: SMALLINT 16 bits, INTEGER 32 (SQLite keeps 64 in
// any). A value
// that does not fit is refused before anything is stored: Qt's Firebird
// driver would hand the server the column's integer of the wrong width,
// wrapped (99999999999 into NUMERIC(9,2) as -21474836.48), and SQLite keeps
// any number in any column.

#include "TDbTypes.h"

#include <QString>
#include <QVariant>

#include <optional>

// A column's type as far as its numbers go: NUMERIC(9,2) is BCD, 9, 2; a
// precision of 0 (unknown) bounds nothing. A whole-number column's precision
// is the digits its width holds on Firebird (SMALLINT 4, INTEGER 9, BIGINT 18).
struct TNumberColumn {
    TFieldType type = TFieldType::Unknown;
    int precision = 0;
    int scale = 0;
};

// The value the column stores for `value` (as TField::normalize gives it for
// the column's type: a double or a qint64), or nothing when it does not fit:
// nan and the infinities fit no number column, a real left beyond 64 bits no
// whole-number column. Values of other types, and NULL, are stored as they are.
std::optional<QVariant> storedNumber(const TNumberColumn &column, const QVariant &value);

// The digits a Firebird column of the storage width keeps at most (SMALLINT
// 4, INTEGER 9, BIGINT 18): a whole number's precision, and an exact number's
// while its declared precision is not known.
int storageDigits(int bytes);

// "Hodnota 99999999999 se do pole „Castka“ nevejde: pole pojme čísla od
// -9999999,99 do 9999999,99." A text is shown as it was written.
QString numberDoesNotFitMessage(const QString &fieldName, const TNumberColumn &column, const QVariant &value);
