/*
 * Parses filter texts and matches them against one fixed record, whose values are handed over
 * through a function that looks them up by column name. Accepted texts are judged by whether the
 * record matches; refused ones must throw EDatabaseError already while the expression is being
 * constructed, before a value is asked for.
 */
#include "TFilterExpression.h"
#include "TDbTypes.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// One record: Jmeno 'Novák_1', Plat 150, Pozn NULL.
bool matches(const QString &expression)
{
    const QHash<QString, QVariant> row{{QStringLiteral("Jmeno"), QStringLiteral("Novák_1")},
                                       {QStringLiteral("Plat"), 150},
                                       {QStringLiteral("Pozn"), QVariant()}};
    // A name the record lacks yields an invalid QVariant, just as Pozn does, so a misspelt column
    // in a case is not reported here.
    return TFilterExpression(expression).matches([&row](const QString &name) { return row.value(name); });
}

} // namespace

TEST(FilterExpression, ComparesLikesAndNumbers)
{
    // A pattern has to cover the whole value, ignoring case: 'Nov_k' leaves "_1" over, while the
    // star in 'nov_k*' takes it.
    const struct {
        const char *expression;
        bool match;
    } cases[] = {
        {"Jmeno like 'nov_k*'", true},
        {"Jmeno like 'Nov_k'", false},
        {"Jmeno like '_ovák%1'", true},
        {"Jmeno like 'Novák?1'", true},
        {"Jmeno like 'Novák.1'", false}, // a "." is no wildcard
        {"Jmeno like '%[1]'", false},
        {"Plat = 1.5e2", true},
        {"Plat = 15E+1", true},
        {"Plat < 1e3 and Plat > -2.5e-3", true},
        {"Plat = .15e3", true},
        {"Plat >= 151", false},
        {"Pozn is null and not (Plat <> 150 or Jmeno = 'x')", true},
        {"Plat = 1 or Plat = 2 or Plat = 150", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(QString::fromUtf8(c.expression)), c.match) << c.expression;
}

TEST(FilterExpression, RefusesMalformedNumbersAndDeepNesting)
{
    for (const char *bad : {"Plat = 1e", "Plat = e2", "Plat = 1-2", "Plat = .", "Plat = 1e2e3", "Plat = --1"})
        EXPECT_THROW(TFilterExpression(QString::fromUtf8(bad)), EDatabaseError) << bad;

    // Nesting is bounded: a deep text is refused with an error, not a crash.
    EXPECT_TRUE(matches(QString(200, u'(') + QStringLiteral("Plat = 150") + QString(200, u')')));
    EXPECT_THROW(TFilterExpression(QString(50000, u'(') + QStringLiteral("Plat = 150") + QString(50000, u')')),
                 EDatabaseError);
    // Each "not" nests without a parenthesis, so the bound has to hold for it as well.
    QString nots;
    for (int i = 0; i < 50000; ++i)
        nots += QStringLiteral("not ");
    EXPECT_THROW(TFilterExpression(nots + QStringLiteral("Plat = 150")), EDatabaseError);

    // A long chain of terms is no nesting.
    QString chain = QStringLiteral("Plat = 0");
    // Only the term for 150 is true, so the match also shows that the terms far from both ends
    // count.
    for (int i = 1; i < 100000; ++i)
        chain += QStringLiteral(" or Plat = %1").arg(i);
    EXPECT_TRUE(matches(chain));
}
