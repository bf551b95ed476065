// A move whose undo ended part-way (the app killed, or the disk full): what the Activity page
// offers for it and for the undo that was cut short, and what each offer does on disk.

#include "activity/ActivityActions.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "activity/ActivityUndoCheck.h"
#include "activity/widgets/ActivityRowPainters.h"
#include "operations/ActivityUndo.h"
#include "platform/AlertService.h"
#include "platform/PosixError.h"
#include "window/ActivityPageModel.h"
#include "support/TaskSupport.h"

#include "IdleQueueServices.h"
#include "RecordedEntries.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

using namespace wf;
using namespace wf::test;

namespace {

class UndoPartlyPutBack : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        ActivityLog::installFileModelHooks();
        ActivityLog::clearEntries();
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    }
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        drainPools();
        IdleQueueTest::TearDown();
    }

    static QString name(int i) { return QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')); }
    int countIn(const QString &relative) const { return int(QDir(at(relative)).entryList(QDir::Files).size()); }

    /// The facts the Activity page works out for `entry`, and its row as painted with them.
    static ActivityEntryRowPainter row(const ActivityEntry &entry)
    {
        const QList<std::pair<qint64, ActivityRowFacts>> facts = ActivityPageModel::computeFacts({entry});
        EXPECT_EQ(facts.size(), 1);
        return ActivityEntryRowPainter(entry, facts.value(0).second, ActivityRowLine{});
    }
};

TEST_F(UndoPartlyPutBack, TheMoveStaysUndoableForWhatIsLeftAndTheCutShortUndoRedoesWhatItPutBack)
{
    constexpr int kFiles = 20;
    constexpr int kBack = 12;
    struct Case {
        const char *name;
        bool fullDisk;   ///< the undo's other items failed for space, else the app was killed
        bool redoFirst;  ///< the cut-short undo is undone before the move is
    };
    const Case cases[] = {
        {"killed, then the rest undone", false, false},
        {"the disk full, then the rest undone", true, false},
        {"killed, then the undo redone", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        QDir(at(QStringLiteral("src"))).removeRecursively();
        QDir(at(QStringLiteral("dst"))).removeRecursively();
        tree.dir(QStringLiteral("src"));
        QList<ActivityItem> items;
        for (int i = 0; i < kFiles; ++i) {
            tree.file(QStringLiteral("dst/") + name(i), name(i).toUtf8());
            items.append(ActivityItem::make(url(QStringLiteral("src/") + name(i)), url(QStringLiteral("dst/") + name(i))));
        }
        const ActivityEntry move = recordedEntry(ActivityKind::move, items);

        // The undo that ended part-way, as it records itself: the first kBack went back.
        ActivityEntry cut;
        cut.date = QDateTime::currentDateTimeUtc();
        cut.kind = ActivityKind::move;
        cut.undoes = move.id;
        for (int i = 0; i < kFiles; ++i) {
            const QString there = at(QStringLiteral("dst/") + name(i));
            const QString back = at(QStringLiteral("src/") + name(i));
            ActivityItem item = ActivityItem::make(platform::fileUrl(there), platform::fileUrl(back));
            if (i < kBack) {
                ASSERT_EQ(std::rename(qPrintable(there), qPrintable(back)), 0);
            } else if (c.fullDisk) {
                item.failed = platform::PosixError::fromErrno(ENOSPC).description;
            } else {
                item.cancelled = true;
            }
            items[i] = item;
        }
        cut.items = items;
        cut.status = cut.derivedStatus();
        const ActivityEntry undo = storedEntry(ActivityLog::record(cut).id);

        const ActivityEntry moveNow = storedEntry(move.id);
        EXPECT_FALSE(moveNow.undoneBy);
        const ActivityEntryRowPainter moveRow = row(moveNow);
        EXPECT_EQ(moveRow.facts().availability, ActivityAvailability::undoable);
        ASSERT_TRUE(moveRow.chip());
        EXPECT_EQ(moveRow.chip()->title(), QStringLiteral("8 of 20 can still be put back"));
        EXPECT_TRUE(moveRow.buttons().contains(ActivityRowPart::undo));

        const ActivityEntryRowPainter undoRow = row(undo);
        EXPECT_EQ(undoRow.facts().availability, ActivityAvailability::undoable);
        EXPECT_TRUE(undoRow.buttons().contains(ActivityRowPart::redo)) << "offered as a redo of what it put back";
        EXPECT_FALSE(undoRow.buttons().contains(ActivityRowPart::undo));
        EXPECT_FALSE(ActivityUndoCheck::of(undo).needsAnAnswer()) << "the items it never moved are not missing";

        if (c.redoFirst) {
            const ActivityUndoResult redone = finish(ActivityActions::undo(undo));
            QCoreApplication::processEvents();
            EXPECT_EQ(redone.count, kBack);
            EXPECT_TRUE(redone.notRestored.isEmpty());
            EXPECT_EQ(countIn(QStringLiteral("dst")), kFiles);
            const ActivityEntry again = storedEntry(move.id);
            EXPECT_TRUE(std::ranges::none_of(again.items, [](const ActivityItem &item) { return item.putBack.value_or(false); }))
                << "what was done again is where the move left it";
            EXPECT_FALSE(row(again).chip());
        }
        const ActivityUndoResult rest = finish(ActivityActions::undo(storedEntry(move.id)));
        QCoreApplication::processEvents();
        EXPECT_EQ(rest.count, c.redoFirst ? kFiles : kFiles - kBack);
        EXPECT_TRUE(rest.notRestored.isEmpty()) << "none of them no longer there";
        EXPECT_EQ(countIn(QStringLiteral("src")), kFiles);
        EXPECT_EQ(countIn(QStringLiteral("dst")), 0);
        EXPECT_TRUE(storedEntry(move.id).undoneBy);
    }
}

} // namespace
