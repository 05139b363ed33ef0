#pragma once
// The presence row of a person (PuvDochProMonitorovani): who is present and
// her last punch. A punch changes it only when it is newer than the row's; an
// operation of presence 0 or 1 sets the presence too (2: it says nothing of
// it). One text for the read's writer and for the credit of a card saved later.

#include <QString>

// Parameters :t (the punch's moment), :t2 (the same), :op, :term, :rc, :oc,
// :dn, and :presence when withPresence.
QString presenceRowUpdate(bool withPresence);

// Whether an operation's presence is one the row keeps.
inline bool setsPresence(int presence) { return presence < 2; }
