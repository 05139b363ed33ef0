#pragma once
// The conditions of a list's quick search: the typed text against one field
// (by its type: text fields by LIKE at the start, or anywhere with the
// substring option, in the case typed, upper, lower and capitalised; numbers
// and dates by equality, a date without time as the whole day), or against all
// text columns of the grid. The typed text becomes a validated literal of the
// field's type, with LIKE wildcards escaped: it can only narrow the rows.

#include "DBPlatform.h"
#include "TGException.h"

#include <QList>
#include <QString>

class TField;

// A number that cannot be read: "Špatně zadané číslo!".
KVORIX_EXCEPTION(EQuickSearchError, TGException)

// The condition for the text on the field; empty for an empty text. Raises
// EQuickSearchError for a number that cannot be read, EAbort (silent) for a
// date that cannot be read, and the origin error for an origin with quotes.
QString buildQuickSearchCondition(const TField &field, const QString &text, bool substring,
                                  const TDBConnectionInfo &dialect);

// The conditions of the text fields among the fields (the grid's data fields
// in grid order), each in parentheses, joined with OR and wrapped; empty when none.
QString buildAllStringColumnsCondition(const QList<const TField *> &fields, const QString &text, bool substring,
                                       const TDBConnectionInfo &dialect);
