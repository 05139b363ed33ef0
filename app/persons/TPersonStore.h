#pragma once
// A person with the employment and the card shown in the person form, read and
// saved together, and the person deleted with all its rows; no widgets.
//
// Saving runs in one transaction: the person row, the employment (personal
// number = the person's RC, kind "HPP"), and, only for a non-empty card code,
// the card (its ID the next free one, taken inside the transaction and taken
// again when another computer took it first), its assignment to the employment
// and the access at the first terminal. A changed code gives the employment the
// card of that code (a new card row when there is none) and closes the old
// card's assignment; an emptied code closes the assignment. The closing keeps
// its moment: the punches made with the card before it (read from the terminal
// later) still find the person, those after it nobody. So does a new
// assignment of a card that had a holder before: the punches between its
// return and the new assignment belong to nobody. A card nobody has held is
// the employment's from its start. A code that is a stored card's code but for
// the case of its letters is that card (CardIdentity.h), so two persons never
// hold one card under two spellings. Every value is bound. The punches of
// the card that reads stored as an unknown card's, made while the saved
// assignment holds it, are credited to the employment in the same
// transaction (UnknownCardCredit.h); creditedPassages() says how many.
//
// An existing person is saved only while everything the form read of it is
// still so: the person row, its employment (start, end of record keeping) and
// the card of the list's row (a person with two open cards is listed, and
// saved, from either); when another computer changed any of it, or deleted
// the person, meanwhile, nothing is saved and the save fails with the data
// set's "row cannot be located". Values are compared as the database holds
// them (sameStoredValue), and the employment's rows are found by its start as
// it is stored, whatever form another program wrote it in (SQLite's text
// forms and unix times, Firebird's ten-thousandths); the rows made for it take
// that start from the employment itself. A corrected RC (or employment key) is
// carried to the punches and passages that hold it; the tables with declared
// foreign keys follow it by themselves. On Firebird a change another computer
// commits while the save runs makes it run again from its start.

#include "TLoggedSQL.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

// Raised for input the save refuses (the database is left untouched).
KVORIX_EXCEPTION(EPersonError, TGException)

struct TPersonEntry {
    QString rc;
    QString jmeno;
    QString prijmeni;
    QDate datumNastupu;  // start of record keeping
    QDate datumUkonceni; // end of record keeping; invalid = none
    QString kodKarty;    // the card code; empty = no card
    // The employment the form was loaded with (empty/invalid for a new person).
    QString loadedOsobniCislo;
    QDate loadedDatumNastupu;
    QDate loadedDatumUkonceni;
    // The values the form was loaded with (an existing person).
    QString loadedJmeno;
    QString loadedPrijmeni;
    QString loadedKodKarty;
    QString loadedTitul;
};

class TPersonStore {
public:
    explicit TPersonStore(TLoggedSQL &sql) : m_sql(sql) {}

    // The person's first employment (earliest start) and the card open on it;
    // a person without one gets a start of today.
    TPersonEntry load(const QString &rc, const QDate &today) const;
    // A new person has an empty originalRC. today dates the closing of an
    // assignment (the day before it is the last valid one).
    void save(const TPersonEntry &entry, const QString &originalRC, const QDate &today);
    // The unknown card's passages the last save credited to the person.
    int creditedPassages() const { return m_credited; }
    // The person's access permissions, card assignments, employments, the
    // cards no other person holds, and the person row, in one transaction.
    void remove(const QString &rc);

    // The source of card IDs inside the save's transaction (largest + 1 by
    // default); tests replace it to stand in for another computer.
    void setCardIdSource(std::function<qint32()> source) { m_cardIdSource = std::move(source); }
    // The clock that gives a card's return, and its new assignment, their
    // moment (the computer's by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The terminal where a card's holder gets access when the card is
    // assigned (the first master terminal when none is set).
    void setAccessTerminal(const QString &code) { m_accessTerminal = code; }

    // Persons entered before the first terminal existed: once a terminal is
    // the only one, every employment with a card it holds now and no access at
    // any terminal gets the access saving the person gives. Answers how many.
    int permitAtTheOnlyTerminal();

    // The RC of the person who holds the card now (not given back); empty when nobody does.
    QString holderOf(const QString &cardCode) const;
    // The stored codes of the card a punch's key is, by the rule every
    // reader of punches keeps (CardIdentity.h); none for an unknown card.
    QStringList cardsOfPunch(const QString &key) const;

    // The code of the card assigned to the employment (its start as the
    // database holds it) and not given back; empty without one.
    QString openCardOf(const QString &rc, const QString &osobniCislo, const QVariant &storedStart) const;

private:
    struct TEmployment {
        QString rc;
        QString osobniCislo;
        QDate start;
        QVariant stored; // the start as the database holds it
    };
    // Raises rowNotLocatedMessage() unless what the form read is still so;
    // answers the employment's start as stored (null without one).
    QVariant checkAsRead(const TPersonEntry &entry, const QString &originalRC) const;
    void updatePerson(const TPersonEntry &entry, const QString &rc, const QString &originalRC);
    // Answers the employment as it is after the save.
    TEmployment saveEmployment(const TPersonEntry &entry, const QString &rc, const QVariant &storedStart);
    // The codes of the cards assigned to the employment and not given back.
    QStringList openCardsOf(const TEmployment &employment) const;
    // The condition that a row's RC, OsobniCislo and DatumNastupu are the
    // employment's, its start compared as the database holds it; the values
    // go to `values` in the order of their marks, named after `name`.
    QString employmentIs(const TEmployment &employment, QVariantList &values, const QString &name = {}) const;
    // The employment's start as the database holds it, as a sub-select for
    // the rows made for it.
    QString storedStartOf(const TEmployment &employment, QVariantList &values) const;
    // The punches and passages of the employment follow a change of its key.
    void carryEmploymentKey(const TEmployment &from, const TEmployment &to);
    void saveCard(const TPersonEntry &entry, const TEmployment &employment, const QDate &today);
    void insertCard(const QString &code, const QDate &start);
    // The stored codes of the card the code is (CardIdentity.h), the code as
    // it is typed first when it is stored so.
    QStringList sameCardCodes(const QString &code) const;
    // `oldStart`: the employment's start as the form read it (invalid for a new one).
    void assignCard(const TEmployment &employment, const QString &code, const QDate &oldStart, const QDate &today);
    void closeAssignment(const TEmployment &employment, const QString &code, const QDate &today);
    void permitAtTerminal(const TEmployment &employment, const QString &terminal);

    TLoggedSQL &m_sql;
    std::function<qint32()> m_cardIdSource;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QString m_accessTerminal;
    int m_credited = 0;
};
