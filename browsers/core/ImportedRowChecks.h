#pragma once
// What every import asks of a row before it goes into a table, the same a
// record form asks: the user's edit right of each field it sets, the row
// restriction, and the BEFORE_POST scripts of the list (AFTER_POST after).
// An import shows its rows on a progress (TPacedProgress), and its "Storno"
// rolls the whole file back.

#include <QString>

class TBrowserScriptEvents;
class TDataSet;
class TField;

// The field, or the error that the user may not change it.
TField &checkedImportField(TField &field);
// A file's text into the field, refused naming the field when it reads as
// no value of it. A date or a date-time column is never given a time alone,
// which it would keep as that time on 30.12.1899.
void setImportedText(TField &field, const QString &text);
// Checks the restriction, runs BEFORE_POST, posts, runs AFTER_POST; the
// events may be none.
void postImportedRow(TDataSet &target, TBrowserScriptEvents *events);

// What the user is told after a cancel: the import rolled back.
QString importStoppedMessage();
