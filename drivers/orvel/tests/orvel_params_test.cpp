// The driver parameters: the default text, the values of missing lines and the
// range checks.

#include "TTerminalParameters.h"

#include "OrvelProtocolFixture.h"

#include <gtest/gtest.h>

using kvorix::orvel::TTerminalParameters;

namespace {

TEST(OrvelParameters, DefaultTextIs48LinesJoinedByCarriageReturns)
{
    const QString text = TTerminalParameters::defaultText();
    EXPECT_EQ(text.size(), 1126);
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_FALSE(text.endsWith(u'\r'));
    const QStringList lines = text.split(u'\r');
    ASSERT_EQ(lines.size(), 48);
    EXPECT_EQ(lines.first(), QStringLiteral("IP address="));
    EXPECT_EQ(lines.at(1), QStringLiteral("UDP port=12346"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Comm attempts=3"));
    EXPECT_EQ(lines.at(20), QStringLiteral("Lock for button=1"));
    EXPECT_EQ(lines.last(), QStringLiteral("Open door max times="));
    // Parameters without a default value are not in it.
    for (const char *absent : {"Tarnik id format", "Checking", "Use conditional events", "Button1 relay mask",
                               "Event relay mapping", "Retry comm with reader delay"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(absent) + u'=')) << absent;
}

TEST(OrvelParameters, TheDefaultTextAndAnEmptyTextDifferWhereTheColumnsDo)
{
    TTerminalParameters fromDefault;
    fromDefault.load(TTerminalParameters::defaultText());
    TTerminalParameters fromEmpty;
    fromEmpty.load(QString());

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
        EXPECT_EQ(p->dateTimeOfTimeChange, 0);
        EXPECT_EQ(p->openningDoorMaxTime, 10);
        EXPECT_EQ(p->requiredNumOfChangedInputs, 50);
        EXPECT_EQ(p->retryCommWithReaderDelay, 10);
        EXPECT_EQ(p->maxCeTimeAfterSignal, 40);
        EXPECT_EQ(p->relayTimes, (std::array<int, 32>{}));
    }
}

TEST(OrvelParameters, ValuesOutOfRangeFailWithTheFrameworkTexts)
{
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
        {"Comm attempts=abc", "Chybně zadán parametr: \"Comm attempts\"!\r'abc' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        TTerminalParameters p;
        EXPECT_EQ(OrvelLine::failureOf([&] { p.load(QString::fromUtf8(c.text)); }), QString::fromUtf8(c.message))
            << c.text;
    }
    TTerminalParameters p;
    EXPECT_TRUE(OrvelLine::failureOf([&] { p.load(QStringLiteral("Date time of time change=31.2.2012 2:00")); })
                    .startsWith(QStringLiteral("Chybně zadán parametr: \"Date time of time change\"!")));
}

TEST(OrvelParameters, ListsTextsAndDates)
{
    TTerminalParameters p;
    p.load(QStringLiteral("Relay times=5;;7\rOpen door max times=1;2;3;4;5;6;7;8;9\rOnline server IP=  10.0.0.9  \r"
                          "Date time of time change=25.3.2012 2:00\rConditional event message= Pozor \r"
                          "Tarnik id format=ano\rConditional event mask=-1"));
    std::array<int, 32> relays{};
    relays[0] = 5;
    relays[1] = 7;
    EXPECT_EQ(p.relayTimes, relays);
    EXPECT_EQ(p.openDoorMaxTimes, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.onlineServerIP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(p.dateTimeOfTimeChange, EncodeDate(2012, 3, 25) + EncodeTime(2, 0, 0, 0));
    EXPECT_EQ(p.conditionalEventMessage, QStringLiteral(" Pozor "));
    EXPECT_TRUE(p.tarnikIdFormat);
    EXPECT_EQ(p.conditionalEventMask, -1);
}

} // namespace
