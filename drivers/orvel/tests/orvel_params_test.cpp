// The driver parameters: the default text, the values of missing lines and the
// range checks.

#include "TTerminalParameters.h"

#include "OrvelProtocolFixture.h"

#include <gtest/gtest.h>

using kvorix::orvel::TTerminalParameters;

namespace {

// The text is compared as a whole, so a renamed, moved or added parameter fails here, as does a
// changed default.
TEST(OrvelParameters, DefaultTextIs48LinesJoinedByCarriageReturns)
{
    // The parameters that have a default value, in their order, with it.
    const std::pair<const char *, const char *> lines[] = {
        {"IP address", ""},
        {"UDP port", "12346"},
        {"Comm timeout", "5000"},
        {"Comm attempts", "3"},
        {"Online", "false"},
        {"Online server IP", ""},
        {"Online UDP port", "12348"},
        {"Online max comm attempts", "3"},
        {"Online comm timeout", "200"},
        {"Online total timeout", "9"},
        {"Online connection alive test interval", "5"},
        {"Online reconnect interval", "2"},
        {"Language", "1"},
        {"Sounded keyboard", "true"},
        {"Preset event type", "2"},
        {"Lock1 time", "3"},
        {"Lock2 time", "3"},
        {"Scan display time", "20"},
        {"Date time of time change", ""},
        {"Time change backwards", "false"},
        {"Lock for button", "1"},
        {"Rec open button", "false"},
        {"Rec close button", "false"},
        {"Rec open box", "false"},
        {"Rec close box", "false"},
        {"Checked door lock", "1"},
        {"Rec open door violent", "false"},
        {"Rec close door violent", "false"},
        {"Rec open door by card", "false"},
        {"Rec close door by card", "false"},
        {"Rec expired open door max time", "false"},
        {"Rec close after max time", "false"},
        {"Openning door max time", "10"},
        {"Rec open door permenent", "false"},
        {"Rec close door permenent", "false"},
        {"Rec open door by pc", "false"},
        {"Rec close door by pc", "false"},
        {"Rec push button", "false"},
        {"Rec release button", "false"},
        {"Rec open time zone", "false"},
        {"Rec close time zone", "false"},
        {"Rec open relay by pc", "false"},
        {"Rec close relay by pc", "false"},
        {"Rec reset net params", "false"},
        {"Rec terminal reset", "false"},
        {"Required num of changed inputs", "50"},
        {"Relay times", ""},
        {"Open door max times", ""},
    };
    // A parameter with an empty default still gets its line, such as "IP address=", and the name
    // and the equals sign are kept.
    QStringList expected;
    for (const auto &[name, value] : lines)
        expected << QString::fromLatin1(name) + u'=' + QString::fromLatin1(value);
    const QString text = TTerminalParameters::defaultText();
    // This checks the table above, not the driver: a line lost from it by mistake is noticed on
    // its own.
    EXPECT_EQ(expected.size(), 48);
    EXPECT_EQ(text, expected.join(u'\r'));
    // 48 lines are joined by 47 carriage returns, with none after the last. The fixed length also
    // catches a change made alike in the table and in the driver.
    EXPECT_EQ(text.size(), 1126);
}

TEST(OrvelParameters, TheDefaultTextAndAnEmptyTextDifferWhereTheColumnsDo)
{
    // One object reads every line with its default, the other finds no line at all and falls back
    // to the values for missing lines. The two sets of values are separate and need not agree.
    TTerminalParameters fromDefault;
    fromDefault.load(TTerminalParameters::defaultText());
    TTerminalParameters fromEmpty;
    fromEmpty.load(QString());

    // These two parameters differ: the default text says 3 attempts and lock 1, while missing
    // lines give 5 and 0. Making them equal would change what a terminal with an incomplete text
    // does.
    EXPECT_EQ(fromDefault.commAttempts, 3);
    EXPECT_EQ(fromEmpty.commAttempts, 5);
    EXPECT_EQ(fromDefault.lockForButton, 1);
    EXPECT_EQ(fromEmpty.lockForButton, 0);
    for (const TTerminalParameters *p : {&fromDefault, &fromEmpty}) {
        EXPECT_EQ(p->commTimeout, 5000);
        EXPECT_EQ(p->onlineUDPPort, 12348);
        EXPECT_EQ(p->language, 1);
        EXPECT_TRUE(p->soundedKeyboard);
        EXPECT_EQ(p->scanDisplayTime, 20);
        // The default text has this line with nothing after the equals sign; an empty date and a
        // missing one both load as 0.
        EXPECT_EQ(p->dateTimeOfTimeChange, 0);
        EXPECT_EQ(p->openningDoorMaxTime, 10);
        EXPECT_EQ(p->requiredNumOfChangedInputs, 50);
        // This delay and the time checked next have no line in the default text, so both objects
        // show the value for a missing line.
        EXPECT_EQ(p->retryCommWithReaderDelay, 10);
        EXPECT_EQ(p->maxCeTimeAfterSignal, 40);
        // An empty list fills all 32 places with zero.
        EXPECT_EQ(p->relayTimes, (std::array<int, 32>{}));
    }
}

TEST(OrvelParameters, ValuesOutOfRangeFailWithTheFrameworkTexts)
{
    // The numbers lie just outside their limits: 3 above 2, 0 below 1, 65536 above 65535. A range
    // without an upper limit is written "(1 - )", and text that is no number gets a message of its
    // own after the same opening.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"Language=3", "Chybně zadán parametr: \"Language\"!\rHodnota parametru terminálu je mimo povolený rozsah "
                       "(0 - 2) !"},
        {"Scan display time=0", "Chybně zadán parametr: \"Scan display time\"!\rHodnota parametru terminálu je mimo "
                                "povolený rozsah (1 - 130) !"},
        {"Comm timeout=0", "Chybně zadán parametr: \"Comm timeout\"!\rHodnota parametru terminálu je mimo povolený "
                           "rozsah (1 - ) !"},
        {"Online comm timeout=65536", "Chybně zadán parametr: \"Online comm timeout\"!\rHodnota parametru terminálu "
                                      "je mimo povolený rozsah (0 - 65535) !"},
        {"Comm attempts=abc", "Chybně zadán parametr: \"Comm attempts\"!\r'abc' není platné celé číslo"},
    };
    // Each case loads into a fresh object, so nothing left by a failed load reaches the next one.
    for (const Case &c : cases) {
        TTerminalParameters p;
        EXPECT_EQ(OrvelLine::failureOf([&] { p.load(QString::fromUtf8(c.text)); }), QString::fromUtf8(c.message))
            << c.text;
    }
    TTerminalParameters p;
    // 31 February does not exist, so the date is refused and not carried over into March. Only the
    // part naming the parameter is compared.
    EXPECT_TRUE(OrvelLine::failureOf([&] { p.load(QStringLiteral("Date time of time change=31.2.2012 2:00")); })
                    .startsWith(QStringLiteral("Chybně zadán parametr: \"Date time of time change\"!")));
}

