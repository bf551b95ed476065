/*
 * Moves a hand-driven clock past a tracker of folder opens and checks which folders it shows, and
 * when. Each test builds a Rig, begins opens on behalf of plain QObjects that stand for panes,
 * advances the clock to absolute times, then reads back the visible set, the pending count or the
 * change signals. An open belongs to the pointer passed to begin, and it counts as pending until
 * it ends, whether shown or not.
 */
#include "model/locations/FolderOpenTracker.h"

#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

const QUrl kA = QUrl::fromLocalFile(QStringLiteral("/data/A"));
const QUrl kB = QUrl::fromLocalFile(QStringLiteral("/data/B"));

// Member order matters: the tracker is built from the clock and the spy from the tracker, so each
// must be declared after what it uses. The panes are heap objects so that a test can destroy one
// midway.
struct Rig {
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    FolderOpenTracker tracker{clock};
    QSignalSpy changes{&tracker, &FolderOpenTracker::visibleChanged};
    std::unique_ptr<QObject> pane1 = std::make_unique<QObject>();
    std::unique_ptr<QObject> pane2 = std::make_unique<QObject>();
};

} // namespace

TEST(FolderOpenTracker, AQuickOpenNeverShows)
{
    Rig rig;
    rig.tracker.begin(rig.pane1.get(), kA);
    rig.clock->advanceTo(299ms);
    rig.tracker.finish(rig.pane1.get());
    rig.clock->advanceTo(5s);
    EXPECT_TRUE(rig.tracker.visible().isEmpty());
    EXPECT_EQ(rig.tracker.pendingCount(), 0);
    EXPECT_EQ(rig.clock->activeTimerCount(), 0) << "the reveal was cancelled";
}

TEST(FolderOpenTracker, ASlowOpenShowsAfterThreeTenthsUntilItEnds)
{
    Rig rig;
    rig.tracker.begin(rig.pane1.get(), kA);
    rig.clock->advanceTo(299ms);
    EXPECT_TRUE(rig.tracker.visible().isEmpty());
    EXPECT_EQ(rig.changes.count(), 0);
    rig.clock->advanceTo(300ms);
    EXPECT_EQ(rig.tracker.visible(), QSet<QUrl>{kA});
    EXPECT_EQ(rig.changes.count(), 1);
    rig.tracker.finish(rig.pane1.get());
    EXPECT_TRUE(rig.tracker.visible().isEmpty());
    EXPECT_EQ(rig.changes.count(), 2);
}

TEST(FolderOpenTracker, TwoPanesOpeningOneFolderKeepItUntilBothFinish)
{
    Rig rig;
    rig.tracker.begin(rig.pane1.get(), kA);
    rig.clock->advanceTo(100ms);
    rig.tracker.begin(rig.pane2.get(), kA);
    // The two opens reach their 300 ms at 300 ms and 400 ms on the clock, so both are past the
    // delay here and share one entry.
    rig.clock->advanceTo(1s);
    EXPECT_EQ(rig.tracker.visible(), QSet<QUrl>{kA});
    rig.tracker.finish(rig.pane1.get());
    EXPECT_EQ(rig.tracker.visible(), QSet<QUrl>{kA}) << "the other pane still opens it";
    rig.tracker.finish(rig.pane2.get());
    EXPECT_TRUE(rig.tracker.visible().isEmpty());
}

TEST(FolderOpenTracker, ASecondOpenByOnePaneEndsTheFirst)
{
    Rig rig;
    rig.tracker.begin(rig.pane1.get(), kA);
    rig.clock->advanceTo(400ms);
    ASSERT_EQ(rig.tracker.visible(), QSet<QUrl>{kA});
    rig.tracker.begin(rig.pane1.get(), kB);
    EXPECT_TRUE(rig.tracker.visible().isEmpty()) << "A left with its open";
    // B began at 400 ms, so its own delay ends at 700 ms. At 650 ms it is only 250 ms old; a delay
    // carried over from A would have shown it already.
    rig.clock->advanceTo(650ms);
    EXPECT_TRUE(rig.tracker.visible().isEmpty());
    rig.clock->advanceTo(700ms);
    EXPECT_EQ(rig.tracker.visible(), QSet<QUrl>{kB});
    EXPECT_EQ(rig.tracker.pendingCount(), 1);
}

TEST(FolderOpenTracker, AReleasedPaneIsPrunedAtTheNextCallOrReveal)
{
    struct Case {
        const char *name;
        std::function<void(Rig &)> next; // what the other pane does after pane1 is released
        // Makes pane2 begin before pane1 is released. A begin after the release would itself
        // prune, and the reveal would prove nothing.
        bool revealOfOther;
        int pendingAfter; // pane2's open, if any
    };
    // In the first case B begins at 400 ms and is still hidden at the check, but it already counts
    // as pending, hence 1.
    const Case cases[] = {
        {"at the next begin", [](Rig &r) { r.tracker.begin(r.pane2.get(), kB); }, false, 1},
        {"at the next finish", [](Rig &r) { r.tracker.finish(r.pane2.get()); }, false, 0},
        {"at another pane's reveal", [](Rig &r) { r.clock->advanceTo(1s); }, true, 1},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.tracker.begin(rig.pane1.get(), kA);
        rig.clock->advanceTo(400ms);
        ASSERT_TRUE(rig.tracker.visible().contains(kA)) << c.name;
        if (c.revealOfOther)
            rig.tracker.begin(rig.pane2.get(), kB); // reveals at 700 ms
        rig.pane1.reset();
        EXPECT_TRUE(rig.tracker.visible().contains(kA)) << c.name << ": nothing notices the release by itself";
        c.next(rig);
        EXPECT_FALSE(rig.tracker.visible().contains(kA)) << c.name;
        EXPECT_EQ(rig.tracker.pendingCount(), c.pendingAfter) << c.name;
    }
}

TEST(FolderOpenTracker, FinishWithoutAnOpenOnlyPrunes)
{
    Rig rig;
    rig.tracker.finish(rig.pane1.get());
    EXPECT_EQ(rig.changes.count(), 0);
    EXPECT_EQ(rig.tracker.pendingCount(), 0);

    rig.tracker.begin(rig.pane2.get(), kB);
    rig.clock->advanceTo(1s);
    rig.tracker.finish(rig.pane1.get());
    EXPECT_EQ(rig.tracker.visible(), QSet<QUrl>{kB}) << "another owner's open is left alone";
}

TEST(FolderOpenTracker, SettingAnEqualSetAnnouncesNothing)
{
    Rig rig;
    rig.tracker.setVisible({kA});
    EXPECT_EQ(rig.changes.count(), 1);
    rig.tracker.setVisible({kA});
    EXPECT_EQ(rig.changes.count(), 1);
    // Reads by property name, which also checks that the set is reachable through Qt's meta-object
    // system.
    EXPECT_EQ(rig.tracker.property("visible").value<QSet<QUrl>>(), QSet<QUrl>{kA});
}
