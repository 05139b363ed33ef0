// The Czech key orders texts as the program's name comparison does: for
// every text made of the letters it knows, of spaces, hyphens and digits.

#include "CzechOrderKey.h"
#include "NameCollation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Sorts the texts by name and checks each neighbouring pair: the keys agree
// with the comparison (before, or equal) everywhere, so the key order is the
// comparison's order.
void expectKeysOrderAsNames(QStringList texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return compareNames(a, b) < 0; });
    int wrong = 0;
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        const int names = sign(compareNames(texts[i], texts[i + 1]));
        const int keys = sign(czechOrderKey(texts[i]).compare(czechOrderKey(texts[i + 1])));
        if (names != keys && ++wrong <= 10)
            ADD_FAILURE() << '"' << texts[i].toStdString() << "\" / \"" << texts[i + 1].toStdString()
                          << "\": names " << names << ", keys " << keys;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CzechOrderKey, OrdersEveryPairOfShortTextsAsNames)
{
    // Every letter the key knows in both cases, "ch" in its four forms (from
    // c and h), and what sorts before letters.
    const QString alphabet = QStringLiteral("aAáÁäbcCčČdďĎeéěfghHiíjklĺľmnňoóôöpqrřŔsšŠtťuúůüÚŮvwxyýzžŽ -1");
    QStringList texts;
    for (const QChar a : alphabet) {
        texts << QString(a);
        for (const QChar b : alphabet)
            texts << QString(a) + b;
    }
    // Three letters where "ch", accents and case meet.
    const QString meeting = QStringLiteral("cChHaáčý ");
    for (const QChar a : meeting)
        for (const QChar b : meeting)
            for (const QChar c : meeting)
                texts << QString(a) + b + c;
    expectKeysOrderAsNames(texts);
}

TEST(CzechOrderKey, OrdersSurnamesAsNames)
{
    expectKeysOrderAsNames({"Novák",     "Nováková", "Novák Jan", "Novák-Horák", "Nováček", "Novak",  "nováková",
                            "Chalupa",   "Cihlář",   "Hrubý",     "Ibl",         "Ďurica",  "Dušek",  "Úlehla",
                            "Urban",     "Ůžek",     "Kůrka",     "Kurka",       "Kúrka",   "Šťastný", "Stastny",
                            "Ťoupalík", "Toupal",   "Éder",      "Eder",        "Žák",     "Zak",    "Zák",
                            "Ľubica",    "Lubica",   "Ĺudo",      "Ödön",        "Ôsek",    "Osek",   "Ärmel",
                            "Armel",     "Ondra2",   "Ondra 2",   "Ondra",       "O'Neil"});
}

TEST(CzechOrderKey, CaseAloneGivesOneKey)
{
    EXPECT_EQ(czechOrderKey(QStringLiteral("ŽLUŤOUČKÝ kůň CHalupa")),
              czechOrderKey(QStringLiteral("žluťoučký KŮŇ chaLUPA")));
    EXPECT_NE(czechOrderKey(QStringLiteral("kůň")), czechOrderKey(QStringLiteral("kun")));
}

} // namespace