TEST(OrvelParameters, ListsTextsAndDates)
{
    TTerminalParameters p;
    // One text covers several rules: the lines are parted by carriage returns, list items by
    // semicolons, and the spaces around the address and the message are there on purpose.
    p.load(QStringLiteral("Relay times=5;;7\rOpen door max times=1;2;3;4;5;6;7;8;9\rOnline server IP=  10.0.0.9  \r"
                          "Date time of time change=25.3.2012 2:00\rConditional event message= Pozor \r"
                          "Tarnik id format=ano\rConditional event mask=-1"));
    // The empty item in "5;;7" is skipped and takes no place: 7 lands at index 1, not 2, and the
    // other 30 entries stay zero.
    std::array<int, 32> relays{};
    relays[0] = 5;
    relays[1] = 7;
    EXPECT_EQ(p.relayTimes, relays);
    // Nine values are given for eight places; the ninth is dropped without an error.
    EXPECT_EQ(p.openDoorMaxTimes, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The address loses the spaces around it, whereas the message checked below keeps its own,
    // since they are part of the text shown.
    EXPECT_EQ(p.onlineServerIP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(p.dateTimeOfTimeChange, EncodeDate(2012, 3, 25) + EncodeTime(2, 0, 0, 0));
    EXPECT_EQ(p.conditionalEventMessage, QStringLiteral(" Pozor "));
    // The Czech "ano" counts as true, besides the "true" written in the default text.
    EXPECT_TRUE(p.tarnikIdFormat);
    // A negative number is accepted here; -1 has every bit of the mask set.
    EXPECT_EQ(p.conditionalEventMask, -1);
}

} // namespace
