#include "CzechOrderKey.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The letters of the Czech alphabet in order, "CH" one letter after "H".
const char16_t *const kAlphabet[] = {u"A", u"B", u"C", u"Č", u"D", u"E", u"F", u"G", u"H", u"CH", u"I",
                                     u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"Ř", u"S",
                                     u"Š", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"Ž"};

// Letters with a caron that are letters of their own.
constexpr char16_t kOwnLetters[] = u"ČŘŠŽ";

// Upper-case letters that are a base letter with one accent, which the order
// weighs after the letters: Czech and Slovak, German, Polish, Hungarian and
// the common western ones.
constexpr char16_t kAccented[] = u"ÁČĎÉĚÍĹĽŇÓÔŔŘŠŤÚŮÝŽ"
                                 u"ÄÖÜ"
                                 u"ĄĆĘŃŚŹŻ"
                                 u"ŐŰ"
                                 u"ÀÂÃÅÇÈÊËÌÎÏÑÒÕÙÛ";

// The accents in the order the comparison weighs them: the combining marks
// (a letter stored decomposed carries one), then the strokes, ligatures and
// the sharp s, which no mark composes.
constexpr char16_t kMarks[] = {0x0301 /* acute */,        0x0302 /* circumflex */, 0x030C /* caron */,
                               0x030A /* ring */,         0x0308 /* diaeresis */,  0x0300 /* grave */,
                               0x0303 /* tilde */,        0x030B /* double acute */, 0x0327 /* cedilla */,
                               0x0328 /* ogonek */,       0x0307 /* dot above */};
constexpr int kStroke = int(std::size(kMarks)), kLigature = kStroke + 1, kSharpS = kStroke + 2;

// Letters without a decomposition: their letters in the primary part, and
// the accent that sets them apart.
struct Special {
    char16_t letter;
    const char16_t *letters;
    int accent;
};
constexpr Special kSpecials[] = {{u'ß', u"SS", kSharpS},   {0x1E9E, u"SS", kSharpS}, {u'Æ', u"AE", kLigature},
                                 {u'Œ', u"OE", kLigature}, {u'Ø', u"O", kStroke},    {u'Ł', u"L", kStroke},
                                 {u'Đ', u"D", kStroke}};

constexpr char16_t kPrimaryBase = 0xE000;   // private use: above every letter of a real script nearby
constexpr char16_t kSecondaryBase = 0xE100; // the accents, above the letters
constexpr char16_t kSeparator = 0x0001;
constexpr char32_t kLastCodePoint = 0x10FFFF;

QChar alphabetChar(const QString &letter)
{
    for (size_t i = 0; i < std::size(kAlphabet); ++i)
        if (letter == QString::fromUtf16(kAlphabet[i]))
            return QChar(char16_t(kPrimaryBase + i));
    std::abort();
}

QChar accentChar(int accent)
{
    return QChar(char16_t(kSecondaryBase + accent));
}

int markAccent(QChar mark)
{
    for (size_t k = 0; k < std::size(kMarks); ++k)
        if (mark == QChar(kMarks[k]))
            return int(k);
    std::abort();
}

bool isOwnLetter(QChar c)
{
    for (const char16_t *l = kOwnLetters; *l; ++l)
        if (c == QChar(*l))
            return true;
    return false;
}

TCzechOrderRules makeRules()
{
    TCzechOrderRules r;
    // Primary. Letters of their own first, decomposed and composed; then "CH"
    // before its C and H are replaced one by one; the other accented letters
    // and the special ones become their base letters, stray accents go, and
    // last the base letters become their places in the alphabet.
    for (const char16_t *l = kOwnLetters; *l; ++l)
        r.primary.emplace_back(QChar(*l).decomposition(), alphabetChar(QString(QChar(*l))));
    for (const char16_t *l = kOwnLetters; *l; ++l)
        r.primary.emplace_back(QString(QChar(*l)), alphabetChar(QString(QChar(*l))));
    r.primary.emplace_back(QStringLiteral("CH"), alphabetChar(QStringLiteral("CH")));
    for (const char16_t *a = kAccented; *a; ++a)
        if (!isOwnLetter(QChar(*a)))
            r.primary.emplace_back(QString(QChar(*a)), QChar(*a).decomposition().left(1));
    for (const Special &s : kSpecials)
        r.primary.emplace_back(QString(QChar(s.letter)), QString::fromUtf16(s.letters));
    for (char16_t mark : kMarks)
        r.primary.emplace_back(QString(QChar(mark)), QString());
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        r.primary.emplace_back(QString(QChar(c)), alphabetChar(QString(QChar(c))));
    // Secondary: each accented letter as its base letter and its accent, and
    // the accent of a letter stored decomposed likewise.
    for (const char16_t *a = kAccented; *a; ++a) {
        const QString decomposed = QChar(*a).decomposition();
        if (decomposed.size() != 2)
            std::abort();
        r.secondary.emplace_back(QString(QChar(*a)), decomposed.left(1) + accentChar(markAccent(decomposed.at(1))));
    }
    for (const Special &s : kSpecials)
        r.secondary.emplace_back(QString(QChar(s.letter)), QString::fromUtf16(s.letters).left(1) + accentChar(s.accent));
    for (char16_t mark : kMarks)
        r.secondary.emplace_back(QString(QChar(mark)), accentChar(markAccent(QChar(mark))));
    return r;
}

