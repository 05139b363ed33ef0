// How the terminal pages show weekday and relay masks.
#include "TerminalMaskTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalMaskTexts, WeekdaysAndRelaysAsTheListsShowThem)
{
    // 69 is 1 + 4 + 64, bits 0, 2 and 6: Monday, Wednesday and Sunday. The mask built from boxes
    // below must give the same number back.
    EXPECT_EQ(weekDayText(69), QStringLiteral("Po St Ne "));
    EXPECT_EQ(weekDayText(0), QString());
    EXPECT_EQ(weekDayText(127), QStringLiteral("Po Út St Čt Pá So Ne "));
    EXPECT_EQ(weekDayMask({true, false, true, false, false, false, true}), 69);

    // 5 has bits 0 and 2, relays 1 and 3; 65536 is bit 16, relay 17. A null text means that this
    // function is not compared for the mask.
    const struct {
        qint32 mask;
        const char *closure, *defaultTime, *operation;
    } cases[] = {
        {5, "1, 3", "1,3", "1,3"},
        {65536, "17", "", "17"}, // a default time knows relays 1 to 16 only
        {0, "", "", ""},
        {-1, nullptr, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        if (c.closure)
            EXPECT_EQ(closureRelayText(c.mask), QString::fromUtf8(c.closure));
        EXPECT_EQ(defaultTimeRelayText(c.mask), QString::fromUtf8(c.defaultTime));
        if (c.operation)
            EXPECT_EQ(operationRelayText(c.mask), QString::fromUtf8(c.operation));
    }
    // -1 has all 32 bits set; checking the end shows that the sign bit counts as relay 32.
    EXPECT_TRUE(closureRelayText(-1).endsWith(QStringLiteral("31, 32")));
}

} // namespace
