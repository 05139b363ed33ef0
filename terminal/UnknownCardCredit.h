#pragma once
// The punches of a card that belonged to nobody at their moment are kept as
// unsuccessful passages with their card (TThreadedHistoryWriter). When an
// assignment is saved that makes the card somebody's at such a moment (a
// card given to a person from the start of her record keeping after the
// week's punches were read), those passages are hers: each one whose card the
// employment held at its moment, by the card rule of the reads
// (HistoryRecordDecisions.h), is credited as the writer would have stored it
// then: at a passage terminal the passage becomes her successful one; at an
// attendance terminal (or one of both kinds, for an operation that is no
// passage of her group) it moves into PuvodniDochazka at its stamp (or the
// first free second after it when she has a row there), its operation or else
// the terminal's first one. A passage of a terminal deleted since stays a
// passage, now hers. Her presence row follows each punch credited, as at a
// read (PresenceRow.h), unless its terminal is kept out of it. Only passages a
// terminal stored are credited, not those entered by hand. The caller's
// transaction holds the work.

#include <QString>
#include <QVariant>

class TConnection;

// Raises the database's failures. Answers how many passages were credited.
int creditUnknownCardPassages(TConnection &connection, const QString &cardCode, const QVariant &rc,
                              const QVariant &osobniCislo, const QVariant &datumNastupu);
