#pragma once
// A key that puts texts in the Czech order of the program's name comparison
// (compareNames) when keys are compared character by character, for databases
// that cannot be given that comparison itself (Firebird: its only Czech
// collation comes from ICU's, which brought the 3.0 server down, and its UTF8
// columns compare by code point).
//
// The key is  primary + U+0001 + secondary, computed from the text in upper
// case by a chain of replacements:
//  - primary: each letter of the Czech alphabet becomes one character of a
//    private range in alphabet order (A < B < C < Č < D ... H < CH < I ...
//    R < Ř < S < Š ... Z < Ž); an accented letter (á, ď, ů, ä, ô, ľ ...)
//    becomes its base letter. Spaces, punctuation and digits stay as they are,
//    below every letter.
//  - secondary: the text with each accented letter replaced by a character
//    for its accent, above every other: where two keys agree in letters, the
//    accents decide, from the first one on.
// Letter case goes away in upper case: texts that differ in case alone have
// one key, as they compare equal by name.
//
// Letters the key does not know (outside the Czech, Slovak and German
// alphabets: Polish ł, French è, Cyrillic) order by code point before the
// letters it knows; punctuation among itself by code point too.
//
// czechOrderKey and czechOrderKeySQL make the same key from the same table of
// replacements: one in the program, one in a statement.

#include <QString>

QString czechOrderKey(const QString &text);

// The SQL expression of czechOrderKey over the expression given (a column
// name), for Firebird: UPPER, REPLACE, ASCII_CHAR and "||". NULL gives NULL.
QString czechOrderKeySQL(const QString &expression);
