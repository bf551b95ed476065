// The island's activity row: Show and Undo while hovered, the undo availability worked out
// once off the GUI thread, undone entries, and the time texts.

#include "activity/ActivityActions.h"
#include "activity/ActivityDayName.h"
#include "operations/widgets/IslandActivityRow.h"
#include "activity/widgets/ActivityChipView.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/ControlColors.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QSemaphore>
#include <QtGui/QEnterEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <atomic>

namespace wf::test {
namespace {

using Availability = ActivityAvailability;

// One finished-looking entry with a single item, a.txt going from /home/me to /home/me/Archive.
// Nothing here creates those paths on disk. The tests change the returned copy (kind, status,
// undoneBy, place, items) to reach the case they need.
ActivityEntry entryWithLocalFiles(ActivityKind kind = ActivityKind::move)
{
    ActivityEntry entry;
    entry.id = 42;
    entry.date = QDateTime::currentDateTime();
    entry.kind = kind;
    ActivityItem item;
    item.name = QStringLiteral("a.txt");
    item.from = QStringLiteral("/home/me/a.txt");
    item.to = QStringLiteral("/home/me/Archive/a.txt");
    entry.items = {item};
    return entry;
}

void enter(QWidget &row)
{
    // QEnterEvent takes the local, scene and global position; one point serves for all three.
    // sendEvent handles the event before it returns and does not take ownership, so an event on
    // the stack is fine and the buttons can be checked straight after the call.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &event);
}

void leave(QWidget &row)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &event);
}

// Finds a button by its object name. A button that does not exist counts as not shown.
bool shows(const QWidget &row, const char *name)
{
    const auto *button = row.findChild<QWidget *>(QLatin1String(name));
    // Asks relative to the row: isVisibleTo leaves out whether the row itself is on screen, so the
    // answer depends on the button and what lies between it and the row.
    return button && button->isVisibleTo(&row);
}

/// The availability is worked out on the shared pool: waits for the pool itself, however slow
/// the machine, then only for the answer's queued delivery to this thread.
bool availabilityArrives(const IslandActivityRow &row)
{
    drainPools();
    return waitUntil([&] { return row.availability().has_value(); }, 30000);
}

// Replaces the working-out of the availability with a scripted answer, counts how often it is
// asked for, and can hold the answer back. The hook runs on a pool thread while the test runs on
// the GUI thread, hence the atomics and the semaphore.
class IslandActivityRowTest : public ::testing::Test
{
protected:
    std::atomic<int> asked{0};
    std::atomic<Availability> scripted{Availability::undoable};
    // While held, the working-out waits for release(): a fast pool could otherwise answer
    // before the row is first looked at.
    std::atomic<bool> held{false};
    QSemaphore gate;

    // The hook captures the fixture, so it must not outlive it; TearDown takes it out again.
    void SetUp() override
    {
        ActivityActions::setAvailabilityForTesting([this](const ActivityEntry &) {
            ++asked;
            if (held.load())
                gate.acquire();
            return scripted.load();
        });
    }
    // Lets waiting workers go on. The flag is cleared first so that later calls no longer wait;
    // the permits then serve a worker that had already read the flag as true, even if it has not
    // reached acquire yet. Permits left over stay in the gate, so setting held again in the same
    // test would not block.
    void release()
    {
        held = false;
        gate.release(1000);
    }
    // The order matters. A test that ends early may leave a worker in acquire, and draining the
    // pool before releasing it would wait forever. The hook goes last, once no worker can still be
    // using the fixture.
    void TearDown() override
    {
        release();
        drainPools();
        ActivityActions::setAvailabilityForTesting({});
    }
};

TEST_F(IslandActivityRowTest, ShowAtOnceUndoOnceTheAvailabilityIsKnownAndWorkedOutOnce)
{
    IslandActivityRow row(entryWithLocalFiles());
    row.show();
    EXPECT_FALSE(shows(row, "island.show")) << "buttons only while hovered";
    held = true;
    enter(row);
    EXPECT_TRUE(shows(row, "island.show")) << "local files can be shown before the availability is known";
    EXPECT_FALSE(shows(row, "island.undo"));
    release();
    ASSERT_TRUE(availabilityArrives(row));
    EXPECT_TRUE(shows(row, "island.undo"));
    row.resize(420, IslandActivityRow::kHeight);
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
    QDir().mkpath(folder);
    row.grab().save(folder + QStringLiteral("/activity-row-hovered.png"));

    // Leaving hides both buttons, but the answer stays with the row: on entering again Undo is
    // back without a second call to the hook.
    leave(row);
    EXPECT_FALSE(shows(row, "island.show"));
    EXPECT_FALSE(shows(row, "island.undo"));
    enter(row);
    drainPools(); // a second working-out, were one started, has ended by now
    // Delivers an answer that a second working-out would have queued for this thread, so that the
    // checks see the row's settled state.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(row, "island.undo"));
    EXPECT_EQ(asked.load(), 1) << "leaving and entering again worked it out anew";
}

