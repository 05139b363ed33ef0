#pragma once
// Whether a record that came in a mail (an Ombrel terminal's file mailed to a
// POP3 mailbox) is a repeat of one another mail brought before, decided
// without a database so that a table of cases tests it.
//
// A clerk who is not sure that a file arrived sends it again: the same lines
// in a new mail, which the mailbox tells apart from the first by its bytes.
// Within one mail two identical lines are a person who touched the reader
// twice, and both are punches. So the driver numbers the identical lines of
// each mail (terminal, card, operation and stamp as the line gives them) as it
// takes the mail in, and the n-th such line of a mail is a repeat when any
// mail already brought an n-th such line of that terminal. What mails brought
// is kept in the database (ZaznamyZprav), so every program and computer that
// reads the same mailbox knows it.
//
// The same mail delivered twice (two computers took it from the server before
// either deleted it) is a repeat as well, unless the record is one this host
// may have stored itself (its transaction was about to commit when the
// program ended): then the row is its own, and it counts as stored before.

#include <QString>

#include <optional>

// A record's mail and which of the mail's identical lines it is (from 1); no
// mail for a record that came another way.
struct TMailOrigin {
    QString mail;
    int copy = 0;
    bool any() const { return !mail.isEmpty() && copy > 0; }
};

enum class TMailRecordFate {
    New,          // stored as a punch; the database notes that its mail brought it
    Repeat,       // another mail (or this one, taken twice) brought it: not stored, counted
    StoredBefore, // this host stored it before the program ended: nothing to do
};

// takenBy: the mail the database notes as having brought the same n-th line
// of the terminal, none when no mail did. mayBeStored: a transaction of this
// host that held the record may have committed.
TMailRecordFate judgeMailRecord(const TMailOrigin &origin, const std::optional<QString> &takenBy, bool mayBeStored);
