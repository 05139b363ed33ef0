#pragma once
// How the system compares the names of settings: the Czech linguistic order with
// letter case ignored (ch sorts after h), whatever the machine's locale, so that
// sorted containers and their saved streams come out the same everywhere.
// Letter case is the only difference ignored: a name holding a control or format
// character (soft hyphen, zero-width space, U+0001), which the linguistic order
// passes over, is another name.

#include <QString>

// < 0, 0 or > 0 as a is before, equal to or after b.
int compareNames(const QString &a, const QString &b);
// compareNames(a, b) == 0, answered without the collator wherever the names
// are not equal ignoring case.
bool sameNames(const QString &a, const QString &b);