TEST_F(IslandActivityRowTest, OnlyAnUndoableEntryNotUndoneOffersUndo)
{
    // availability and undone are the input; undo and show say which buttons the hovered row is
    // expected to have.
    struct Case {
        const char *name;
        Availability availability;
        bool undone;
        bool undo;
        bool show;
    };
    // Show goes away for gone and nothing done alone. The last case keeps the availability at
    // undoable, so that undoneBy by itself must take Undo away.
    const Case cases[] = {
        {"undoable", Availability::undoable, false, true, true},
        {"irreversible", Availability::irreversible, false, false, true},
        {"moved", Availability::moved, false, false, true},
        {"gone", Availability::gone, false, false, false},
        {"changed", Availability::changed, false, false, true},
        {"nothing done", Availability::nothingDone, false, false, false},
        {"undoable but undone since", Availability::undoable, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the row exists, since the hook reads it on a pool thread.
        scripted = c.availability;
        ActivityEntry entry = entryWithLocalFiles();
        if (c.undone)
            entry.undoneBy = 43;
        IslandActivityRow row(entry);
        row.show();
        enter(row);
        // Without this wait the cases expecting no Undo would pass too early, because Undo is
        // hidden until the answer is there.
        ASSERT_TRUE(availabilityArrives(row));
        EXPECT_EQ(shows(row, "island.undo"), c.undo);
        EXPECT_EQ(shows(row, "island.show"), c.show);
    }
    // Deleted for good: nothing left to show, whatever the availability.
    scripted = Availability::undoable;
    // No wait here, as Show must be missing with or without an answer. A working-out still running
    // is drained in TearDown.
    IslandActivityRow deleted(entryWithLocalFiles(ActivityKind::deleteForever));
    deleted.show();
    enter(deleted);
    EXPECT_FALSE(shows(deleted, "island.show"));
}

TEST(IslandActivityRow, TheTimeOfTodayAloneOtherDaysWithTheirName)
{
    // A default-constructed QLocale copies the current default, so this one keeps the old default
    // for the end of the test, and the one made after setDefault is US English.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 3, 12), QTime(15, 30));
    const QLocale locale;
    // The expected time comes from the same locale instead of a literal, so the test does not
    // depend on how the locale data writes 9:05.
    const QString time = locale.toString(QTime(9, 5), QLocale::ShortFormat);
    EXPECT_EQ(IslandActivityRow::timeLabel(QDateTime(QDate(2026, 3, 12), QTime(9, 5)), now), time);
    EXPECT_EQ(IslandActivityRow::timeLabel(QDateTime(QDate(2026, 3, 11), QTime(9, 5)), now),
              QStringLiteral("Yesterday ") + time);
    // Every older day by its weekday, month and day: no week rule, never a year.
    EXPECT_EQ(activityDayName(QDateTime(QDate(2026, 3, 9), QTime(9, 5)), now), QStringLiteral("Monday, March 9"));
    EXPECT_EQ(activityDayName(QDateTime(QDate(2026, 1, 2), QTime(9, 5)), now), QStringLiteral("Friday, January 2"));
    EXPECT_EQ(activityDayName(QDateTime(QDate(2025, 12, 24), QTime(9, 5)), now), QStringLiteral("Wednesday, December 24"));
    EXPECT_EQ(IslandActivityRow::timeLabel(QDateTime(QDate(2026, 3, 9), QTime(9, 5)), now), QStringLiteral("Monday, March 9 ") + time);
    QLocale::setDefault(saved);
}

/// Whether the symbol's part of a grabbed row holds a pixel of `color` (its drawn silhouette).
bool symbolDrawnIn(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 40 && x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The alpha limit skips faint edge pixels. Each channel may differ by up to 23, so a
            // channel of 100 matches 77 to 123.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - color.red()) < 24 && std::abs(pixel.green() - color.green()) < 24
                && std::abs(pixel.blue() - color.blue()) < 24)
                return true;
        }
    }
    return false;
}

