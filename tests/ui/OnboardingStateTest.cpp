#include "platform/DefaultsStore.h"
#include "ui/OnboardingPage.h"
#include "ui/OnboardingState.h"

#include "support/TestSupport.h"

#include <QtCore/QSet>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(OnboardingStateTest, ReadsBothFlagsAsStoredAndAnythingElseAsFalse)
{
    struct Case {
        const char *name;
        QVariant completed;
        QVariant tourSeen;
        bool isCompleted;
        bool isTourSeen;
    };
    const Case cases[] = {
        {"nothing stored: new", {}, {}, false, false},
        {"tour seen", {}, true, false, true},
        {"completed", true, true, true, true},
        {"stored false", false, false, false, false},
        {"another type than a Bool reads as absent", QVariant::fromValue<qlonglong>(1), QStringLiteral("true"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        if (c.completed.isValid())
            defaults.set(OnboardingState::kCompletedKey, c.completed);
        if (c.tourSeen.isValid())
            defaults.set(OnboardingState::kTourSeenKey, c.tourSeen);
        const OnboardingState state(defaults);
        EXPECT_EQ(state.isCompleted(), c.isCompleted);
        EXPECT_EQ(state.tourSeen(), c.isTourSeen);
    }
}

TEST(OnboardingStateTest, EachFlagIsStoredOnceUnderItsUnprefixedKeyAndSurvivesARestart)
{
    platform::MemoryDefaultsStore defaults;
    QStringList writes;
    QObject::connect(&defaults, &platform::DefaultsStore::valueChanged, [&](const QString &key) { writes << key; });
    {
        OnboardingState state(defaults);
        QSignalSpy tourSeen(&state, &OnboardingState::tourSeenChanged);
        QSignalSpy completed(&state, &OnboardingState::isCompletedChanged);
        state.markTourSeen();
        state.markTourSeen();
        EXPECT_EQ(tourSeen.count(), 1);
        EXPECT_EQ(defaults.boolValue(QStringLiteral("onboarding.tourSeen.v1")), true);
        EXPECT_FALSE(defaults.contains(QStringLiteral("onboarding.completed.v1")));

        state.complete();
        state.complete();
        EXPECT_EQ(completed.count(), 1) << "a second complete() notifies nobody";
        EXPECT_EQ(writes, (QStringList{"onboarding.tourSeen.v1", "onboarding.completed.v1"})) << "and writes nothing";
    }
    const OnboardingState relaunched(defaults);
    EXPECT_TRUE(relaunched.tourSeen());
    EXPECT_TRUE(relaunched.isCompleted());
}

TEST(OnboardingStateTest, TheSharedStateCanBeReplacedAndRestored)
{
    OnboardingState &before = OnboardingState::shared();
    platform::MemoryDefaultsStore defaults;
    OnboardingState mine(defaults);
    OnboardingState::setShared(&mine);
    EXPECT_EQ(&OnboardingState::shared(), &mine);
    OnboardingState::setShared(&before);
    EXPECT_EQ(&OnboardingState::shared(), &before);
}

TEST(OnboardingStateTest, TheTourHasItsPagesWithTheirSymbolsAndNoMacOnlyPromises)
{
    const QList<OnboardingPage> &tour = OnboardingPage::tour();
    ASSERT_EQ(tour.size(), 5);
    EXPECT_EQ(&OnboardingPage::tour(), &tour) << "built once, shared";
    const QStringList symbols{"sparkles", "rectangle.split.2x1", "network", "cloud.fill", "wand.and.stars"};
    const QList<int> highlightCounts{3, 3, 3, 2, 4};
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < tour.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tour[i].symbol, symbols[i]);
        EXPECT_EQ(tour[i].usesAppIcon, i == 0);
        EXPECT_EQ(tour[i].highlights.size(), highlightCounts[i]);
        ids.insert(tour[i].id);
        for (const OnboardingHighlight &highlight : tour[i].highlights) {
            ids.insert(highlight.id);
            // Share links are not offered yet.
            for (const char *word : {"macOS", "Mac", "iCloud", "Finder", "Apple", "link"})
                EXPECT_FALSE(highlight.text.contains(QLatin1String(word))) << qPrintable(highlight.text);
        }
        for (const char *word : {"macOS", "Mac", "iCloud", "Finder", "Apple"})
            EXPECT_FALSE(tour[i].subtitle.contains(QLatin1String(word))) << qPrintable(tour[i].subtitle);
    }
    EXPECT_EQ(ids.size(), 5 + 3 + 3 + 3 + 2 + 4) << "every page and highlight has its own id";
    EXPECT_EQ(tour[0].subtitle, QStringLiteral("The native file manager your Linux desktop deserves: fast, beautiful, and built for it."));
}

} // namespace
} // namespace wf::test
