// The program's answers to the restructuring's questions go through the
// message boxes: the warning about other users defaults to Cancel.

#include "GMessags.h"
#include "TRestructuringDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(RestructuringDialogs, WarningAboutOtherUsersDefaultsToCancel)
{
    std::optional<TMessageRequest> seen;
    TMsgButton answer = TMsgButton::Cancel;
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
        seen = request;
        return std::optional<TMsgButton>(answer);
    });
    TRestructuringDialogs dialogs;
    EXPECT_FALSE(dialogs.confirmWhileOthersConnected(QStringLiteral("Jiní uživatelé")));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->kind, TMsgKind::WarnQuest);
    EXPECT_EQ(seen->defaultButton, TMsgButton::Cancel);
    answer = TMsgButton::Ok;
    EXPECT_TRUE(dialogs.confirmWhileOthersConnected(QStringLiteral("Jiní uživatelé")));
    setMessageHandler(previous);
}

} // namespace
