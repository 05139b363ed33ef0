#pragma once
// What the history writer (TThreadedHistoryWriter) decides of each record a
// terminal gives, decided here without a database so that a table of cases
// tests it: whether a clock can explain its stamp (stored, with a notice when
// the clock is in doubt) or nothing can (kept aside), whose card it is at its
// moment, and at which second it is stored when another row holds its own.
//
// The clock. A terminal's clock may be wrong: run ahead, set back, reset to a
// date of its own after a dead battery. A record whose stamp such a clock can
// give is still a punch of somebody's: it is stored as the terminal gave it,
// and a notice names the clock (ahead of the read, before the terminal's
// last read, or in 2000, where a clock that lost its time starts again, also
// on a terminal never read before). Only what no clock
// gives is kept aside: a date before 1950 (the two-digit years of the oldest
// family start there) or from 2100 on, an
// operation code longer than the codes the program gives a terminal (10
// characters) or a negative one, a key longer than a card's code can be (25
// characters, spaces after it aside), a control character in the key or the
// code (a NUL would cut the key at the database and credit another card's
// holder).
// The stamp 0 is the record of a terminal that keeps no time (Tarnik type 1).
// The read's moment is the database's clock.
//
// The card. The card is its holder's from the assignment's moment (else the
// start of its day) up to its return's moment (else the end of its day); an
// assignment given back after the punch's moment is taken before an open one
// (the card was then still in the hand of whoever gave it back), else the
// earliest. Only the assignments valid at the punch's moment compete, as at an
// upload: a punch whose key is a card's code (CardIdentity.h) is that card's
// holder's; a punch of 10 hexadecimal characters (an Orvel terminal's key)
// that is no held card's code whole is the holder's of the one held longer
// card whose first 10 characters these are, and nobody's when two held cards
// share them. A punch whose clock is in doubt and whose card nobody held at
// its stamp is the card's holder's at the read.

#include "TDateTime.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

// The clock rule.
struct TStampVerdict {
    enum TFate {
        Stored,      // a punch as any other
        ClockDoubted, // stored as given, with a notice naming the clock
        KeptAside,   // no punch of anybody: kept aside whole and counted
    };
    TFate fate = Stored;
    // Why: which clock is in doubt, or why no terminal can mean the record.
    QString why;
    // A clock in doubt, as the note of the attendance row says it (40 characters at most).
    QString note;
};
// now: the read's moment on the database's clock; lastRead: the terminal's
// last whole read, when one is known.
TStampVerdict judgeRecordStamp(const QString &keyID, const QString &operationID, TDateTime stamp, TDateTime now,
                               std::optional<TDateTime> lastRead);

// A stamp as "d.M.yyyy H:mm:ss", or as the number it is when no calendar holds it.
QString visibleRecordStamp(TDateTime stamp);

// The card rule: one assignment of a card code to a holder.
struct TCardAssignment {
    QString code;
    int holder = -1;
    TDateTime assigned = 0;              // its moment, else the start of its day
    std::optional<TDateTime> returned;   // the day it was given back
    std::optional<TDateTime> returnedAt; // the moment, when given back in the program
};
// The holder of the punch's card at the moment, among the assignments (in the
// order they were made) of every code the key may be; none when nobody held it.
std::optional<int> cardHolderAt(const std::vector<TCardAssignment> &assignments, const QString &punchKey,
                                TDateTime moment);

// Which second: a record whose key (the person, or a passage's terminal and
// card) another row holds at its stamp is stored at the first second after the
// run of seconds known taken, so that a card shown twice within the stamp's
// resolution is two punches. Milliseconds, as the database keeps stamps.
class TTakenSeconds {
public:
    // The stamp at was found taken: the next one to try.
    qint64 nextAfterTaken(const QString &key, qint64 at);
    // The record was stored at the stamp it was moved to.
    void storedAt(const QString &key, qint64 at) { m_runs[key].last = at; }
    void clear() { m_runs.clear(); }

private:
    struct TRun {
        qint64 first = 0, last = 0;
    };
    std::map<QString, TRun> m_runs;
};
