#include "CommandLineSwitches.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineSwitches, SlashOrDashAnyCaseWholeWord)
{
    const QStringList arguments{QStringLiteral("/opt/kvorix/maintenance"), QStringLiteral("/NCD"),
                                QStringLiteral("-Maintenance"), QStringLiteral("ncur"), QStringLiteral("/U:spravce"),
                                QStringLiteral("-")};
    EXPECT_TRUE(findCmdLineSwitch(QStringLiteral("ncd"), arguments));
    EXPECT_TRUE(findCmdLineSwitch(QStringLiteral("MAINTENANCE"), arguments));
    // Without "/" or "-" a word is no switch, nor is a switch with more behind it.
    EXPECT_FALSE(findCmdLineSwitch(QStringLiteral("NCUR"), arguments));
    EXPECT_FALSE(findCmdLineSwitch(QStringLiteral("U"), arguments));
    EXPECT_FALSE(findCmdLineSwitch(QString(), arguments));
    // The program's own name is not an argument.
    EXPECT_FALSE(findCmdLineSwitch(QStringLiteral("opt/kvorix/maintenance"), arguments));
}

} // namespace