// What the rules of one character make of it alone, for every character
// that any rule replaces (the others stay as they are): the pairs ("CH", a
// letter of its own decomposed) are looked for before.
struct CharMaps {
    static constexpr char16_t kSize = 0x0330; // Latin letters and the combining marks
    struct Entry {
        std::array<char16_t, 2> primary{}, secondary{};
        quint8 primaryLength = 1, secondaryLength = 1;
    };
    std::array<Entry, kSize> entries;
    Entry sharpS; // U+1E9E

    static QString alone(QString text, const std::vector<std::pair<QString, QString>> &rules)
    {
        for (const auto &[from, to] : rules)
            if (from.size() == 1)
                text.replace(from, to);
        return text;
    }
    static Entry entryOf(char16_t c, const TCzechOrderRules &rules)
    {
        Entry e;
        const QString p = alone(QString(QChar(c)), rules.primary), s = alone(QString(QChar(c)), rules.secondary);
        if (p.size() > 2 || s.size() > 2)
            std::abort();
        e.primaryLength = quint8(p.size());
        e.secondaryLength = quint8(s.size());
        for (qsizetype i = 0; i < p.size(); ++i)
            e.primary[size_t(i)] = p.at(i).unicode();
        for (qsizetype i = 0; i < s.size(); ++i)
            e.secondary[size_t(i)] = s.at(i).unicode();
        return e;
    }
    explicit CharMaps(const TCzechOrderRules &rules)
    {
        for (char16_t c = 0; c < kSize; ++c)
            entries[c] = entryOf(c, rules);
        sharpS = entryOf(0x1E9E, rules);
        // Every character a rule replaces has its entry.
        for (const auto *chain : {&rules.primary, &rules.secondary})
            for (const auto &rule : *chain)
                if (rule.first.size() == 1 && !find(rule.first.at(0).unicode()))
                    std::abort();
    }
    const Entry *find(char16_t c) const
    {
        if (c < kSize)
            return &entries[c];
        return c == 0x1E9E ? &sharpS : nullptr;
    }
};

const CharMaps &charMaps()
{
    static const CharMaps maps(czechOrderRules());
    return maps;
}

using Units = QVarLengthArray<char16_t, 128>;

// The text in upper case, character by character (no "ß" to "SS"), as the
// database's UPPER makes it.
void upperCase(QStringView text, Units &out)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out.append(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            out.append(QChar::highSurrogate(upper));
            out.append(QChar::lowSurrogate(upper));
            ++i;
        } else {
            const char32_t upper = QChar::toUpper(char32_t(c));
            if (QChar::requiresSurrogates(upper)) {
                out.append(QChar::highSurrogate(upper));
                out.append(QChar::lowSurrogate(upper));
            } else {
                out.append(char16_t(upper));
            }
        }
    }
}

char16_t ownLetterPrimary(char16_t base)
{
    switch (base) {
    case u'C': return kPrimaryBase + 3;
    case u'R': return kPrimaryBase + 20;
    case u'S': return kPrimaryBase + 22;
    case u'Z': return kPrimaryBase + 30;
    default: return 0;
    }
}

void primaryOf(const Units &upper, Units &out)
{
    const CharMaps &maps = charMaps();
    const qsizetype n = upper.size();
    out.clear();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = upper[i];
        if (i + 1 < n) {
            if (upper[i + 1] == 0x030C) {
                if (const char16_t own = ownLetterPrimary(c)) {
                    out.append(own);
                    ++i;
                    continue;
                }
            } else if (c == u'C' && upper[i + 1] == u'H') {
                out.append(char16_t(kPrimaryBase + 9));
                ++i;
                continue;
            }
        }
        if (const CharMaps::Entry *e = maps.find(c))
            out.append(e->primary.data(), e->primaryLength);
        else
            out.append(c);
    }
}

