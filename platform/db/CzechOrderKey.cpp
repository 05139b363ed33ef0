#include "CzechOrderKey.h"

#include <utility>
#include <vector>

namespace {

// The letters of the Czech alphabet in order, "CH" one letter after "H".
const char16_t *const kAlphabet[] = {u"A", u"B", u"C", u"Č", u"D", u"E", u"F", u"G", u"H", u"CH", u"I",
                                     u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"Ř", u"S",
                                     u"Š", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"Ž"};

// Upper-case letters that are a letter of the alphabet with an accent, which
// the order weighs after the letters (Czech, Slovak, German).
constexpr char16_t kAccented[] = u"ÁÄĎÉĚÍĹĽŇÓÔÖŔŤÚŮÜÝ";

// Combining accents in the order the Czech comparison weighs them.
constexpr char16_t kAccents[] = {0x0301 /* acute */, 0x0302 /* circumflex */, 0x030C /* caron */,
                                 0x030A /* ring */,  0x0308 /* diaeresis */};

constexpr char16_t kPrimaryBase = 0xE000;   // private use: above every letter of a real script nearby
constexpr char16_t kSecondaryBase = 0xE100; // the accents, above the primary letters
constexpr char16_t kSeparator = 0x0001;

using Replacements = std::vector<std::pair<QString, QString>>;

QChar primaryOf(const QString &letter)
{
    for (size_t i = 0; i < std::size(kAlphabet); ++i)
        if (letter == QString::fromUtf16(kAlphabet[i]))
            return QChar(char16_t(kPrimaryBase + i));
    return {};
}

struct Tables {
    Replacements primary, secondary;
};

Tables makeTables()
{
    Tables t;
    // "CH" before its C and H are replaced one by one; the accented letters
    // then become their base letters, before the base letters are replaced.
    t.primary.emplace_back(QStringLiteral("CH"), primaryOf(QStringLiteral("CH")));
    for (const char16_t *a = kAccented; *a; ++a) {
        const QString decomposed = QChar(*a).decomposition();
        const QString letter(*a);
        t.primary.emplace_back(letter, primaryOf(decomposed.left(1)));
        for (size_t k = 0; k < std::size(kAccents); ++k)
            if (decomposed.at(1) == QChar(kAccents[k]))
                t.secondary.emplace_back(letter, QChar(char16_t(kSecondaryBase + k)));
    }
    for (const char16_t *letter : kAlphabet) {
        const QString l = QString::fromUtf16(letter);
        if (l != QLatin1String("CH"))
            t.primary.emplace_back(l, primaryOf(l));
    }
    return t;
}

const Tables &tables()
{
    static const Tables t = makeTables();
    return t;
}

QString replaced(QString text, const Replacements &replacements)
{
    for (const auto &[from, to] : replacements)
        text.replace(from, to);
    return text;
}

// Upper case character by character, as the database's UPPER makes it (no
// "ß" to "SS").
QString upperCase(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        c = c.toUpper();
    return upper;
}

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString replacedSQL(QString expression, const Replacements &replacements)
{
    for (const auto &[from, to] : replacements)
        expression = QStringLiteral("REPLACE(%1,%2,%3)").arg(expression, literal(from), literal(to));
    return expression;
}

} // namespace

QString czechOrderKey(const QString &text)
{
    const QString upper = upperCase(text);
    return replaced(upper, tables().primary) + QChar(kSeparator) + replaced(upper, tables().secondary);
}

QString czechOrderKeySQL(const QString &expression)
{
    const QString upper = QStringLiteral("UPPER(%1)").arg(expression);
    return replacedSQL(upper, tables().primary) + QStringLiteral("||ASCII_CHAR(1)||")
           + replacedSQL(upper, tables().secondary);
}
