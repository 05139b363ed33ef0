#pragma once
// Persons registered from the cards presented at a terminal: each card code
// gives a new person numbered on from a start number (the number serves as
// the person's RC, first name and surname) with an employment from the start
// date, the card, its assignment and the access at the first terminal, all in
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

class TPersonLoader {
public:
    explicit TPersonLoader(TLoggedSQL &sql) : m_sql(sql), m_store(sql) {}
    TLoggedSQL &sql() const { return m_sql; }
    // One person with everything, or nothing; a failure raises
    // "Chyba při vkládání osoby do databáze" with the reason.
    void createPerson(const QString &number, const QString &cardCode, const QDate &start);
    // Whether a person holds the card now.
    bool cardHeld(const QString &cardCode) const { return !m_store.holderOf(cardCode.trimmed()).isEmpty(); }

private:
    TLoggedSQL &m_sql;
    TPersonStore m_store;
};

struct THistoryLoadResult {
    int created = 0;
    // Cards a person held already (before the run or from an earlier record of it).
    int known = 0;
    bool cancelled = false;
    // Four lines per failed record: empty, the error, "ID Osoby: n", "Kód ID Média: K".
    QStringList errors;
};

// Reads the terminal's stored history through its driver (or its broker) and
// creates a person for every card no one holds, numbered from first, on the
// loader's connection: a card someone holds (the history holds each card once
// per punch) is counted as known, uses up no number and is no error. Every
// punch read is stored as the history read stores it. The progress shows the
// records and its "Storno" ends the run after the current record (nothing is
// confirmed then). The connection string reaches the driver without its
// password. The errors list the records whose person failed, then what could
// not be stored and the punches of cards that belonged to nobody at their
// moment.
THistoryLoadResult loadPersonsFromHistory(const TTerminalSettings &terminal, TPersonLoader &loader,
                                          TPersonNumber first, const QDate &start, TAbstractProgress &progress);

// The card-by-card way as the window's thread runs it: what to do with one
// card code that the reader handed over, given the two inputs as they stand.
class TCardByCardLoading {
public:
    explicit TCardByCardLoading(TPersonLoader &loader) : m_loader(loader) {}

    struct TOutcome {
        enum Kind { Skipped, Created, InputError, Failed } kind = Skipped;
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
