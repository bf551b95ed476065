/*
 * Replays short drag scripts against a fresh drop state and compares the whole result with an
 * expected one, so a flag or caret that changes by accident fails as surely as one that does not
 * change. Each rule becomes its own named test through value parameterisation. Plain tests after
 * that cover reading text from a payload and the list rules for resetting and offering actions.
 */
#include "settings/ActionLayoutDropState.h"
#include "settings/CustomizationsLayout.h"

#include <gtest/gtest.h>

#include <functional>

namespace wf {
namespace {

using State = ActionLayoutDropState;

struct RuleCase {
    const char *name;
    std::function<void(State &)> run;
    State after;
};

// Spells out all four fields, so a rule also states what must stay untouched; an empty `before`
// means no caret stands before an item.
State with(bool bar, bool pool, std::optional<QString> before, bool end)
{
    State state;
    state.barTargeted = bar;
    state.poolTargeted = pool;
    state.insertBeforeID = std::move(before);
    state.insertAtEnd = end;
    return state;
}

// Defined above the table because namespace-scope objects in one file are initialised in order,
// and the table copies these strings.
const QString share = QStringLiteral("share");
const QString sort = QStringLiteral("sort");

// A script that skips `enterRow` expects `barTargeted` to stay false: entering share, then sort,
// then leaving share ends with only the caret before sort.
const RuleCase kRules[] = {
    {"entering the row over no item puts the caret at the end", [](State &s) { s.enterRow(); }, with(true, false, {}, true)},
    {"entering an item moves the caret before it", [](State &s) { s.enterRow(); s.enterItem(share); },
     with(true, false, share, false)},
    {"the row entered again while a caret stands keeps it there",
     [](State &s) { s.enterItem(share); s.enterRow(); }, with(true, false, share, false)},
    {"leaving an item the caret has moved on from keeps the new caret",
     [](State &s) { s.enterItem(share); s.enterItem(sort); s.leaveItem(share); }, with(false, false, sort, false)},
    {"leaving the item the caret stands before clears it",
     [](State &s) { s.enterItem(share); s.leaveItem(share); }, with(false, false, {}, false)},
    {"leaving the row clears both carets whatever came last",
     [](State &s) { s.enterRow(); s.enterItem(share); s.enterItem(sort); s.leaveRow(); }, with(false, false, {}, false)},
    {"a drop on the row clears the carets and leaves the pool alone",
     [](State &s) { s.enterPool(); s.enterRow(); s.enterItem(share); s.droppedOnRow(); }, with(true, true, {}, false)},
    {"the pool follows entering and leaving alone", [](State &s) { s.enterItem(share); s.enterPool(); s.leavePool(); },
     with(false, false, share, false)},
};

class ActionLayoutDropStateTest : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(ActionLayoutDropStateTest, FollowsTheDrag)
{
    State state;
    GetParam().run(state);
    EXPECT_EQ(state, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Rules, ActionLayoutDropStateTest, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase> &info) {
                             std::string name;
                             // Test names cannot hold spaces, so only letters and digits are kept;
                             // two rules must still differ after that.
                             for (const char *p = info.param.name; *p; ++p) {
                                 // The cast matters because `isalnum` is undefined for negative
                                 // char values.
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             }
                             return name;
                         });

TEST(ActionLayoutDropStateTest, OnlyAPayloadWithTextHandsAStringOn)
{
    EXPECT_EQ(State::firstString(std::nullopt), std::nullopt);
    EXPECT_EQ(State::firstString(QString()), std::nullopt);
    EXPECT_EQ(State::firstString(QStringLiteral("hello")), QStringLiteral("hello"));
}

TEST(CustomizationsLayoutTest, ANewOrderOfTheDefaultsCanBeReset)
{
    const QStringList defaults{"newFolder", "newFile", "share"};
    EXPECT_FALSE(CustomizationsLayout::canReset(defaults, defaults));
    // Order counts as well as membership: the same three names rearranged differ from the
    // defaults.
    EXPECT_TRUE(CustomizationsLayout::canReset({"newFile", "newFolder", "share"}, defaults));
    EXPECT_TRUE(CustomizationsLayout::canReset({"newFolder", "newFile"}, defaults));
    EXPECT_TRUE(CustomizationsLayout::canReset({}, defaults));
    // The predicate returns true for names to keep, so both airDrop entries go and share remains.
    EXPECT_EQ(CustomizationsLayout::offered({"airDrop", "share", "airDrop"}, [](const QString &name) { return name != "airDrop"; }),
              QStringList{"share"});
}

} // namespace
} // namespace wf
