/*
 * Works on text for the rest of the program: case mapping, searching, trimming, padding, splitting
 * into words, Czech number words and a reversible rotation of bytes. Positions given to and
 * answered by callers count from 1, with 0 for nothing found, while the loops inside count from 0.
 * Searches that ignore case rely on czechUpper keeping the length of a text, so that a position in
 * the mapped copy also holds in the original. The word routines build on WordPosition and
 * WordCount, which must agree on what a word is.
 */
#include "GStrUtil.h"

#include "NameCollation.h"

#include <QCryptographicHash>

#include <climits>

namespace {

// Case mapping of one code point at a time: used when the full mapping would
// change the length of the text (positions must stay valid).
QString mapCodePoints(const QString &S, bool upper)
{
    QString result;
    result.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        // A valid surrogate pair is mapped as one code point and its second half skipped; a lone
        // surrogate takes the other branch.
        if (c.isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, S[i + 1]);
            const char32_t mapped = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
            const char32_t pair[1] = {mapped};
            result += QString::fromUcs4(pair, 1);
            ++i;
        } else {
            result += upper ? c.toUpper() : c.toLower();
        }
    }
    return result;
}

// Rotation of a stored byte by the low eight bits of its position.
constexpr int kScrambleModulus = 7;

// Gives 0 to 6. The pattern starts over at every 256th byte: position 255 gives 3 and position 256
// gives 0 again.
int rotationAt(qsizetype position)
{
    return int(position & 0xFF) % kScrambleModulus;
}

// Expects an amount of 0 to 7. The unsigned byte keeps sign bits out of the right shift: 0x81 by 1
// is 0x02 | 0x01 = 0x03.
char rotateLeft(char byte, int amount)
{
    const auto b = static_cast<unsigned char>(byte);
    return static_cast<char>(amount == 0 ? b : (b << amount | b >> (8 - amount)) & 0xFF);
}

char rotateRight(char byte, int amount)
{
    // Turning right by n equals turning left by 8 - n; the remainder brings the 8 that comes from
    // n = 0 back to 0.
    return rotateLeft(byte, (8 - amount) % 8);
}

// The empty entries here and in the two tables below let a zero digit add no word, so partWords
// needs no test for it.
const char16_t *const kUnits[20] = {u"", u"jedna", u"dva", u"tři", u"čtyři", u"pět", u"šest", u"sedm", u"osm",
                                    u"devět", u"deset", u"jedenáct", u"dvanáct", u"třináct", u"čtrnáct",
                                    u"patnáct", u"šestnáct", u"sedmnáct", u"osmnáct", u"devatenáct"};
const char16_t *const kTens[10] = {u"", u"", u"dvacet", u"třicet", u"čtyřicet", u"padesát", u"šedesát",
                                   u"sedmdesát", u"osmdesát", u"devadesát"};
const char16_t *const kHundreds[10] = {u"", u"sto", u"dvěstě", u"třista", u"čtyřista", u"pětset", u"šestset",
                                       u"sedmset", u"osmset", u"devětset"};

// The words of 0 to 99999.
QString partWords(int n)
{
    // Joins the words without spaces, thousands first. Zero gives an empty text, which lets
    // NumberToText append a remainder of 0 unchanged.
    QString result;
    if (n >= 20000) {
        // Tens and units of the thousands are looked up apart: 45000 takes entry 4 of the tens and
        // entry 5 of the units.
        result += QString::fromUtf16(kTens[n / 10000]);
        result += QString::fromUtf16(kUnits[n / 1000 % 10]);
        result += u"tisíc";
    } else if (n >= 2000) {
        result += QString::fromUtf16(kUnits[n / 1000]);
        result += u"tisíc";
        // Two to four thousand take the ending "tisíce", five and more "tisíc".
        if (n / 1000 <= 4)
            result += u'e';
    } else if (n >= 1000) {
        result += u"jedentisíc";
    }
    if (n >= 100) {
        result += QString::fromUtf16(kHundreds[n % 1000 / 100]);
        // Only a number from 100 to 199 as a whole gets "jedno" in front: 150 is
        // "jednostopadesát", but 1150 ends in "stopadesát". The result holds just "sto" here.
        if (n < 200)
            result.prepend(u"jedno");
    }
    const int r = n % 100;
    result += QString::fromUtf16(kTens[r / 10]);
    // Numbers up to 19 have a word of their own, and their entry among the tens is empty: 15 adds
    // nothing, then "patnáct".
    result += QString::fromUtf16(kUnits[r <= 19 ? r : r % 10]);
    return result;
}

} // namespace

