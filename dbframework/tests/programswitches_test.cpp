/*
 * Checks how switches are found among program arguments and when the maintenance switch counts. A
 * switch is a whole argument led by / or -, matched without regard to case, with its value after
 * the colon. Tests that replace the program's arguments through setArguments must clear them with
 * nullopt, since the replacement is shared.
 */
#include "ProgramSwitches.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramSwitches, SwitchesAreWholeArguments)
{
    using namespace ProgramSwitches;
    // Both U: and CT: occur twice, so first and last value can be told apart; the last three
    // entries only resemble switches.
    const QStringList args = {QStringLiteral("/u:first"), QStringLiteral("-U:/home/x-y/z"),
                              QStringLiteral("/CT:30"), QStringLiteral("-ct:5"), QStringLiteral("/ncd"),
                              QStringLiteral("NSU"), QStringLiteral("/NCDX"), QStringLiteral("data-/U:no")};
    EXPECT_EQ(lastValue(args, QStringLiteral("U:")), QStringLiteral("/home/x-y/z"));
    EXPECT_EQ(firstValue(args, QStringLiteral("U:")), QStringLiteral("first"));
    EXPECT_EQ(firstValue(args, QStringLiteral("CT:")), QStringLiteral("30"));
    EXPECT_EQ(firstValue(args, QStringLiteral("P:")), std::nullopt);
    EXPECT_TRUE(hasSwitch(args, QStringLiteral("NCD")));
    EXPECT_FALSE(hasSwitch(args, QStringLiteral("NSU"))) << "a switch needs its / or -";
    // NC is merely the beginning of /ncd, and a partial match does not count.
    EXPECT_FALSE(hasSwitch(args, QStringLiteral("NC")));

    setArguments(QStringList{QStringLiteral("-NSU")});
    EXPECT_TRUE(hasSwitch(arguments(), QStringLiteral("nsu")));
    setArguments(std::nullopt);
}

} // namespace

#include "MaintenanceSwitch.h"

namespace {

TEST(MaintenanceSwitch, TakesEffectOnlyForAnAdministrator)
{
    // The switch and the administrator right are both required; each false row lacks one of them.
    struct Case {
        QStringList arguments;
        bool administrator;
        bool inForce;
    };
    const Case cases[] = {
        {{QStringLiteral("-maintenance")}, true, true},
        {{QStringLiteral("/U:novak"), QStringLiteral("/MAINTENANCE")}, true, true},
        {{QStringLiteral("-Maintenance")}, false, false},
        {{QStringLiteral("maintenance")}, true, false},
        {{QStringLiteral("/maintenance2")}, true, false},
        {{}, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maintenanceInForce(c.administrator, c.arguments), c.inForce)
            << c.arguments.join(u' ').toStdString() << (c.administrator ? " administrator" : " user");

    // Nobody logged in (no data module here): never in force.
    ProgramSwitches::setArguments(QStringList{QStringLiteral("-maintenance")});
    EXPECT_FALSE(maintenanceInForce());
    ProgramSwitches::setArguments(std::nullopt);
}

} // namespace
