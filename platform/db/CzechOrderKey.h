#pragma once
// The Czech order of texts: one definition for both databases. SQLite orders
// by a collation that compares as the keys below do (DatabaseCollation.h);
// Firebird by the key itself, made in a statement (czechOrderKeySQL) or kept
// in a column beside the text.
//
// A text's key is  primary U+0001 secondary U+0001 text , and texts are in the
// Czech order when their keys are in the order of their code points:
//  - primary: the text in upper case; each letter of the Czech alphabet one
//    character of a private range in alphabet order (A < B < C < Č < D ... H <
//    CH < I ... R < Ř < S < Š ... Z < Ž); a letter with another accent counts
//    as its base letter (á, ď, ě, ů, ä, ô, ľ, ŕ, and the Polish, Hungarian and
//    western ones: ą, ł, ő, è, ñ, å, ø ...), ß as SS, æ as AE, œ as OE.
//    Spaces, digits and punctuation stay as they are, below every letter, in
//    the order of their code points, and so do the letters of other alphabets
//    (Cyrillic, Greek).
//  - secondary: the text in upper case with each accented letter written as
//    its base letter and a character for its accent, above every other: where
//    two texts agree in letters, the accents decide from the first one on
//    (none, then acute, circumflex, caron, ring, diaeresis, grave, tilde ...).
//  - last the text itself in its compared form (below): texts that differ
//    only in letter case keep one order, "SKLAD" < "Sklad" < "sklad", so that
//    rows grouped by such a text come as one run of each spelling.
// The key is made of the text's compared form: a letter stored decomposed
// (followed by a combining accent, as files from a Mac carry it) is the
// composed letter, and blanks at the end are no part of it, as Firebird
// compares texts. Groups compare texts in the same form.
//
// The key is a chain of replacements (czechOrderRules) over the text in upper
// case: czechOrderKeySQL writes the chain as plain SQL (UPPER, REPLACE, "||",
// no collation of the server's), czechOrderKey runs the same chain in one
// pass, and compareCzech answers as the keys compare without making them.

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The replacements that make the primary and the secondary part of a key, in
// the order they run over the text in upper case.
struct TCzechOrderRules {
    std::vector<std::pair<QString, QString>> primary, secondary;
    // The letters the order knows, decomposed to composed, in both cases.
    std::vector<std::pair<QString, QString>> composed;
};
const TCzechOrderRules &czechOrderRules();

// The form in which texts are ordered and grouped: the letters the order
// knows composed, without the blanks at the end.
QString czechComparedForm(QStringView text);

QString czechOrderKey(QStringView text);

// < 0, 0 or > 0 as the key of a is before, equal to or after the key of b.
int compareCzech(QStringView a, QStringView b);
// The same without the last part: texts that differ only in letter case or in
// how their accents are stored are equal. The bounds of ranges compare so.
int compareCzechIgnoringCase(QStringView a, QStringView b);

// Keys between which lie the keys of the texts equal to the text ignoring
// case (compareCzechIgnoringCase): a text compares below, equal to or above
// the text ignoring case as its key is below the lower, between the two, or
// above the upper bound.
QString czechOrderLowerBound(QStringView text);
QString czechOrderUpperBound(QStringView text);

// The longest key of a text of so many characters.
int czechOrderKeyLength(int textLength);

// The SQL expression of czechOrderKey over the expression given (a column
// name), for Firebird: UPPER, REPLACE, ASCII_CHAR and "||". NULL gives NULL.
// The key is cast to the text of the longest key of the expression's texts
// (of the length given, else of 1000 characters), which keeps what a sort
// holds of a row short and whole.
QString czechOrderKeySQL(const QString &expression, int textLength = 0);
