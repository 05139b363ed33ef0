// The rules of the script manager window's actions.
#include "ScriptRights.h"
#include "ScriptsTestUtil.h"

namespace {

// Each row of the table gives a selection and three flags, then the four actions expected to be
// enabled.
TEST(ScriptManagerRules, ActionsByTheSelectionTheRightAndMaintenance)
{
    using S = TScriptSelection;
    // Without the right nothing is enabled, not even in maintenance. Creating needs only the
    // right, running and deleting also need a selected script, and editing a system script needs
    // maintenance as well.
    const struct {
        S selection;
        bool system, right, maintenance;
        bool run, create, edit, deleteButton;
    } cases[] = {
        {S::None, false, true, false, false, true, false, false},
        {S::Category, false, true, false, false, true, false, false},
        {S::Script, false, true, false, true, true, true, true},
        {S::Script, true, true, false, true, true, false, true},
        {S::Script, true, true, true, true, true, true, true},
        {S::Script, false, false, true, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.selection) << c.system << c.right << c.maintenance);
        const TScriptManagerActions a = scriptManagerActions(c.selection, c.system, c.right, c.maintenance);
        EXPECT_EQ(a.run, c.run);
        EXPECT_EQ(a.create, c.create);
        EXPECT_EQ(a.edit, c.edit);
        EXPECT_EQ(a.deleteButton, c.deleteButton);
    }
}

TEST(ScriptManagerRules, ARightThatCannotBeReadDenies)
{
    // The first call returns the check and the second pair of parentheses runs it.
    EXPECT_FALSE(editScriptsRight(nullptr)());
}

} // namespace