TEST(IslandActivityRow, AMoveReadsItsSummaryWithItsKindsColourAndAnUndoneOneIsGrey)
{
    ActivityEntry entry = entryWithLocalFiles();
    entry.place = QStringLiteral("/home/me/Archive");
    IslandActivityRow row(entry);
    row.resize(420, IslandActivityRow::kHeight);
    row.show();
    // The file name stands between the invisible marks U+2068 and U+2069, which isolate its text
    // direction, and the place /home/me/Archive is read as its last two folders.
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Moved “\u2068a.txt\u2069” to me \u203A Archive"));
    const QImage moved = row.grab().toImage();
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
    QDir().mkpath(folder);
    moved.save(folder + QStringLiteral("/activity-row-move.png"));
    EXPECT_EQ(entry.tint(), SystemColors::blue.in(ControlColors::scheme()));
    EXPECT_TRUE(symbolDrawnIn(moved, entry.tint())) << "the symbol is drawn in the move's blue";

    entry.status = ActivityStatus::undone;
    IslandActivityRow undone(entry);
    undone.resize(420, IslandActivityRow::kHeight);
    undone.show();
    const QImage grey = undone.grab().toImage();
    EXPECT_FALSE(symbolDrawnIn(grey, entry.tint())) << "no trace of the kind's colour";
    // The secondary colour is translucent: its silhouette is a grey on the row's background.
    bool drawn = false;
    // The corner pixel stands for the background, so the symbol must not reach it.
    const QColor background = grey.pixelColor(0, 0);
    for (int y = 0; y < grey.height() && !drawn; ++y) {
        for (int x = 0; x < 40 && !drawn; ++x) {
            const QColor pixel = grey.pixelColor(x, y);
            // Grey means channels close together: (120, 125, 128) differs by 8 and 5 and counts,
            // while a clear blue such as (0, 120, 250) does not.
            drawn = pixel != background && std::abs(pixel.red() - pixel.blue()) < 12 && std::abs(pixel.red() - pixel.green()) < 12;
        }
    }
    EXPECT_TRUE(drawn) << "the symbol is drawn in grey";
}

TEST(IslandActivityRow, WhileHoveredOnlyAChipAboutFailuresOrProblemsStays)
{
    using Kind = ActivityChip::Kind;
    const struct {
        Kind kind;
        bool keptWhileHovered;
    } cases[] = {
        {Kind::failed, true},     {Kind::problems, true}, {Kind::renamed, false},
        {Kind::undone, false},    {Kind::cantUndo, false}, {Kind::moved, false},
        {Kind::gone, false},      {Kind::changed, false}, {Kind::cancelled, false},
    };
    for (const auto &c : cases) {
        // The trace gives the kind as its number, which tells a failing case apart.
        SCOPED_TRACE(int(c.kind));
        const ActivityChip chip{.kind = c.kind};
        EXPECT_TRUE(IslandActivityRow::showsChip(chip, false));
        EXPECT_EQ(IslandActivityRow::showsChip(chip, true), c.keptWhileHovered);
    }
    EXPECT_FALSE(IslandActivityRow::showsChip(std::nullopt, false));
    EXPECT_FALSE(IslandActivityRow::showsChip(std::nullopt, true));

    // The row holds the chip view between the summary and the buttons.
    IslandActivityRow row(entryWithLocalFiles());
    // An assertion that ends the test here, since the next lines dereference the view.
    ASSERT_TRUE(row.chipView());
    EXPECT_FALSE(row.chipView()->chip()) << "a done move has no chip before its availability is known";
    EXPECT_TRUE(row.chipView()->isHidden());
}

TEST(ActivityEntrySymbol, UndoesPutBackAndSpreadMovesHaveTheirOwnSymbols)
{
    ActivityEntry move = entryWithLocalFiles();
    EXPECT_EQ(move.symbol(), symbol(ActivityKind::move));
    ActivityItem other = move.items.front();
    // A second destination folder is what makes the move a spread one: Archive for the first item,
    // Elsewhere for this copy.
    other.to = QStringLiteral("/home/me/Elsewhere/b.txt");
    move.items.append(other);
    EXPECT_EQ(move.symbol(), QStringLiteral("arrow.triangle.branch"));
    // The items still go to two folders, so this also checks that being an undo wins over being
    // spread.
    move.undoes = 7;
    EXPECT_EQ(move.symbol(), QStringLiteral("arrow.uturn.backward"));
    EXPECT_EQ(entryWithLocalFiles(ActivityKind::putBack).symbol(), QStringLiteral("arrow.uturn.backward"));
}

} // namespace
} // namespace wf::test
