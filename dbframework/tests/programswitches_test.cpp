#include "ProgramSwitches.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramSwitches, SwitchesAreWholeArguments)
{
    using namespace ProgramSwitches;
    const QStringList args = {QStringLiteral("/u:first"), QStringLiteral("-U:/home/x-y/z"),
                              QStringLiteral("/CT:30"), QStringLiteral("-ct:5"), QStringLiteral("/ncd"),
                              QStringLiteral("NSU"), QStringLiteral("/NCDX"), QStringLiteral("data-/U:no")};
    EXPECT_EQ(lastValue(args, QStringLiteral("U:")), QStringLiteral("/home/x-y/z"));
    EXPECT_EQ(firstValue(args, QStringLiteral("U:")), QStringLiteral("first"));
    EXPECT_EQ(firstValue(args, QStringLiteral("CT:")), QStringLiteral("30"));
    EXPECT_EQ(firstValue(args, QStringLiteral("P:")), std::nullopt);
    EXPECT_TRUE(hasSwitch(args, QStringLiteral("NCD")));
    EXPECT_FALSE(hasSwitch(args, QStringLiteral("NSU"))) << "a switch needs its / or -";
    EXPECT_FALSE(hasSwitch(args, QStringLiteral("NC")));

    setArguments(QStringList{QStringLiteral("-NSU")});
    EXPECT_TRUE(hasSwitch(arguments(), QStringLiteral("nsu")));
    setArguments(std::nullopt);
}

} // namespace
