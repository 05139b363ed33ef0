#pragma once
// Persons registered from the cards presented at a terminal: each card code
// gives a new person numbered on from a start number (the number serves as
// the person's RC, first name and surname) with an employment from the start
// date, the card, its assignment and the access at the loader's terminal, all in
// one transaction through TPersonStore (bound values, the card's ID taken
// inside the transaction).
//
// Two ways: every card of the terminal's stored history in one run, and card
// by card while a reader thread (TNacitacKaret) hands over the card read last.
// A terminal may forget a record as soon as the next is asked for, so the
// history run stores every punch it reads as the history read does (spool,
// attendance or passage, presence), each after its card's person is made,
// and confirms the records to the terminal only when it read them all and
// every one is committed.
//
// Only a card the firm has never given out makes a person. A card given back
// (or reported lost or stolen), blocked or retired, or held by a person whose
// record keeping has ended is reported with its last holder and makes nobody:
// such a card is given again only by the clerk, in the person's form.

#include "TPersonStore.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TAbstractProgress;
class TTerminalSettings;

KVORIX_EXCEPTION(EPersonLoaderError, TGException)

// A person's number with the width it was entered in ("007" numbers on as
// "008"; a number that outgrows the width gets longer).
struct TPersonNumber {
    qint64 value = 0;
    int width = 0;
    QString text() const;
    TPersonNumber next() const { return {value + 1, width}; }
};
// The trimmed start number; raises EPersonLoaderError when it is empty or not
// a number of digits.
TPersonNumber parsePersonNumber(const QString &text);

// What the firm knows of a card code.
struct TCardState {
    enum Kind {
        Unknown,    // never given out: it makes a person
        Held,       // a person holds it now
        HolderLeft, // held by a person whose record keeping has ended
        Returned,   // given back (or lost, stolen): no one holds it
        Blocked,    // blocked or retired
    } kind = Unknown;
    // The holder now, or the last one.
    QString rc, jmeno, prijmeni;
    // Returned: the day it was given back; HolderLeft: the last day of the
    // holder's record keeping.
    QDate date;
    // Why the card makes no person ("Karta ... byla vrácena ..."); empty for
    // an unknown card.
    QString report(const QString &cardCode) const;
};

class TPersonLoader {
public:
    explicit TPersonLoader(TLoggedSQL &sql) : m_sql(sql), m_store(sql) {}
    TLoggedSQL &sql() const { return m_sql; }
    // The terminal the persons are loaded from: they get access at it (at
    // the first master terminal when none is set).
    void setTerminal(const QString &code) { m_store.setAccessTerminal(code); }
    // One person with everything, or nothing; a failure raises
    // "Chyba při vkládání osoby do databáze" with the reason.
    void createPerson(const QString &number, const QString &cardCode, const QDate &start);
    // The card as the firm knows it on the day given.
    TCardState cardState(const QString &cardCode, const QDate &today) const;
    // A person this loader made starts earlier: the employment, its card,
    // assignment and access, and what was stored of it, move to the new day.
    void moveStart(const QString &rc, const QDate &start, const QDate &today);

private:
    TLoggedSQL &m_sql;
    TPersonStore m_store;
};

struct THistoryLoadResult {
    int created = 0;
    // Cards a person held already (before the run or from an earlier record of it).
    int known = 0;
    // Cards that made nobody and were reported (given back, blocked, of a person who left).
    int reported = 0;
    // Punches older than the start the clerk chose for their new persons.
    int beforeStart = 0;
    bool cancelled = false;
    // Four lines per failed record: empty, the error, "ID Osoby: n", "Kód ID Média: K";
    // two per reported card: empty, the report.
    QStringList errors;
};

// Reads the terminal's stored history through its driver (or its broker) and
// creates a person for every card the firm has never given out, numbered from
// first, on the loader's connection: a card someone holds (the history holds
// each card once per punch) is counted as known, uses up no number and is no
// error; a card given back, blocked, or of a person who left is reported once
// and makes nobody. Every punch read is stored as the history read stores it.
//
// A new person's record keeping starts on the day given; an invalid date
// starts it on the day of its card's earliest punch, so that every punch of
// the card is its person's attendance. Punches older than a start given are
// counted and kept among the unsuccessful passages.
//
// The progress shows the records and its "Storno" ends the run after the
// current record (nothing is confirmed then). The connection string reaches
// the driver without its password. The errors list the records whose person
// failed and the cards reported, then what could not be stored and the
// punches of cards that belonged to nobody at their moment.
THistoryLoadResult loadPersonsFromHistory(const TTerminalSettings &terminal, TPersonLoader &loader,
                                          TPersonNumber first, const QDate &start, TAbstractProgress &progress);

// The card-by-card way as the window's thread runs it: what to do with one
// card code that the reader handed over, given the two inputs as they stand.
class TCardByCardLoading {
public:
    explicit TCardByCardLoading(TPersonLoader &loader) : m_loader(loader) {}

    struct TOutcome {
        // Reported: the card makes nobody (held, given back, blocked, of a
        // person who left), the message says why.
        enum Kind { Skipped, Created, InputError, Reported, Failed } kind = Skipped;
        // The error label's text (empty after a person was created).
        QString message;
        // The number edit's next text; the number as it was unless created.
        QString nextNumber;
    };
    // The card read last stays the terminal's answer until another card is
    // presented: a code equal to the last one tried is skipped. A code that
    // met wrong inputs is tried again once they are right.
    TOutcome handle(const QString &code, const QString &numberText, const QDate &start);

private:
    TPersonLoader &m_loader;
    QString m_lastCode;
};
