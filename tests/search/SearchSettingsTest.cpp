// The Search page of the settings: its texts in each state of the index, the Scan Again button,
// the everything switch handing the scope of that moment to the store, and pictures to look at.

#include "search/widgets/SearchSettings.h"

#include "platform/DefaultsStore.h"
#include "search/SearchIndex.h"

#include "RecordingIndexStore.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "support/TestSupport.h"
#include "ui/OnboardingState.h"
#include "ui/ThemeTestSupport.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using State = IndexStore::State;

namespace {


// SearchIndex and the shared onboarding state live for the whole process, so each test must start
// from a reset index and leave one behind. Tests then play the store: startIndex() catches the
// status callback, and reportStatus() calls it.
class SearchSettingsTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        OnboardingState::setShared(&onboarding);
        SearchIndex::shared().resetForTesting();
    }
    void TearDown() override
    {
        // Undoes SetUp() in reverse. The index is reset while the onboarding state is still set,
        // and the shared pointer is cleared because `onboarding` is a member that dies with the
        // fixture.
        SearchIndex::shared().resetForTesting();
        OnboardingState::setShared(nullptr);
        ThemeServiceTest::TearDown();
    }

    /// Starts the front with a recording store whose reports the test makes.
    void startIndex()
    {
        // The factory must be set before start(), which is where the store gets made. It captures
        // the fixture, so the reset in TearDown() has to come before the fixture goes.
        SearchIndex::shared().setStoreFactoryForTesting([this](const IndexScope &, IndexStore::StatusCallback onStatus) {
            report = std::move(onStatus);
            auto store = std::make_shared<RecordingIndexStore>();
            // A plain pointer beside the shared one handed to the index. It does not keep the
            // store alive and is valid only as long as the index holds it.
            recording = store.get();
            return store;
        });
        onboarding.complete();
        SearchIndex::shared().start();
    }
    void reportStatus(State state, qint64 count)
    {
        // A report reaches the page through a queued call, so the queue is delivered before
        // anything is read from the page. `report` is empty until startIndex() has run.
        report(state, count);
        platform::ManualTimeSource::deliverQueuedCalls();
    }

    OnboardingState onboarding{defaults};
    IndexStore::StatusCallback report;
    RecordingIndexStore *recording = nullptr;
};

} // namespace

TEST_F(SearchSettingsTest, TheStatusRowFollowsTheIndex)
{
    startIndex();
    SearchSettings page(SearchIndex::shared());
    EXPECT_TRUE(recording->scopes.isEmpty() && recording->rebuilds == 0) << "opening the page asks nothing";
    struct Case {
        State state;
        qint64 count;
        const char *text;
        bool enabled;
    };
    // The rows run on one page, so each also tests the change from the row before. Going from
    // ready to building with the same count of 1234567 must bring back "Getting ready…", so the
    // state decides and not the count. Catching up counts as ready.
    const Case cases[] = {
        {State::stopped, 0, "Getting ready…", false},
        {State::building, 0, "Getting ready…", false},
        {State::catchingUp, 1234567, "1234567 items ready to search", true},
        {State::ready, 1234567, "1234567 items ready to search", true},
        {State::building, 1234567, "Getting ready…", false},
        {State::ready, 1, "1 item ready to search", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        reportStatus(c.state, c.count);
        EXPECT_EQ(page.statusText(), QString::fromUtf8(c.text));
        EXPECT_EQ(page.scanAgainButton()->isEnabled(), c.enabled);
    }
    // The last row left the index ready. A disabled button would ignore the click.
    QTest::mouseClick(page.scanAgainButton(), Qt::LeftButton);
    EXPECT_EQ(recording->rebuilds, 1);
    EXPECT_EQ(page.scanAgainButton()->text(), QStringLiteral("Scan Again"));
    EXPECT_EQ(page.scanAgainButton()->pillStyle(), (PillButtonStyle{false, std::nullopt, true, false}));
}

TEST_F(SearchSettingsTest, TheSwitchHandsTheScopeOfThatMomentToTheStore)
{
    {
        // This page exists before any store does, and its block ends before the index starts. The
        // click can only be saved in the defaults.
        SearchSettings before(SearchIndex::shared());
        before.show();
        QTest::mouseClick(before.everythingToggle(), Qt::LeftButton);
        EXPECT_EQ(defaults.boolValue(QLatin1StringView(SearchIndex::kIndexEverythingKey)), true) << "without a store, only stored";
    }

    startIndex();
    SearchSettings page(SearchIndex::shared());
    page.show();
    // The value saved by the first page is read back, so this click turns the switch off.
    EXPECT_TRUE(page.everythingToggle()->isChecked());
    QTest::mouseClick(page.everythingToggle(), Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue(QLatin1StringView(SearchIndex::kIndexEverythingKey)), false);
    // One scope only: the click made before the store existed is not handed over afterwards.
    ASSERT_EQ(recording->scopes.size(), 1);
    EXPECT_EQ(recording->scopes.first(), SearchIndex::currentScope());
    EXPECT_FALSE(recording->scopes.first().includesEverything);

    defaults.setBool(QLatin1StringView(SearchIndex::kIndexEverythingKey), true); // changed elsewhere
    // The page and the store both follow a change of the stored value that did not come from the
    // switch.
    EXPECT_TRUE(page.everythingToggle()->isChecked());
    ASSERT_EQ(recording->scopes.size(), 2);
    EXPECT_TRUE(recording->scopes.last().includesEverything);
}

TEST_F(SearchSettingsTest, RendersForReview)
{
    // Saved beside the build for a person to look at; the test only checks that it renders.
    startIndex();
    // No theme stands for the system look and is named "system" in the file, so two themes and two
    // states make four pictures, such as "search-settings-system-building.png".
    for (const std::optional<const char *> theme : {std::optional<const char *>(), std::optional<const char *>("orchid")}) {
        use(theme);
        for (const auto &[state, name] : {std::pair{State::building, "building"}, std::pair{State::ready, "ready"}}) {
            reportStatus(state, 48213);
            SearchSettings page(SearchIndex::shared());
            page.resize(620, 300);
            page.show();
            const QPixmap shot = page.grab();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(shot.save(QStringLiteral(WF_BINARY_DIR "/search-settings-%1-%2.png").arg(QLatin1String(theme.value_or("system")), QLatin1String(name))));
        }
    }
}