// Czech has no casing rules of its own, so Unicode's default mapping is the
// Czech one: Qt's own tables give it without the locale library, whose code
// and tables a start would otherwise keep in memory for a user's name.
QString czechUpper(const QString &S)
{
    QString result = S.toUpper();
    // The full mapping turns "ß" into "SS"; in that case the text is mapped again by code points
    // and "ß" stays as it is.
    return result.size() == S.size() ? result : mapCodePoints(S, true);
}

QString czechLower(const QString &S)
{
    QString result = S.toLower();
    return result.size() == S.size() ? result : mapCodePoints(S, false);
}

bool czechEqualIgnoringCase(const QString &S1, const QString &S2)
{
    // The comparison of setting names is this very one (Czech, case ignored).
    return sameNames(S1, S2);
}

QString ReplaceStr(const QString &S, const QString &srch, const QString &replace)
{
    // An empty search text would be found at the same place for ever, and the loop below would not
    // end.
    if (srch.isEmpty())
        return S;
    // Case-folding keeps lengths, so positions in the folded text hold in S.
    const QString upperS = czechUpper(S);
    const QString upperSrch = czechUpper(srch);
    QString result;
    qsizetype rest = 0;
    for (;;) {
        const qsizetype p = upperS.indexOf(upperSrch, rest);
        if (p < 0)
            break;
        result += QStringView(S).mid(rest, p - rest);
        result += replace;
        // The search goes on behind the match in S, so matches do not overlap and the inserted
        // text is not searched.
        rest = p + srch.size();
    }
    result += QStringView(S).mid(rest);
    return result;
}

// Replaces each character found in fromStr by the one at the same index in toStr; for a repeated
// character the first index counts. Every character is changed at most once, so "ab" to "ba" swaps
// the two letters. Lists of unequal length leave S as it is.
QString TranslateStr(const QString &S, const QString &fromStr, const QString &toStr)
{
    if (fromStr.size() != toStr.size())
        return S;
    QString result = S;
    for (QChar &c : result) {
        const qsizetype i = fromStr.indexOf(c);
        if (i >= 0)
            c = toStr[i];
    }
    return result;
}

QString FilterStr(const QString &S, const QStringList &list)
{
    QString result = S;
    for (const QString &text : list) {
        // An empty text is contained in every text, so the loop below would never finish.
        if (text.isEmpty())
            continue;
        // Removing one occurrence can join a new one: repeat until none is left.
        while (result.contains(text))
            result.remove(text);
    }
    return result;
}

QString DelAllSpaces(const QString &S)
{
    return DelChars(S, u' ');
}

QString DelChars(const QString &S, QChar Chr)
{
    QString result = S;
    result.remove(Chr);
    return result;
}

QString DelStartSpaces(const QString &S)
{
    // The limit is an int, so a longer text passes INT_MAX.
    return DelStartCountOfChars(int(qMin<qsizetype>(S.size(), INT_MAX)), u' ', S);
}

// Removes at most CountOfChars leading characters equal to Chr and stops at the first other one; a
// count of 0 or less removes nothing.
QString DelStartCountOfChars(int CountOfChars, QChar Chr, const QString &S)
{
    qsizetype i = 0;
    while (i < S.size() && i < CountOfChars && S[i] == Chr)
        ++i;
    return S.mid(i);
}

QString DelEndSpaces(const QString &S)
{
    qsizetype end = S.size();
    while (end > 0 && S[end - 1] == u' ')
        --end;
    return S.left(end);
}

QString DelStartEndSpaces(const QString &S)
{
    return DelEndSpaces(DelStartSpaces(S));
}

QString DelDoubleSpaces(const QString &S)
{
    QString result;
    result.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i)
        if (S[i] != u' ' || i == 0 || S[i - 1] != u' ')
            result += S[i];
    return result;
}

QString TabToSpace(const QString &S, quint8 Numb)
{
    QString result = S;
    result.replace(u'\t', QString(Numb, u' '));
    return result;
}

QString BuildStr(QChar C, int N)
{
    return N <= 0 ? QString() : QString(N, C);
}

// Finds the Nth occurrence of C, counted from 1. The position is answered in eight bits, so
// position 257 comes back as 1.
quint8 NPos(QChar C, const QString &S, quint8 N)
{
    if (N == 0)
        return 0;
    int found = 0;
    for (qsizetype i = 0; i < S.size(); ++i)
        if (S[i] == C && ++found == N)
            return quint8((i + 1) & 0xFF);
    return 0;
}

