#pragma once
// When two card codes are one card: the one rule for every place that stores
// a card (the persons' cards) and every place where a punch finds its card
// (the history writer, the persons loader), so that one holder's punch is
// never credited to another.
//  - Codes equal but for the case of the letters a to z are one card: a
//    hexadecimal code is typed either way, and a terminal gives it back in
//    its own case. Other letters compare as they are; blanks at the end (of
//    a fixed-width column) do not count.
//  - A punch of 10 hexadecimal characters that is no stored code whole is
//    the card of the one longer code whose first 10 characters these are: an
//    Orvel terminal knows a card by the first 10 characters of its code (an
//    upload leaves out a person whose 10 would be another's). Two or more
//    such codes: the punch is nobody's.

#include <QHash>
#include <QString>
#include <QStringList>

// The form that all codes of one card share.
QString cardIdentity(const QString &code);
bool sameCard(const QString &a, const QString &b);
// The code as it is, in upper case and in lower case (changing only the
// letters a to z): the ways a column compared as stored may hold one card.
QStringList cardSpellings(const QString &code);

// Stored codes, looked up by the key of a punch.
class TCardCodes {
public:
    void add(const QString &storedCode);
    // The stored codes that are the punch's card (by the rule above), as
    // they are stored; none when the card is unknown.
    QStringList cardsOf(const QString &punchKey) const;
    // Every stored code the punch's key may be, whoever held it when: the
    // codes of its card and, for a key of 10 hexadecimal characters, those of
    // every longer card whose first 10 characters these are. Which of them
    // was held at the punch's moment decides (cardHolderAt).
    QStringList candidatesOf(const QString &punchKey) const;
    // The stored codes of the same card as the code (the first rule alone).
    QStringList sameAs(const QString &code) const { return m_byIdentity.value(cardIdentity(code)); }

    // The characters an Orvel terminal keeps of a code.
    static constexpr int kShortenedLength = 10;

private:
    QHash<QString, QStringList> m_byIdentity;
    // The identities of the longer codes, by their first 10 characters.
    QHash<QString, QStringList> m_longerByFirstTen;
};
