#pragma once
// Plain text routines of the system: padding, searching, the word functions over
// a delimiter set, Czech numbers in words, MD5 and the stored-value scrambling.
// Texts are UTF-16, positions count from 1.

#include <QString>
#include <QStringView>
#include <bitset>

// A set of delimiter characters with codes 0 to 255; a character of code 256 or
// more is never a delimiter.
using TCharSet = std::bitset<256>;

// The set of the given characters (those with codes above 255 are ignored).
TCharSet charSet(QStringView chars);

inline bool inCharSet(QChar c, const TCharSet &set)
{
    return c.unicode() < 256 && set.test(c.unicode());
}

int WordCount(const QString &S, const TCharSet &WordDelims);
int WordPosition(int N, const QString &S, const TCharSet &WordDelims);
QString ExtractWord(int N, const QString &S, const TCharSet &WordDelims);
QString DeleteNthWord(int N, const QString &S, const TCharSet &WordDelims);