// Pads only: a text that already has N characters or more is returned whole, never cut.
QString AddCharsLeft(QChar C, const QString &S, int N)
{
    return S.size() >= N ? S : QString(N - S.size(), C) + S;
}

QString AddCharsRight(QChar C, const QString &S, int N)
{
    return S.size() >= N ? S : S + QString(N - S.size(), C);
}

QString LeftStrRightSpaces(const QString &S, int N)
{
    return AddCharsRight(u' ', S, N);
}

QString RightStrLeftSpaces(const QString &S, int N)
{
    return AddCharsLeft(u' ', S, N);
}

QString CenterStr(const QString &S, int Len)
{
    if (S.size() >= Len)
        return S;
    // Both halves are cut separately, so an odd rest can fall on either side: 4 characters in 7
    // get 1 space before and 2 after, 3 characters in 8 get 3 before and 2 after.
    const qsizetype before = Len / 2 - S.size() / 2;
    return AddCharsRight(u' ', BuildStr(u' ', int(before)) + S, Len);
}

int CompStr(const QString &S1, const QString &S2)
{
    const int c = QString::compare(S1, S2, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString CopyToMyChar(const QString &S, QChar MyChar)
{
    const qsizetype i = S.indexOf(MyChar);
    return i < 0 ? S : S.left(i);
}

QString CopyToSpace(const QString &S)
{
    return CopyToMyChar(S, u' ');
}

QString FirstCharsUpper(const QString &S, const TCharSet &WordDelims)
{
    QString result = czechLower(S);
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Passes over delimiters and over characters inside a word; what remains is the first
        // character of a word, the start of the text included.
        if (inCharSet(result[i], WordDelims) || (i > 0 && !inCharSet(result[i - 1], WordDelims)))
            continue;
        const qsizetype len =
            result[i].isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate() ? 2 : 1;
        // The upper case has the same length, so the loop's index stays valid after the
        // replacement.
        result.replace(i, len, czechUpper(result.mid(i, len)));
    }
    return result;
}

int StringPos(const QString &SubStr, const QString &S, bool CaseSensitive)
{
    if (SubStr.isEmpty())
        return 0;
    const qsizetype i = CaseSensitive ? S.indexOf(SubStr) : czechUpper(S).indexOf(czechUpper(SubStr));
    // A failed search is -1 and so becomes 0.
    return int(i + 1);
}

// The text must not be empty, as back() requires a last character.
QChar LastChar(const QString &S)
{
    return S.back();
}

int IndexOfStr(const QStringList &list, const QString &S)
{
    return int(list.indexOf(S));
}

QString GetMD5Hash(const QString &S)
{
    QByteArray ascii;
    ascii.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        // A surrogate pair counts as one character and gives one "?" in the hashed bytes, not two.
        if (QChar::isHighSurrogate(c) && i + 1 < S.size() && S[i + 1].isLowSurrogate())
            ++i;
        ascii.append(c < 0x80 ? char(c) : '?');
    }
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

// Numbers the bits from 1: a mask of 5 has bits 0 and 2 set and gives 1 and 3.
QString BitsToNumberList(quint32 Mask, const QString &Separator)
{
    QStringList numbers;
    for (int bit = 0; bit < 32; ++bit)
        if (Mask & (quint32(1) << bit))
            numbers << QString::number(bit + 1);
    return numbers.join(Separator);
}

// Zero, negative counts and those from 5 on take the form many.
const char *czechCountForm(long long count, const char *one, const char *few, const char *many)
{
    if (count == 1)
        return one;
    return count >= 2 && count <= 4 ? few : many;
}

// Covers 0 to 2999999. The millions are taken off first and the rest goes to partWords; 0 gives an
// empty text, as a value out of range does.
QString NumberToText(int value)
{
    if (value < 0 || value >= 3000000)
        return {};
    QString result;
    if (value >= 2000000) {
        result = QStringLiteral(u"dvamiliony");
        value -= 2000000;
    } else if (value >= 1000000) {
        result = QStringLiteral(u"jedenmilion");
        value -= 1000000;
    }
    // partWords reaches only 99999, so a larger value is split: 345012 becomes the words of 345,
    // "tisíc" and the words of 12.
    if (value >= 100000)
        return result + partWords(value / 1000) + QStringLiteral(u"tisíc") + partWords(value % 1000);
    return result + partWords(value);
}

// Characters from 256 on are left out of the set.
TCharSet charSet(QStringView chars)
{
    TCharSet set;
    for (QChar c : chars)
        if (c.unicode() < 256)
            set.set(c.unicode());
    return set;
}

// Skips any run of delimiters before a word, so there are no empty words. In "a, bc" with comma
// and space as delimiters, word 2 starts at position 4. N of 0 or beyond the last word gives 0.
int WordPosition(int N, const QString &S, const TCharSet &WordDelims)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype len = S.size();
    while (i < len && count != N) {
        while (i < len && inCharSet(S[i], WordDelims))
            ++i;
        if (i < len) {
            ++count;
            if (count != N) {
                while (i < len && !inCharSet(S[i], WordDelims))
                    ++i;
            } else {
                return int(i + 1);
            }
        }
    }
    return 0;
}

