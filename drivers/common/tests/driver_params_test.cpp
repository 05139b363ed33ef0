/*
 * Checks how drivers read their parameters from text of the form name=value, one to a line, and
 * how text crosses the driver boundary in UTF-16 buffers. The text is first split into lines; the
 * typed readers then look up a name in them, fall back to the default given by the caller, and
 * report a bad value by an exception whose message names the parameter. The expected messages are
 * compared in full, so a change of wording, even of a line break, fails here.
 */
#include "DriverText.h"
#include "TAbstractTerminalAPI.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kvorix::driver;

namespace {

// Opens the protected parameter readers to the tests.
struct Readers : TAbstractTerminalAPI {
    using TAbstractTerminalAPI::GetBoolParam;
    using TAbstractTerminalAPI::GetDateTimeParam;
    using TAbstractTerminalAPI::GetIntParam;
};

// Gives the message of the parameter exception that the call throws, or a marker text when it
// throws nothing, so that a missing failure shows up as a plain mismatch. An exception of another
// type passes through and fails the test.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TAbstractTerminalAPIException &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

TEST(DriverParams, LinesAndNames)
{
    // "\r\n" is one line break, a lone "\r" or "\n" is one as well, and the break at the end adds
    // no empty line.
    const QStringList lines = TAbstractTerminalAPI::splitParams(QStringLiteral("A=1\r\nb=2\rC=x=y\nB=3\n"));
    EXPECT_EQ(lines, QStringList({"A=1", "b=2", "C=x=y", "B=3"}));
    // Names are compared without regard to case and the first match wins: "B" finds "b=2" before
    // "B=3".
    EXPECT_EQ(TAbstractTerminalAPI::paramValue(QStringLiteral("B"), lines), QStringLiteral("2"));
    // The value starts behind the first equals sign, so later ones belong to it.
    EXPECT_EQ(TAbstractTerminalAPI::paramValue(QStringLiteral("c"), lines), QStringLiteral("x=y"));
    // A missing name gives a null string, not merely an empty one.
    EXPECT_TRUE(TAbstractTerminalAPI::paramValue(QStringLiteral("D"), lines).isNull());

    // A lone surrogate (text that is no valid UTF-16) stays in its own line.
    const QString lone(QChar(0xDC00));
    EXPECT_EQ(TAbstractTerminalAPI::splitParams(QStringLiteral("A=1\r\nB=x") + lone + QStringLiteral("y\rC=3")),
              QStringList({QStringLiteral("A=1"), QStringLiteral("B=x") + lone + u'y', QStringLiteral("C=3")}));
}

TEST(DriverParams, IntegerParameter)
{
    const QStringList lines = {"Comm timeout=abc", "Zero=0", "Big=300", "Ok=42", "Empty="};
    // The last three arguments are the default, the lower and the upper bound; -1 leaves that side
    // open, so here anything from 1 up passes.
    EXPECT_EQ(Readers::GetIntParam("Ok", lines, 1, 1, -1), 42);
    EXPECT_EQ(Readers::GetIntParam("Missing", lines, 7, 1, 10), 7);
    // A name with nothing behind the equals sign counts as missing and takes the default.
    EXPECT_EQ(Readers::GetIntParam("Empty", lines, 7, -1, -1), 7);
    EXPECT_EQ(failureOf([&] { Readers::GetIntParam("Comm timeout", lines, 1, 1, -1); }),
              QStringLiteral("Chybně zadán parametr: \"Comm timeout\"!\r'abc' není platné celé číslo"));
    // An open bound is left blank in the message, hence "(1 - )".
    EXPECT_EQ(failureOf([&] { Readers::GetIntParam("Zero", lines, 1, 1, -1); }),
              QStringLiteral("Chybně zadán parametr: \"Zero\"!\r"
                             "Hodnota parametru terminálu je mimo povolený rozsah (1 - ) !"));
    EXPECT_EQ(failureOf([&] { Readers::GetIntParam("Big", lines, 1, 0, 255); }),
              QStringLiteral("Chybně zadán parametr: \"Big\"!\r"
                             "Hodnota parametru terminálu je mimo povolený rozsah (0 - 255) !"));
    // The default goes through the same check.
    EXPECT_EQ(failureOf([&] { Readers::GetIntParam("Missing", lines, 500, -1, 255); }),
              QStringLiteral("Chybně zadán parametr: \"Missing\"!\r"
                             "Hodnota parametru terminálu je mimo povolený rozsah ( - 255) !"));
}

TEST(DriverParams, BooleanParameter)
{
    const std::pair<const char *, bool> cases[] = {{"ano", true},  {"Yes", true},    {"1", true},  {"TRUE", true},
                                                   {"true ", false}, {"0", false},   {"NE", false}, {"2", false}};
    // The default passed is the opposite of the expected value, so a reader that ignored the text
    // and returned the default would fail in each case. Text outside the accepted words means
    // false, not the default; "true " with its trailing space is such a text.
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(Readers::GetBoolParam("P", {QStringLiteral("P=") + value}, !expected), expected) << value;
    EXPECT_TRUE(Readers::GetBoolParam("P", {"P="}, true));
    EXPECT_FALSE(Readers::GetBoolParam("P", {}, false));
}

TEST(DriverParams, DateTimeParameter)
{
    // A date is a whole number of days and the time a fraction of a day: 2:00 adds 2/24, and 23:59
    // adds 1439 of 1440 minutes.
    const double date = 40999; // 31.3.2012
    EXPECT_DOUBLE_EQ(Readers::GetDateTimeParam("P", {"P=31.3.2012 2:00"}, 0), date + 2.0 / 24);
    EXPECT_DOUBLE_EQ(Readers::GetDateTimeParam("P", {"P=  31.3.2012    23:59 "}, 0), date + 1439.0 / 1440);
    EXPECT_DOUBLE_EQ(Readers::GetDateTimeParam("P", {"P=31.3.2012"}, 0), date);
    // A time alone has day zero, so 2:30 is just 2.5/24.
    EXPECT_DOUBLE_EQ(Readers::GetDateTimeParam("P", {"P=2:30"}, 0), 2.5 / 24);
    // Blanks alone count as empty and give the default.
    EXPECT_DOUBLE_EQ(Readers::GetDateTimeParam("P", {"P= "}, 5.5), 5.5);
    // A day that the month doesn't have is refused, not carried over into March.
    EXPECT_EQ(failureOf([] { Readers::GetDateTimeParam("P", {"P=31.2.2012"}, 0); }),
              QStringLiteral("Chybně zadán parametr: \"P\"!Neplatný argument pro kódování data"));
    EXPECT_EQ(failureOf([] { Readers::GetDateTimeParam("P", {"P=24:00"}, 0); }),
              QStringLiteral("Chybně zadán parametr: \"P\"!Neplatný argument pro kódování času"));
    EXPECT_EQ(failureOf([] { Readers::GetDateTimeParam("P", {"P=x.3.2012"}, 0); }),
              QStringLiteral("Chybně zadán parametr: \"P\"!'x' není platné celé číslo"));
}

TEST(DriverText, BufferCopies)
{
    // The filler marks show which places a copy has written to.
    char16_t buffer[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    toDriverBuffer(QString(), buffer, 4);
    EXPECT_EQ(buffer[0], u'\0');
    // Empty text writes its terminator and nothing behind it.
    EXPECT_EQ(buffer[1], u'#');
    // A surrogate pair that does not fit whole is left out.
    toDriverBuffer(QStringLiteral("abc") + QString::fromUcs4(U"\U0001F600"), buffer, 4);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("abc"));
    // Index 5 lies beyond four characters and a terminator, so it must keep its filler.
    EXPECT_EQ(buffer[5], u'#');
    toDriverBuffer(QStringLiteral("abcdef"), nullptr, 4); // no buffer, nothing written
    EXPECT_EQ(fromDriverText(nullptr), QString());
}

} // namespace
