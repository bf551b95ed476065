// The end of a drag that began in the app: the archive-entry flag always goes, and drags that
// another application took count towards the Drawer's one introduction.

#include "archives/ArchiveEntryPromise.h"
#include "drawer/DrawerService.h"
#include "operations/PendingDrop.h"
#include "platform/DefaultsStore.h"
#include "ui/IslandNoticeService.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(DragEnd, DragsIntoOtherApplicationsIntroduceTheDrawerOnce)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    // The shared service is dropped after the new store is in place, so that nothing it kept from
    // an earlier test carries over.
    DrawerService::resetSharedForTesting();
    IslandNoticeService &island = IslandNoticeService::shared();
    island.dismissNotice();
    const QString dragsOut = QStringLiteral("Wrenfold.drawer.dragsOut");
    const QString mentioned = QStringLiteral("Wrenfold.drawer.mentioned");
    const QString introduction = QStringLiteral("Grab files without leaving the app you are in");

    // One drag and the state expected after it. The rows share one store and run in order, so each
    // starts from what the rows before it left.
    struct Case {
        const char *name;
        Qt::DropAction action;
        bool outside;
        // nullopt means the count was never written, which is not the same as a stored 0.
        std::optional<qint64> dragsOutAfter;
        bool mentionedAfter;
        bool noticeAfter;
    };
    // Only accepted drags that ended outside count, whatever the action: copy, move and link bring
    // the count to 1, 2 and 3. The refusal in between leaves it at 1. The third shows the notice
    // and sets the mentioned flag, after which the count stays at 3.
    const Case cases[] = {
        {"refused outside", Qt::IgnoreAction, true, std::nullopt, false, false},
        {"copied into one of our windows", Qt::CopyAction, false, std::nullopt, false, false},
        {"moved into one of our windows", Qt::MoveAction, false, std::nullopt, false, false},
        {"first copy into another application", Qt::CopyAction, true, 1, false, false},
        {"refused again", Qt::IgnoreAction, true, 1, false, false},
        {"a move into another application", Qt::MoveAction, true, 2, false, false},
        {"the third: the Drawer introduces itself", Qt::LinkAction, true, 3, true, true},
        {"after that nothing is counted", Qt::CopyAction, true, 3, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Raised anew for each row, so the check below sees this drag's end clear it.
        ArchiveEntryPromise::setDragInProgress(true);
        handleDragEnded(c.action, c.outside);
        EXPECT_FALSE(ArchiveEntryPromise::dragInProgress()) << "cleared whatever happened";
        EXPECT_EQ(store.intValue(dragsOut), c.dragsOutAfter);
        EXPECT_EQ(store.boolValue(mentioned).value_or(false), c.mentionedAfter);
        EXPECT_EQ(island.notice().has_value(), c.noticeAfter);
        if (island.notice()) {
            EXPECT_EQ(island.notice()->title, introduction);
            EXPECT_EQ(island.notice()->tone, IslandNoticeService::Tone::accent);
            EXPECT_TRUE(island.notice()->autoDismiss.has_value());
            ASSERT_TRUE(island.notice()->secondary);
            // The handler is copied out first, because calling it dismisses the notice that owns
            // it.
            const std::function<void()> gotIt = island.notice()->secondary->handler;
            gotIt();
            EXPECT_FALSE(island.notice());
        }
    }

    // Mentioned already, in an earlier run: never again, whatever the count says.
    store.setInt(dragsOut, 0);
    // Three accepted drags from 0 would reach the threshold, so a count still at 0 shows that the
    // mentioned flag is tested before counting.
    handleDragEnded(Qt::CopyAction, true);
    handleDragEnded(Qt::CopyAction, true);
    handleDragEnded(Qt::CopyAction, true);
    EXPECT_EQ(store.intValue(dragsOut), 0);
    EXPECT_FALSE(island.notice());

    platform::DefaultsStore::setShared(nullptr);
    DrawerService::resetSharedForTesting();
}
