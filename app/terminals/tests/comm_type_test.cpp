// The communication type a terminal row is left with once its driver and type are chosen.
#include "TerminalCommType.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalCommType, TheOnlyOfferedTypeIsTakenAndOneNotOfferedDropped)
{
    const std::optional<int> none;
    const struct {
        const char *offered;
        std::optional<int> held, left;
    } cases[] = {
        {"1", none, 1},      // a driver with TCP/IP alone: the row gets it
        {"1", 0, 1},         // the new row's default, which that driver does not offer
        {"0", 0, 0},
        {" 2 ;", 3, 2},
        {"1;2;3", none, none}, // several: the clerk chooses
        {"1;2;3", 2, 2},
        {"1;3", 2, none},
        {"1;1", none, 1},
        {"", 2, 2}, // the driver names none: the row keeps its own
        {"", none, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " held " + (c.held ? std::to_string(*c.held) : "none"));
        EXPECT_EQ(commTypeForChoice(QString::fromLatin1(c.offered), c.held), c.left);
    }
}

} // namespace