// Must skip delimiters as WordPosition does, since callers use the count as the highest valid N.
int WordCount(const QString &S, const TCharSet &WordDelims)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype len = S.size();
    while (i < len) {
        while (i < len && inCharSet(S[i], WordDelims))
            ++i;
        if (i < len)
            ++count;
        while (i < len && !inCharSet(S[i], WordDelims))
            ++i;
    }
    return count;
}

QString ExtractWord(int N, const QString &S, const TCharSet &WordDelims)
{
    const int p = WordPosition(N, S, WordDelims);
    if (p == 0)
        return {};
    // p counts from 1, so the word's first index is p - 1.
    qsizetype end = p - 1;
    while (end < S.size() && !inCharSet(S[end], WordDelims))
        ++end;
    return S.mid(p - 1, end - (p - 1));
}

QString DeleteNthWord(int N, const QString &S, const TCharSet &WordDelims)
{
    const int count = WordCount(S, WordDelims);
    if (N <= 0 || N > count)
        return S;
    // For the first word the cut starts at the beginning of the text, so leading delimiters go
    // with it.
    qsizetype p = N == 1 ? 1 : WordPosition(N, S, WordDelims);
    QString result = S;
    if (N < count) {
        const int next = WordPosition(N + 1, S, WordDelims);
        // Removes the word with the delimiters behind it: "a, b, c" without word 2 is "a, c".
        result.remove(p - 1, next - p);
    } else {
        p = WordPosition(N, S, WordDelims);
        // The last word has no successor, so the delimiters before it go instead, with all that
        // follows it: "a, b, c" without word 3 is "a, b".
        while (p > 1 && inCharSet(S[p - 2], WordDelims))
            --p;
        result.truncate(p - 1);
    }
    return result;
}

int WordIndex(const QString &S, const QString &_word, const TCharSet &WordDelims)
{
    const int count = WordCount(S, WordDelims);
    for (int n = 1; n <= count; ++n)
        if (ExtractWord(n, S, WordDelims) == _word)
            return n;
    return -1;
}

bool IsWordPresent(const QString &W, const QString &S, const TCharSet &WordDelims, bool CaseSensitive)
{
    const int count = WordCount(S, WordDelims);
    for (int n = 1; n <= count; ++n) {
        const QString word = ExtractWord(n, S, WordDelims);
        if (word == W || (!CaseSensitive && czechEqualIgnoringCase(word, W)))
            return true;
    }
    return false;
}

// Unlike the word routines, each delimiter ends a token, so "a,,b" gives "a", an empty token and
// "b", with Pos going 1, 3, 4, 5. Pos beyond the length means the text is used up; a Pos below 1
// is read as 1.
QString ExtractNextToken(const QString &S, int &Pos, const TCharSet &Delims)
{
    qsizetype start = qMax(Pos, 1);
    qsizetype i = start;
    while (i <= S.size() && !inCharSet(S[i - 1], Delims))
        ++i;
    const QString token = start <= S.size() ? S.mid(start - 1, i - start) : QString();
    if (i <= S.size())
        ++i;
    Pos = int(i);
    return token;
}

// The rotation follows the index of the UTF-8 byte, not of the character, and UnscrambleStr must
// undo it before decoding.
QByteArray ScrambleStr(const QString &S)
{
    QByteArray bytes = S.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = rotateLeft(bytes[i], rotationAt(i));
    return bytes;
}

QString UnscrambleStr(QByteArrayView bytes)
{
    QByteArray plain(bytes.data(), bytes.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = rotateRight(plain[i], rotationAt(i));
    return QString::fromUtf8(plain);
}

// Counts positions from 1, so the first byte is turned by 1 where UnscrambleStr leaves it alone;
// the two cannot stand in for each other. The bytes are returned undecoded.
QByteArray UnscrambleAnsiStr(QByteArrayView bytes)
{
    QByteArray plain(bytes.data(), bytes.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = rotateRight(plain[i], rotationAt(i + 1));
    return plain;
}
