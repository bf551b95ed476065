// The Activity page's filter tokens: their order and titles as the search field's chips show
// them, and switching filters on and off.

#include "activity/ActivityFilters.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

using Kind = ActivityFilters::Kind;
using Initiator = ActivityFilters::Initiator;
using Outcome = ActivityFilters::Outcome;

QStringList chips(const ActivityFilters &filters)
{
    QStringList list;
    for (const ActivityFilters::Token &token : filters.tokens())
        list.append(token.groupTitle() + u':' + token.title());
    return list;
}

} // namespace

TEST(ActivityFilters, TokensGoByGroupThenDeclarationOrder)
{
    ActivityFilters filters;
    // Switched on out of order: the tokens still list kinds, initiators, outcomes, each group in
    // declaration order.
    for (const ActivityFilters::Token token : {ActivityFilters::Token{Outcome::failed}, ActivityFilters::Token{Initiator::rules},
                                               ActivityFilters::Token{Kind::other}, ActivityFilters::Token{Initiator::you},
                                               ActivityFilters::Token{Kind::copied}})
        filters.toggle(token);
    EXPECT_EQ(chips(filters), (QStringList{QStringLiteral("Kind:Copied"), QStringLiteral("Kind:Other"), QStringLiteral("By:You"),
                                           QStringLiteral("By:Rules"), QStringLiteral("Status:Failed")}));
    EXPECT_EQ(filters.count(), 5);

    QStringList titles;
    for (const auto &entry : rawValueTable<Kind>)
        titles.append(title(entry.value));
    for (const auto &entry : rawValueTable<Initiator>)
        titles.append(title(entry.value));
    for (const auto &entry : rawValueTable<Outcome>)
        titles.append(title(entry.value));
    EXPECT_EQ(titles.join(u','), QStringLiteral("Copied,Moved,Renamed,Deleted,Extracted,Other,You,Rules,AI Agents,"
                                                "Completed,Failed,Partly Completed,Cancelled,Undone"));
}

TEST(ActivityFilters, ToggleAddsAndRemovesInItsOwnGroupOnly)
{
    ActivityFilters filters;
    filters.kinds = {Kind::moved};
    const ActivityFilters before = filters;

    const ActivityFilters::Token partial{Outcome::partial};
    filters.toggle(partial);
    EXPECT_TRUE(filters.contains(partial));
    EXPECT_EQ(filters.outcomes, QSet<Outcome>{Outcome::partial});
    EXPECT_EQ(filters.kinds, before.kinds);
    EXPECT_TRUE(filters.initiators.isEmpty());

    filters.toggle(partial);
    EXPECT_TRUE(filters == before) << "toggling twice gives back the value before";

    filters.toggle({Kind::moved});
    EXPECT_TRUE(filters == ActivityFilters{});
    EXPECT_FALSE(ActivityFilters::Token{Kind::moved} == ActivityFilters::Token{Kind::copied});
}
