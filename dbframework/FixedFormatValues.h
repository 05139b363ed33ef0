#pragma once
// Values written as text in the fixed formats of the structure definition
// (default values and default records): a blank as thousands separator, ","
// as decimal separator, dates "d.M.yyyy", times "h:mm" or "h:mm:ss". They read
// the same on every computer, whatever its regional settings.

#include <QString>
#include <QVariant>

class TField;

// The text as the value the field holds; raises TGException for a text that
// does not read as the field's kind.
QVariant fixedFormatValue(const TField &field, const QString &text);

// Whether the field already holds the value of the text (numbers, dates and
// flags compared as values, texts exactly).
bool fieldHoldsFixedFormatValue(const TField &field, const QString &text);
