#include "CzechOrderKey.h"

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
    for (const char16_t *a = kAccented; *a; ++a)
        for (const QChar letter : {QChar(*a), QChar(*a).toLower()})
            r.composed.emplace_back(letter.decomposition(), QString(letter));
    return r;
}

bool isCombiningMark(QChar c)
{
    return c.unicode() >= 0x0300 && c.unicode() <= 0x036F;
}

// The text without the blanks at its end.
QStringView withoutTrailingBlanks(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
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

// The characters of a text in upper case, character by character (no "ß" to
// "SS"), as the database's UPPER makes them: one or two UTF-16 units each.
struct UpperReader {
    QStringView text;
    qsizetype at = 0;
    bool atEnd() const { return at >= text.size(); }
    // The next character in upper case; units holds its one or two units.
    int next(char16_t units[2])
    {
        const char16_t c = text[at++].unicode();
        if (c < 0x80) {
            units[0] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
            return 1;
        }
        char32_t upper;
        if (QChar::isHighSurrogate(c) && at < text.size() && text[at].isLowSurrogate())
            upper = QChar::toUpper(QChar::surrogateToUcs4(c, text[at++].unicode()));
        else
            upper = QChar::toUpper(char32_t(c));
        if (QChar::requiresSurrogates(upper)) {
            units[0] = QChar::highSurrogate(upper);
            units[1] = QChar::lowSurrogate(upper);
            return 2;
        }
        units[0] = char16_t(upper);
        return 1;
    }
    // The first unit of the next character in upper case, 0 at the end.
    char16_t peek() const
    {
        if (atEnd())
            return 0;
        UpperReader copy = *this;
        char16_t units[2];
        copy.next(units);
        return units[0];
    }
};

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

// The units of the primary or the secondary part of a text's key, one after
// another, made as they are asked for: a comparison stops at the first that
// differs.
class KeyPart {
public:
    KeyPart(QStringView text, bool primary) : m_reader{text}, m_primary(primary) {}
    // The next unit, -1 at the end.
    int next()
    {
        while (m_at >= m_have) {
            if (m_reader.atEnd())
                return -1;
            fill();
        }
        return m_units[m_at++];
    }

private:
    void fill()
    {
        m_at = 0;
        char16_t units[2];
        m_have = m_reader.next(units);
        if (m_have == 2) {
            m_units[0] = units[0];
            m_units[1] = units[1];
            return;
        }
        const char16_t c = units[0];
        if (m_primary && (c == u'C' || c == u'R' || c == u'S' || c == u'Z') && !m_reader.atEnd()) {
            const char16_t following = m_reader.peek();
            if (following == 0x030C) {
                m_reader.next(units);
                m_units[0] = ownLetterPrimary(c);
                m_have = 1;
                return;
            }
            if (c == u'C' && following == u'H') {
                m_reader.next(units);
                m_units[0] = char16_t(kPrimaryBase + 9);
                m_have = 1;
                return;
            }
        }
        if (const CharMaps::Entry *e = charMaps().find(c)) {
            const auto &made = m_primary ? e->primary : e->secondary;
            m_have = m_primary ? e->primaryLength : e->secondaryLength;
            m_units[0] = made[0];
            m_units[1] = made[1];
        } else {
            m_units[0] = c;
        }
    }

    UpperReader m_reader;
    bool m_primary;
    char16_t m_units[2] = {};
    int m_have = 0, m_at = 0;
};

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

// The parts compared unit by unit; a part that ends first is before (its
// key's separator is below every unit but of U+0000 and U+0001).
int compareParts(KeyPart a, KeyPart b)
{
    for (;;) {
        const int x = a.next(), y = b.next();
        if (x != y)
            return x < 0 ? -1 : y < 0 ? 1 : codePointRank(char16_t(x)) < codePointRank(char16_t(y)) ? -1 : 1;
        if (x < 0)
            return 0;
    }
}

int compareIgnoringCase(QStringView a, QStringView b)
{
    if (const int c = compareParts(KeyPart(a, true), KeyPart(b, true)))
        return c;
    return compareParts(KeyPart(a, false), KeyPart(b, false));
}

// The primary and secondary part with the separator after each.
QString ignoringCasePart(QStringView text)
{
    QString key;
    key.reserve(2 * text.size() + 2);
    for (bool primary : {true, false}) {
        KeyPart part(text, primary);
        for (int u = part.next(); u >= 0; u = part.next())
            key.append(QChar(char16_t(u)));
        key.append(QChar(kSeparator));
    }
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

QString czechComparedForm(QStringView text)
{
    QString form = withoutTrailingBlanks(text).toString();
    if (std::any_of(form.cbegin(), form.cend(), isCombiningMark))
        for (const auto &[from, to] : czechOrderRules().composed)
            form.replace(from, to);
    return form;
}

QString czechOrderKey(QStringView text)
{
    // A decomposed letter makes the primary and secondary part of the composed one.
    const QString form = czechComparedForm(text);
    QString key = ignoringCasePart(form);
    key.append(form);
    return key;
}

int compareCzech(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    const QStringView x = withoutTrailingBlanks(a), y = withoutTrailingBlanks(b);
    if (const int c = compareIgnoringCase(x, y))
        return c;
    if (std::any_of(x.begin(), x.end(), isCombiningMark) || std::any_of(y.begin(), y.end(), isCombiningMark)) {
        const QString p = czechComparedForm(x), q = czechComparedForm(y);
        return compareCodePoints(p.utf16(), p.size(), q.utf16(), q.size());
    }
    return compareCodePoints(x.utf16(), x.size(), y.utf16(), y.size());
}

int compareCzechIgnoringCase(QStringView a, QStringView b)
{
    return a == b ? 0 : compareIgnoringCase(withoutTrailingBlanks(a), withoutTrailingBlanks(b));
}

QString czechOrderLowerBound(QStringView text)
{
    return ignoringCasePart(withoutTrailingBlanks(text));
}

QString czechOrderUpperBound(QStringView text)
{
    const char32_t last[] = {kLastCodePoint};
    return ignoringCasePart(withoutTrailingBlanks(text)) + QString::fromUcs4(last, 1);
}

int czechOrderKeyLength(int textLength)
{
    // Each character makes at most two of the primary and two of the
    // secondary part ("ß" SS, "Á" A and its accent).
    return 5 * textLength + 2;
}

QString czechOrderKeySQL(const QString &expression, int textLength)
{
    const QString form = QStringLiteral("TRIM(TRAILING FROM %1)").arg(expression);
    const QString upper = QStringLiteral("UPPER(%1)").arg(form);
    const QString key = replacedSQL(upper, czechOrderRules().primary) + QStringLiteral("||ASCII_CHAR(1)||")
                        + replacedSQL(upper, czechOrderRules().secondary) + QStringLiteral("||ASCII_CHAR(1)||")
                        + replacedSQL(form, czechOrderRules().composed);
    // Without a cast Firebird declares the replacements' text ever longer,
    // past what its sort keeps of a row.
    const int length = std::min(czechOrderKeyLength(textLength > 0 ? textLength : kTextLengthUnknown), kLongestFirebirdText);
    return QStringLiteral("CAST(%1 AS VARCHAR(%2) CHARACTER SET UTF8)").arg(key).arg(length);
}
