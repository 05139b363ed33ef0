#pragma once
// Plain text routines of the system: padding, searching, the word functions over
// a delimiter set, Czech numbers in words, MD5 and the stored-value scrambling.
// Texts are UTF-16, positions count from 1. Where case is ignored, the Czech
// locale's case folding and comparison are used, whatever the machine's locale.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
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

// Upper- and lower-casing of the Czech locale, keeping the length of the text.
QString czechUpper(const QString &S);
QString czechLower(const QString &S);
// The Czech locale's comparison with case ignored: true when equal.
bool czechEqualIgnoringCase(const QString &S1, const QString &S2);

// --- plain text routines ---
QString ReplaceStr(const QString &S, const QString &srch, const QString &replace);
QString TranslateStr(const QString &S, const QString &fromStr, const QString &toStr);
QString FilterStr(const QString &S, const QStringList &list);
QString DelAllSpaces(const QString &S);
QString DelChars(const QString &S, QChar Chr);
QString DelStartSpaces(const QString &S);
QString DelStartCountOfChars(int CountOfChars, QChar Chr, const QString &S);
QString DelEndSpaces(const QString &S);
QString DelStartEndSpaces(const QString &S);
QString DelDoubleSpaces(const QString &S);
QString TabToSpace(const QString &S, quint8 Numb);
QString BuildStr(QChar C, int N);
// Position of the N-th C, 0 when none; one byte, so a position above 255 wraps.
quint8 NPos(QChar C, const QString &S, quint8 N);
QString AddCharsLeft(QChar C, const QString &S, int N);
QString AddCharsRight(QChar C, const QString &S, int N);
QString LeftStrRightSpaces(const QString &S, int N);
QString RightStrLeftSpaces(const QString &S, int N);
QString CenterStr(const QString &S, int Len);
int CompStr(const QString &S1, const QString &S2);
QString CopyToMyChar(const QString &S, QChar MyChar);
QString CopyToSpace(const QString &S);
QString FirstCharsUpper(const QString &S, const TCharSet &WordDelims);
int StringPos(const QString &SubStr, const QString &S, bool CaseSensitive);
// S must not be empty.
QChar LastChar(const QString &S);
int IndexOfStr(const QStringList &list, const QString &S);
// MD5 of the text as 7-bit ASCII ('?' for each other character), 32 upper-case hex digits.
QString GetMD5Hash(const QString &S);
QString BitsToNumberList(quint32 Mask, const QString &Separator);
// The number in Czech words for 0 to 2999999; the empty text outside that range.
QString NumberToText(int value);
// The Czech form that goes with a count: one for 1, few for 2 to 4, many for
// every other count ("1 záznam", "3 záznamy", "0 záznamů", "22 záznamů").
const char *czechCountForm(long long count, const char *one, const char *few, const char *many);

// --- word functions ---
int WordCount(const QString &S, const TCharSet &WordDelims);
int WordPosition(int N, const QString &S, const TCharSet &WordDelims);
QString ExtractWord(int N, const QString &S, const TCharSet &WordDelims);
// Number (from 1) of the first word equal to _word, -1 when none.
int WordIndex(const QString &S, const QString &_word, const TCharSet &WordDelims);
bool IsWordPresent(const QString &W, const QString &S, const TCharSet &WordDelims, bool CaseSensitive);
QString DeleteNthWord(int N, const QString &S, const TCharSet &WordDelims);
// The text from Pos up to the next delimiter; Pos moves past that one delimiter.
QString ExtractNextToken(const QString &S, int &Pos, const TCharSet &Delims);

// --- scrambling of stored values (no key) ---
QByteArray ScrambleStr(const QString &S);
QString UnscrambleStr(QByteArrayView bytes);
// The older single-byte stored form.
QByteArray UnscrambleAnsiStr(QByteArrayView bytes);
