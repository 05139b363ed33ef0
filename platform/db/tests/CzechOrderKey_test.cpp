// The Czech order: its key made in one pass is the chain of replacements the
// database runs, the comparison answers as the keys compare, and names come
// in the order a Czech reader expects.

#include "CzechOrderKey.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Keys compared by their code points, as the database compares them.
int compareKeys(const QString &a, const QString &b)
{
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end()))
        return -1;
    return x == y ? 0 : 1;
}

// The key as the database makes it: the chain of replacements, one after
// the other, over the text without its blanks at the end in upper case, and
// the text with its letters composed.
QString keyByRules(const QString &written)
{
    QString text = written;
    while (text.endsWith(u' '))
        text.chop(1);
    QString upper;
    for (uint c : text.toUcs4()) {
        const char32_t u = QChar::toUpper(char32_t(c));
        upper += QString::fromUcs4(&u, 1);
    }
    QString primary = upper, secondary = upper;
    for (const auto &[from, to] : czechOrderRules().primary)
        primary.replace(from, to);
    for (const auto &[from, to] : czechOrderRules().secondary)
        secondary.replace(from, to);
    for (const auto &[from, to] : czechOrderRules().composed)
        text.replace(from, to);
    return primary + QChar(1) + secondary + QChar(1) + text;
}

// Short texts of the letters, accents, pairs and other characters where the
// rules meet: "ch", letters of their own stored decomposed, stray accents,
// letters of other alphabets and characters beyond U+FFFF.
QStringList mixedTexts(int count)
{
    const QStringList pieces{"a", "A", "c", "C", "h", "H", "ch", "CH", "č", "Č", "r", "ř", "S", "š", "z", "Ž",
                             "á", "Ä", "ë", "ö", "Ü", "ů", "ý", "ĺ", "Ľ", "ŕ", "ł", "Ł", "ß", "ẞ", "æ", "Œ",
                             "ø", "đ", "ñ", "Å", "ç", "è", "ő", "ż", " ", "-", "_", "0", "9", "'", "ж", "Ω",
                             "µ", "ÿ", "\u0301", "\u030C", "\u0308", "\u030A", "\u0327", "\u0306", "\U0001F600",
                             "\U00010428", "\uE005", "\uFFFD"};
    QRandomGenerator random(20261224);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int length = int(random.bounded(7));
        for (int k = 0; k < length; ++k)
            text += pieces[int(random.bounded(qsizetype(pieces.size())))];
        texts << text;
    }
    return texts;
}

TEST(CzechOrderKey, IsTheChainOfReplacementsTheDatabaseRuns)
{
    for (const QString &text : mixedTexts(4000))
        ASSERT_EQ(czechOrderKey(text), keyByRules(text)) << text.toStdString();
}

TEST(CzechOrderKey, ComparisonsAnswerAsTheKeysCompare)
{
    const QStringList texts = mixedTexts(1500);
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        const QString &a = texts[i], &b = texts[i + 1];
        const QString ka = czechOrderKey(a), kb = czechOrderKey(b);
        ASSERT_EQ(sign(compareCzech(a, b)), compareKeys(ka, kb)) << a.toStdString() << " / " << b.toStdString();
        // Ignoring case is the order of the keys without the text itself.
        const QString ca = ka.left(ka.size() - czechComparedForm(a).size()),
                      cb = kb.left(kb.size() - czechComparedForm(b).size());
        ASSERT_EQ(sign(compareCzechIgnoringCase(a, b)), compareKeys(ca, cb)) << a.toStdString() << " / " << b.toStdString();
        // The bounds of a hold exactly the texts equal to it ignoring case.
        const int c = sign(compareCzechIgnoringCase(b, a));
        ASSERT_EQ(c < 0, compareKeys(kb, czechOrderLowerBound(a)) < 0) << a.toStdString() << " / " << b.toStdString();
        ASSERT_EQ(c > 0, compareKeys(kb, czechOrderUpperBound(a)) > 0) << a.toStdString() << " / " << b.toStdString();
    }
    for (const QString &text : texts)
        ASSERT_LE(czechOrderKey(text).size(), czechOrderKeyLength(int(text.size()))) << text.toStdString();
}

TEST(CzechOrderKey, OrdersNamesTheCzechWay)
{
    // In order: the Czech alphabet with "ch" after "h", accents deciding only
    // between texts otherwise equal, letters of neighbouring languages with
    // their base letters (ß as ss, æ as ae), punctuation by its code, and
    // letter case last.
    const QStringList expected{
        "Ábel",   "adam",     "Adámek",   "Aebersold", "Æbersold", "Cibulka",  "Cihlář",   "Čech",    "čejka",
        "Čermák", "Ďurica",   "Dvořák",   "Éder",      "Hájek",    "Hrubý",    "Chalupa",  "chládek", "Ibl",
        "Kurka",  "Kúrka",    "Kůrka",    "Kürka",     "Lukas",    "Lukasz",   "Łukasz",   "Müller",  "Novák",
        "Novák Jan", "Nováková", "Ondra", "Ondra 2",  "Ondra-2",  "Ondra2",    "Ondra_2",  "Rýdl",    "Řehoř",
        "SKLAD",  "Sklad",    "sklad",    "Straka",    "Strasse",  "Straße",   "Strasser", "Šimek",   "Vavra",
        "Vávra",  "Zeman",    "Žák"};
    QStringList sorted = expected;
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return compareCzech(a, b) < 0; });
    EXPECT_EQ(sorted, expected);
}

TEST(CzechOrderKey, ADecomposedTextIsTheComposedTextIgnoringCase)
{
    const QString composed = QStringLiteral("Dvořáková Šťastná Žluťoučký");
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    EXPECT_EQ(compareCzechIgnoringCase(composed, decomposed), 0);
    EXPECT_EQ(czechOrderLowerBound(composed), czechOrderLowerBound(decomposed));
    // One text in the order too, as groups see it; and so with blanks at its end.
    EXPECT_EQ(compareCzech(composed, decomposed), 0);
    EXPECT_EQ(compareCzech(composed + QStringLiteral("  "), decomposed), 0);
    EXPECT_EQ(czechOrderKey(decomposed + u' '), czechOrderKey(composed));
    EXPECT_LT(compareCzech(composed.toUpper(), decomposed), 0);
    EXPECT_EQ(compareCzechIgnoringCase(QStringLiteral("ŽLUŤOUČKÝ kůň CHalupa"), QStringLiteral("žluťoučký KŮŇ chaLUPA")), 0);
    EXPECT_NE(compareCzechIgnoringCase(QStringLiteral("kůň"), QStringLiteral("kun")), 0);
}

} // namespace
