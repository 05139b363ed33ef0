#pragma once
// The column each "?" of a statement is written to or compared with, so that
// a value refused for a parameter is told of by its column's name: Firebird
// names no column for a parameter. Read from the text: "Col = ?", "Col <> ?"
// and the like, and an INSERT's VALUES item that is the "?" alone. Empty
// where the text says no column (an expression, a procedure's argument).

#include <QString>
#include <QStringList>

QStringList parameterColumns(const QString &sql);
