// The lines of the operations, default-times and balance files.

#include "OmbrelExchangeLines.h"

#include <gtest/gtest.h>

using namespace kvorix::driver::ombrel;

namespace {

// Checks the text builders with fixed inputs and whole expected lines, so separators, constant
// fields and time forms are pinned together. None of the tests touches a file.
TEST(OmbrelExchangeLines, BalanceInHoursAndMinutes)
{
    // A balance is a fraction of a day: 10 + 7.5 / 24 days is 247.5 hours, so 247:30, as hours run
    // on past 24. The sign stands before the whole text, or minus one minute would lose it behind
    // a zero hour.
    const struct {
        double days;
        const char *text;
    } cases[] = {
        {-0.25, "-6:00"}, {1.5, "36:00"}, {0.1, "2:24"}, {-0.5, "-12:00"}, {0, "0:00"},
        {1.0 / 1440, "0:01"}, {-1.0 / 1440, "-0:01"}, {10 + 7.5 / 24, "247:30"},
        {59.0 / 86400, "0:00"},           // seconds do not make a minute
        {2.0 / 24 - 1e-12, "2:00"},       // a hair under two hours is two hours
    };
    for (const auto &c : cases)
        EXPECT_EQ(balanceText(c.days), QString::fromUtf8(c.text)) << c.days << " days";
}

TEST(OmbrelExchangeLines, LinesOfTheThreeFiles)
{
    EXPECT_EQ(operationLine(QStringLiteral("1"), QStringLiteral("Příchod")), QStringLiteral("1,Příchod"));
    EXPECT_EQ(defaultTimeLine(EncodeTime(7, 5, 0, 0), QStringLiteral("1")), QStringLiteral("07:05,1"));
    // A date in front of the time does not count.
    EXPECT_EQ(defaultTimeLine(EncodeDate(2024, 3, 1) + EncodeTime(13, 30, 59, 0), QStringLiteral("12")),
              QStringLiteral("13:30,12"));
    EXPECT_EQ(saldoLine(QStringLiteral("123"), QStringLiteral("Novák"), QStringLiteral("Jan"), -0.5),
              QStringLiteral("123,Novák_Jan,0:00,-12:00,0,0:00"));
}

TEST(OmbrelExchangeLines, SeparatorsInsideFieldsBecomeSpaces)
{
    // A CRLF pair becomes one space, but a comma keeps its own beside a following space, hence the
    // two before "zahraniční".
    EXPECT_EQ(operationLine(QStringLiteral("1,2"), QStringLiteral("Služební\r\ncesta, zahraniční")),
              QStringLiteral("1 2,Služební cesta  zahraniční"));
    // The comma and the lone CR are two separators here and give two spaces.
    EXPECT_EQ(saldoLine(QStringLiteral("12\n3"), QStringLiteral("Nováková,\rDvořáková"), QStringLiteral("Eva"), 1.5),
              QStringLiteral("12 3,Nováková  Dvořáková_Eva,0:00,36:00,0,0:00"));
    EXPECT_EQ(defaultTimeLine(EncodeTime(6, 0, 0, 0), QStringLiteral("a,b")), QStringLiteral("06:00,a b"));
}

} // namespace
