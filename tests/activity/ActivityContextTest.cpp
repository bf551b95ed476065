// The kinds, actors and the per-thread context that activity entries are built from.

#include "activity/ActivityContext.h"
#include "activity/ActivityKind.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <thread>

using namespace wf;

TEST(ActivityKinds, AllKindsInTheirOrderWithNamesAndSymbols)
{
    const auto kinds = allCases<ActivityKind>();
    ASSERT_EQ(kinds.size(), 29u);
    EXPECT_EQ(rawValue(kinds.front()), QStringLiteral("move"));
    EXPECT_EQ(rawValue(kinds.back()), QStringLiteral("revokeLink"));
    // The kinds already recorded keep the names they are recorded under.
    EXPECT_EQ(rawValue(ActivityKind::tags), QStringLiteral("tags"));
    EXPECT_EQ(rawValue(ActivityKind::newFolder), QStringLiteral("newFolder"));
    EXPECT_EQ(rawValue(ActivityKind::newFile), QStringLiteral("newFile"));
    EXPECT_EQ(fromRawValue<ActivityKind>(u"deleteForever"), ActivityKind::deleteForever);
    EXPECT_EQ(fromRawValue<ActivityKind>(u"completed"), std::nullopt);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(std::size_t(kinds[i]), i) << "declaration order";
        EXPECT_FALSE(symbol(kinds[i]).isEmpty()) << qPrintable(rawValue(kinds[i]));
    }
    EXPECT_EQ(symbol(ActivityKind::copy), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(symbol(ActivityKind::revokeLink), QStringLiteral("link.badge.plus"));
    EXPECT_EQ(symbol(ActivityKind::cloudRemoveDownload), QStringLiteral("icloud"));
}

TEST(ActivityActors, EqualOnlyInTheSameCaseWithEqualValues)
{
    const ActivityActor actors[] = {
        ActivityActor::user(),
        ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy")),
        ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Other")),
        ActivityActor::claude(),
        ActivityActor::claude(QStringLiteral("s1")),
        ActivityActor::claude(QStringLiteral("")),
        ActivityActor::device(QStringLiteral("Tidy")),
    };
    for (std::size_t i = 0; i < std::size(actors); ++i) {
        for (std::size_t j = 0; j < std::size(actors); ++j)
            EXPECT_EQ(actors[i] == actors[j], i == j) << i << " vs " << j;
    }
    EXPECT_EQ(ActivityActor(), ActivityActor::user());
    EXPECT_EQ(ActivityActor::claude(QStringLiteral("s1")), ActivityActor::claude(QStringLiteral("s1")));
    QSet<ActivityActor> set(std::begin(actors), std::end(actors));
    EXPECT_EQ(set.size(), qsizetype(std::size(actors)));
}

TEST(ActivityContexts, ScopesNestPerThreadAndEndInOrder)
{
    EXPECT_EQ(ActivityContext::current(), ActivityContext());
    {
        ActivityContext::Scope rule({ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy")),
                                     QStringLiteral("older than a week"), std::nullopt, nullptr, false, nullptr});
        EXPECT_EQ(ActivityContext::current().actor.which(), ActivityActor::Case::rule);
        {
            ActivityContext::Scope undo({ActivityActor::user(), std::nullopt, 42, nullptr, false, nullptr});
            EXPECT_EQ(ActivityContext::current().undoes, 42);
            EXPECT_EQ(ActivityContext::current().actor, ActivityActor::user());
            // Another thread sees only what it opened itself.
            ActivityContext seen{ActivityActor::device(QStringLiteral("x")), std::nullopt, std::nullopt, nullptr, false, nullptr};
            std::thread([&seen] { seen = ActivityContext::current(); }).join();
            EXPECT_EQ(seen, ActivityContext());
        }
        EXPECT_EQ(ActivityContext::current().reason, QStringLiteral("older than a week"));
    }
    EXPECT_EQ(ActivityContext::current(), ActivityContext());
}