void secondaryOf(const Units &upper, Units &out)
{
    const CharMaps &maps = charMaps();
    out.clear();
    for (char16_t c : upper) {
        if (const CharMaps::Entry *e = maps.find(c))
            out.append(e->secondary.data(), e->secondaryLength);
        else
            out.append(c);
    }
}

// UTF-16 units in the order of their code points: a surrogate (a character
// beyond U+FFFF) goes after U+E000..U+FFFF, where UTF-16 puts it before.
inline int codePointRank(char16_t u)
{
    return u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : u;
}

template <typename A, typename B>
int compareCodePoints(const A &a, qsizetype na, const B &b, qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i], y = b[i];
        if (x != y)
            return codePointRank(x) < codePointRank(y) ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

int compareUnits(const Units &a, const Units &b)
{
    return compareCodePoints(a.constData(), a.size(), b.constData(), b.size());
}

int compareIgnoringCase(QStringView a, QStringView b)
{
    Units ua, ub, ka, kb;
    upperCase(a, ua);
    upperCase(b, ub);
    primaryOf(ua, ka);
    primaryOf(ub, kb);
    if (const int c = compareUnits(ka, kb))
        return c;
    secondaryOf(ua, ka);
    secondaryOf(ub, kb);
    return compareUnits(ka, kb);
}

// The primary and secondary part with the separator after each.
QString ignoringCasePart(QStringView text)
{
    Units upper, part;
    upperCase(text, upper);
    QString key;
    key.reserve(2 * upper.size() + 2);
    primaryOf(upper, part);
    key.append(reinterpret_cast<const QChar *>(part.constData()), part.size());
    key.append(QChar(kSeparator));
    secondaryOf(upper, part);
    key.append(reinterpret_cast<const QChar *>(part.constData()), part.size());
    key.append(QChar(kSeparator));
    return key;
}

QString sqlLiteral(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString replacedSQL(QString expression, const std::vector<std::pair<QString, QString>> &rules)
{
    for (const auto &[from, to] : rules)
        expression = QStringLiteral("REPLACE(%1,%2,%3)").arg(expression, sqlLiteral(from), sqlLiteral(to));
    return expression;
}

// Firebird's longest VARCHAR of UTF-8 characters, and the length of texts
// taken where it is not known.
constexpr int kLongestFirebirdText = 8191;
constexpr int kTextLengthUnknown = 1000;

} // namespace

const TCzechOrderRules &czechOrderRules()
{
    static const TCzechOrderRules rules = makeRules();
    return rules;
}

QString czechOrderKey(QStringView text)
{
    QString key = ignoringCasePart(text);
    key.append(text);
    return key;
}

int compareCzech(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    if (const int c = compareIgnoringCase(a, b))
        return c;
    return compareCodePoints(a.utf16(), a.size(), b.utf16(), b.size());
}

int compareCzechIgnoringCase(QStringView a, QStringView b)
{
    return a == b ? 0 : compareIgnoringCase(a, b);
}

QString czechOrderLowerBound(QStringView text)
{
    return ignoringCasePart(text);
}

QString czechOrderUpperBound(QStringView text)
{
    const char32_t last[] = {kLastCodePoint};
    return ignoringCasePart(text) + QString::fromUcs4(last, 1);
}

int czechOrderKeyLength(int textLength)
{
    // Each character makes at most two of the primary and two of the
    // secondary part ("ß" SS, "Á" A and its accent).
    return 5 * textLength + 2;
}

QString czechOrderKeySQL(const QString &expression, int textLength)
{
    const QString upper = QStringLiteral("UPPER(%1)").arg(expression);
    const QString key = replacedSQL(upper, czechOrderRules().primary) + QStringLiteral("||ASCII_CHAR(1)||")
                        + replacedSQL(upper, czechOrderRules().secondary) + QStringLiteral("||ASCII_CHAR(1)||")
                        + expression;
    // Without a cast Firebird declares the replacements' text ever longer,
    // past what its sort keeps of a row.
    const int length = std::min(czechOrderKeyLength(textLength > 0 ? textLength : kTextLengthUnknown), kLongestFirebirdText);
    return QStringLiteral("CAST(%1 AS VARCHAR(%2) CHARACTER SET UTF8)").arg(key).arg(length);
}
