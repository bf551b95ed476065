// The Activity page's model over the real history database of the test's sandbox: its query,
// its derived values, its reloads with their waits on a manual clock, paging, counts, facts,
// related actions and runs that a newer one superseded.

#include "activity/ActivityActions.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityOnce.h"
#include "activity/ActivityRowValues.h"
#include "activity/ActivityStore.h"
#include "activity/widgets/ActivityInspector.h"
#include "activity/widgets/ActivityUndoSheet.h"
#include "rules/FolderRulesService.h"
#include "rules/widgets/FolderRuleEditorSheet.h"
#include "ui/widgets/PartMotion.h"
#include "ui/widgets/PillButtonStyle.h"
#include "activity/widgets/ActivityUndoToast.h"
#include "activity/widgets/ActivityListView.h"
#include "activity/widgets/ActivityRowPainters.h"
#include "activity/widgets/ActivityDetailViews.h"
#include "activity/widgets/ActivityProblemCard.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "activity/widgets/ActivityTransferRow.h"
#include "activity/widgets/ActivityView.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "operations/ActivityUndo.h"
#include "operations/FileTransferService.h"
#include "operations/FileClipboard.h"
#include "support/TaskSupport.h"
#include "operations/TrashFolders.h"
#include "operations/FileOperations.h"
#include "operations/CopyVerification.h"
#include "inspect/QuickLookCoordinator.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "support/AccessibleTree.h"
#include "support/TestSupport.h"
#include "window/ActivityListModel.h"
#include "window/ActivityPageModel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QVariantAnimation>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

using Kind = ActivitySpan::Kind;
using Case = ActivitySpan::Kind::Case;

// Days are cut in this one zone wherever the tests build dates, spans and pages, so an entry at
// noon falls in the same section whatever zone the machine runs in. kNow is built from it, and
// constants of one file are set up in the order they stand, so this one has to come first.
const QTimeZone kZone("Europe/Berlin");
// A Wednesday afternoon.
const QDateTime kNow(QDate(2026, 6, 17), QTime(15, 0), kZone);

// Steps back by calendar days of kZone rather than by 24 hours, so the time of day stays as asked
// even across a clock change. daysAgo(5) is 12 June 2026 at noon. With 0 days the time has to lie
// before 15:00 to be in the past, since that is where kNow stands.
QDateTime daysAgo(int days, QTime at = QTime(12, 0)) { return QDateTime(kNow.date().addDays(-days), at, kZone); }

/// Waits for a part of the page to end its move in: the places asserted are where it rests.
/// The part is asked for each time, since the page may build it anew meanwhile.
bool settles(const std::function<QWidget *()> &part)
{
    // A part that is not there yet counts as not settled, so this also waits for the part to
    // appear. It passes once the part exists and no PartMotion belongs to it. The manual clock is
    // not moved here, so waits that run on that clock do not get shorter meanwhile.
    return waitUntil([&] { return part() && !PartMotion::of(part()); }, 5000);
}

/// The first item of `kind` in the list, or -1.
int firstItemOf(const ActivityListView &list, ActivityListModel::ItemKind kind)
{
    // The position found is also the item's row in the model, and callers hand it straight to
    // index(). With -1 that index would be invalid, which is why tests wait for a result of 0 or
    // more before they use it.
    const auto &items = list.listModel()->items();
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (items.at(k).kind == kind)
            return int(k);
    }
    return -1;
}

// Builds the item from path text alone; no file is made. For the folder /data/a and the name
// f0.txt it runs from /elsewhere/f0.txt to /data/a/f0.txt. It carries no failure and no
// cancellation, so a caller that wants a problem sets that afterwards.
ActivityItem movedInto(const QString &folder, const QString &name)
{
    ActivityItem item;
    item.name = name;
    item.from = QStringLiteral("/elsewhere/") + name;
    item.to = folder + QLatin1Char('/') + name;
    return item;
}

// The shared ground of the tests. Entries go through save() into the one history of the process, a
// page over the pane is made by model(), and open() shows it and waits for its first read. The
// history and the services outlast a single test, so whatever a test starts there it has to end,
// while the members here are new for each test.
class ActivityPageModelTest : public ::testing::Test
{
protected:
    // Lent to the process by address in SetUp() and taken back in TearDown(). It must not be
    // destroyed while it is still the shared store, so the two calls belong together.
    platform::MemoryDefaultsStore defaults;
    // Held by a shared pointer because each environment() copies it into a page. It stands still
    // until a test calls advanceBy(), which lets the tests check a wait to the millisecond.
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    // Pages and views get its address. As a member of the fixture it outlives those made inside a
    // test's body, which are gone before the fixture is.
    BrowserState pane{ActivityLog::activityURL()};
    // Counts the saves of one test. It keeps ids apart in save() and gives move() its file names.
    qint64 serial = 0;

    void SetUp() override
    {
        // The history is shared by all tests of the process, so entries left by an earlier one
        // would change every count here. It is emptied after the settings are in place, so the log
        // is used under this test's settings from the start.
        platform::DefaultsStore::setShared(&defaults);
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        // The order matters. A test may end with the writer still held, and jobs waiting on it
        // would keep drainPools() from finishing, so the writer is let go first. The pools are
        // drained next, while the settings are still in place, because a job still running could
        // read them after they are gone.
        store().setWriterHeldForTesting(false);
        drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }

    ActivityStore &store() { return ActivityLog::shared().store(); }

    /// Stores an entry dated `date` with an id that follows that date (ids order the history).
    ActivityEntry save(ActivityEntry entry)
    {
        // The date leads and the counter only breaks ties: milliseconds 5 and 6 with counters 7
        // and 8 give 5007 and 6008. The tail stays within 0 to 999, so a later millisecond has the
        // higher id whatever the counter says. Entries of one millisecond follow the order of
        // their saves until the counter passes a multiple of 1000.
        entry.id = entry.date.toMSecsSinceEpoch() * 1000 + (++serial % 1000);
        // The save is queued, so the entry may not be readable yet when this returns. The caller
        // gets the entry back with its id, which is the one to compare with what a page shows. An
        // id set by the caller before is overwritten.
        store().save(entry);
        return entry;
    }
    ActivityEntry move(const QDateTime &date, const QString &folder = QStringLiteral("/data/a"),
                       ActivityStatus status = ActivityStatus::done, ActivityKind kind = ActivityKind::move)
    {
        // One entry with a single item, its place being the folder the item went to. The defaults
        // make it a finished move into /data/a, so most tests give only a date.
        ActivityEntry entry;
        entry.date = date;
        entry.kind = kind;
        entry.status = status;
        // The counter is read before save() raises it, so the first entry of a test is about
        // f0.txt while its id ends in 001. Searches for a name have to go by the lower number.
        ActivityItem item = movedInto(folder, QStringLiteral("f%1.txt").arg(serial));
        // Every status but done marks the item as failed. A partial entry made here therefore has
        // its only item failed, which is enough for the tests that count problems.
        if (status != ActivityStatus::done)
            item.failed = QStringLiteral("No room");
        entry.items = {item};
        entry.place = folder;
        return save(entry);
    }

    /// A step of one assistant session today at 9:`minute`.
    ActivityEntry agentStep(int minute)
    {
        // All steps carry the same session s1, which is what joins them into one session row on
        // the page. The minute has to lie within 0 to 59 to give a valid time, and it also names
        // the file: minute 2 gives 9:02 and s2.
        ActivityEntry entry;
        entry.date = daysAgo(0, QTime(9, minute));
        entry.kind = ActivityKind::move;
        entry.actor = ActivityActor::claude(QStringLiteral("s1"));
        entry.items = {movedInto(QStringLiteral("/data/a"), QStringLiteral("s%1").arg(minute))};
        entry.place = QStringLiteral("/data/a");
        return save(entry);
    }

    /// A running copy of one large file into /data/a; the test ends it.
    static QUuid startTransfer()
    {
        // Only registers an operation with the shared service; nothing is copied. The service
        // lives on after the test, so each caller ends the transfer with setReceipt(std::nullopt,
        // id), or later tests would find it in progress on their pages.
        FileTransferOperation operation;
        operation.id = QUuid::createUuid();
        operation.destinationFolder = platform::fileUrl(QStringLiteral("/data/a"));
        FileTransferItem item;
        item.source = platform::fileUrl(QStringLiteral("/elsewhere/big.iso"));
        item.destination = platform::fileUrl(QStringLiteral("/data/a/big.iso"));
        // 1,073,741,824 bytes. The shift is done in int, and 30 is the highest shift of 1 that a
        // 32-bit int holds as a positive value.
        item.totalBytes = 1 << 30;
        operation.items = {item};
        return FileTransferService::shared().startExternal(operation);
    }
    /// The manual clock, the fixed now and the zone of the tests.
    ActivityPageModel::Environment environment() const
    {
        // The clock and the date are separate: advancing the manual clock lets waits run out, but
        // now() keeps giving kNow. However far a test moves the time, Today stays the same day.
        ActivityPageModel::Environment environment;
        environment.time = time;
        environment.now = [] { return kNow; };
        environment.zone = kZone;
        return environment;
    }
    // The page is made but not shown, so derived values can be tested without a read. The state is
    // passed by address and has to outlive the page. An empty open function is handed on as it is;
    // a test that gives one chooses the reader the page works with.
    std::unique_ptr<ActivityPageModel> model(BrowserState &state, std::function<std::unique_ptr<ActivityStore::Reader>()> open = {})
    {
        ActivityPageModel::Environment made = environment();
        made.openReader = std::move(open);
        return std::make_unique<ActivityPageModel>(&state, made);
    }
    std::unique_ptr<ActivityPageModel> model() { return model(pane); }

    /// Shows the page, once what the test saved is written, and waits for its first reload.
    static void open(ActivityPageModel &page)
    {
        // Saves are queued to the store's writer: a page read before it caught up would miss
        // the last of them.
        ActivityLog::shared().store().waitForWrites();
        // The spy is set up before the page is shown, or a reload that ends during that call would
        // go uncounted.
        QSignalSpy reloaded(&page, &ActivityPageModel::reloaded);
        page.appeared();
        // The manual clock is not moved here, so a page whose pane has a search text would wait
        // out its 200 ms for ever and fail. Such a test shows the page itself and advances the
        // clock. A failed assertion leaves only this function, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return reloaded.count() >= 1; }, 10000));
    }
    static void waitForReloads(QSignalSpy &reloaded, int count)
    {
        // The count is the total since the spy was made, not a number of further reloads. A test
        // that has waited for 1 waits for 2 next time with the same spy.
        ASSERT_TRUE(waitUntil([&] { return reloaded.count() >= count; }, 10000)) << "reloads seen: " << reloaded.count();
    }

    // Reduces each section to its case, in page order. Months or years of the same case look alike
    // here, so a test that cares which year it is has to compare the whole kind.
    static QList<Case> sectionCases(const ActivityPageModel &page)
    {
        QList<Case> cases;
        for (const auto &section : page.sections())
            cases.append(section.span.kind.which);
        return cases;
    }
};

// ---- the query and the derived values ----------------------------------------------------------

TEST_F(ActivityPageModelTest, QueryTakesThePaneFiltersAndTheSearchOnlyWhileTheFieldSearchesThePage)
{
    // The page is never shown in this test. Its query is put together from the pane at the moment
    // of the call, so changes made to the pane show at once, without a reload.
    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::copied};
    filters.outcomes = {ActivityQuery::Outcome::failed};
    pane.setActivityFilters(filters);
    pane.setSearchesPage(true);
    pane.setSearchQuery(QStringLiteral("report"));
    const auto page = model();

    const ActivityQuery query = page->query(std::nullopt, std::nullopt);
    EXPECT_EQ(query.kinds, QSet<ActivityQuery::Kind>{ActivityQuery::Kind::copied});
    EXPECT_EQ(query.outcomes, QSet<ActivityQuery::Outcome>{ActivityQuery::Outcome::failed});
    // A filter the pane does not set stays an empty set, which means no limit on who started an
    // action. The two missing arguments leave out the span and the paging position, hence the
    // absent dates below.
    EXPECT_TRUE(query.initiators.isEmpty());
    EXPECT_EQ(query.search, QStringLiteral("report"));
    EXPECT_EQ(query.limit, 200);
    EXPECT_FALSE(query.since);
    EXPECT_FALSE(query.until);
    EXPECT_TRUE(page->isNarrowed());

    // The pane still holds the text report. It stops counting as the page's search only because
    // the field no longer searches the page, so a text typed for another purpose does not narrow
    // the history.
    pane.setSearchesPage(false);
    EXPECT_EQ(page->searchText(), QString());
    EXPECT_EQ(page->query(std::nullopt, std::nullopt).search, QString());
}

TEST_F(ActivityPageModelTest, QueryOfASpanIsBoundedByItAndPagesBelowTheGivenID)
{
    const auto page = model();
    // Without an oldest date the list still begins with Today, which is all this test needs. The
    // number 42 is an arbitrary entry id: the query has to carry it on as its upper bound, beside
    // both ends of the span.
    const QList<ActivitySpan> spans = ActivitySpan::listSections(kNow, std::nullopt, kZone);
    const ActivityQuery today = page->query(spans.first(), 42);
    EXPECT_EQ(today.since, spans.first().since);
    EXPECT_EQ(today.until, spans.first().until);
    EXPECT_EQ(today.before, 42);
    page->setPage(ActivityPageModel::Page::attention);
    EXPECT_TRUE(page->query(std::nullopt, std::nullopt).attention);
}

TEST_F(ActivityPageModelTest, SectionsOpenAndFoldByDatePageAndKind)
{
    const auto page = model();
    // An oldest date 400 days back, 13 May 2025, makes the list of spans reach beyond the recent
    // ones. The spans are computed from the dates alone, so no entries need to be saved.
    const QList<ActivitySpan> spans = ActivitySpan::listSections(kNow, daysAgo(400), kZone);
    // Wraps a span by hand as a section with one action and no problems. When the case is absent
    // it records a failure and returns an empty section, since a fatal assertion cannot be used in
    // a lambda that returns a value.
    const auto section = [&](Case which) {
        for (const ActivitySpan &span : spans) {
            if (span.kind.which == which)
                return ActivityPageModel::Section{span, 1, 0};
        }
        ADD_FAILURE() << "no such section";
        return ActivityPageModel::Section{};
    };
    const auto today = section(Case::today);
    const auto yesterday = section(Case::yesterday);
    const auto week = section(Case::previous7);

    // All without a date: Today and Yesterday always open and never fold; others only once unfolded.
    EXPECT_TRUE(page->isOpen(today));
    EXPECT_TRUE(page->isOpen(yesterday));
    EXPECT_FALSE(page->isCollapsible(today));
    EXPECT_FALSE(page->isCollapsible(yesterday));
    EXPECT_FALSE(page->isOpen(week));
    EXPECT_TRUE(page->isCollapsible(week));
    page->setOpened({week.span.kind});
    EXPECT_TRUE(page->isOpen(week));

    // The unfolded set is emptied first, so that the week is open below because of the chosen date
    // and not because it was unfolded before. The attention page further down is tested the same
    // way, with the date cleared.
    page->setOpened({});
    page->setDate(week.span);
    EXPECT_TRUE(page->isOpen(week));
    EXPECT_FALSE(page->isCollapsible(week));
    EXPECT_TRUE(page->isNarrowed());

    page->setDate(std::nullopt);
    page->setPage(ActivityPageModel::Page::attention);
    EXPECT_TRUE(page->isOpen(week));
    EXPECT_FALSE(page->isCollapsible(week));
}

TEST_F(ActivityPageModelTest, RunningTransfersShowOnlyUnnarrowedOnAllAndIntoTheFolderOfAFolderPage)
{
    // These operations have no items. Whether a page lists a transfer depends here on its
    // destination folder and on the page's narrowing, so nothing more is filled in.
    const auto running = [](const QString &destination) {
        FileTransferOperation operation;
        operation.id = QUuid::createUuid();
        operation.destinationFolder = platform::fileUrl(destination);
        return FileTransferService::shared().startExternal(operation);
    };
    const QUuid inside = running(QStringLiteral("/data/top/sub"));
    // The path begins with the same letters as /data/top but is a sibling of it. A plain
    // comparison of the beginnings would let it through, so the folder test has to end at a slash.
    const QUuid elsewhere = running(QStringLiteral("/data/topping"));
    // Compared as sets, since the order of the transfers is not part of what this test fixes.
    const auto ids = [](const QList<FileTransferOperation> &operations) {
        QSet<QUuid> found;
        for (const FileTransferOperation &operation : operations)
            found.insert(operation.id);
        return found;
    };

    BrowserState folderPane(ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/data/top"))));
    const auto folderPage = model(folderPane);
    EXPECT_EQ(ids(folderPage->runningTransfers()), QSet<QUuid>{inside});
    // Leaving out what lies in subfolders narrows the history only. The transfer into
    // /data/top/sub stays listed, so a running copy below the folder does not drop from sight with
    // that setting.
    folderPage->setIncludeInside(false);
    EXPECT_EQ(ids(folderPage->runningTransfers()), QSet<QUuid>{inside});
    // A page whose query matches nothing still lists the transfer, not its empty state.
    open(*folderPage);
    EXPECT_TRUE(folderPage->sections().isEmpty());
    EXPECT_TRUE(folderPage->hasContent());

    const auto page = model();
    EXPECT_EQ(ids(page->runningTransfers()), (QSet<QUuid>{inside, elsewhere}));
    page->setPage(ActivityPageModel::Page::attention);
    EXPECT_TRUE(page->runningTransfers().isEmpty());
    page->setPage(ActivityPageModel::Page::all);
    pane.setSearchQuery(QStringLiteral("x"));
    EXPECT_TRUE(page->runningTransfers().isEmpty());
    // The search text is taken away before the filter is set, so the empty result after it can
    // only come from the filter.
    pane.setSearchQuery(QString());
    ActivityFilters filters;
    filters.initiators = {ActivityQuery::Initiator::you};
    pane.setActivityFilters(filters);
    EXPECT_TRUE(page->runningTransfers().isEmpty());

    // Ends both transfers in the shared service. It is clean-up for the tests that follow and a
    // check as well: with no transfer left and no matching entry, the folder page has nothing to
    // show.
    for (const QUuid &id : {inside, elsewhere})
        FileTransferService::shared().setReceipt(std::nullopt, id);
    EXPECT_TRUE(folderPage->runningTransfers().isEmpty());
    EXPECT_FALSE(folderPage->hasContent());
}

TEST_F(ActivityPageModelTest, KeyHoldsTheKindOfTheDateNotItsDays)
{
    const auto page = model();
    const ActivitySpan todayNow = ActivitySpan::listSections(kNow, std::nullopt, kZone).first();
    const ActivitySpan todayLater = ActivitySpan::listSections(kNow.addDays(3), std::nullopt, kZone).first();
    // The two spans have to differ, 17 June against 20 June, or the equal keys below would show
    // nothing. The key stays equal because both are Today, while the setting for subfolders is
    // part of the key and changes it.
    ASSERT_NE(todayNow, todayLater);
    page->setDate(todayNow);
    const ActivityPageModel::QueryKey before = page->queryKey();
    page->setDate(todayLater);
    EXPECT_EQ(page->queryKey(), before);
    page->setIncludeInside(false);
    EXPECT_NE(page->queryKey(), before);
}

TEST_F(ActivityPageModelTest, DayGroupsFollowRunsOfOneDayName)
{
    // Tuesday the 16th is Yesterday to Wednesday the 17th; Monday the 15th goes by its weekday.
    const QDateTime tuesday(QDate(2026, 6, 16), QTime(18, 0), kZone);
    const QDateTime monday(QDate(2026, 6, 15), QTime(9, 0), kZone);
    const ActivityEntry late = move(tuesday);
    const ActivityEntry early = move(tuesday.addSecs(-3600));
    const ActivityEntry before = move(monday);

    // A new group starts where the day's name differs from that of the row before. The rows of
    // 18:00 and 17:00 on Tuesday make one group and Monday's row the second.
    const auto groups = ActivityPageModel::dayGroups({late, early, before}, kNow, kZone);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).rows.size(), 2);
    EXPECT_EQ(groups.at(1).rows.size(), 1);
    EXPECT_NE(groups.at(0).title, groups.at(1).title);

    // Groups are not gathered by name across the list. With Monday's row between the two of
    // Tuesday there are three groups, the first and last with the same title, so the caller has to
    // pass the rows in the order of their dates.
    const auto apart = ActivityPageModel::dayGroups({late, before, early}, kNow, kZone);
    ASSERT_EQ(apart.size(), 3);
    EXPECT_EQ(apart.at(0).title, apart.at(2).title);
}

TEST_F(ActivityPageModelTest, RunOnceGuardLetsOneOfTwoThreadsThrough)
{
    // One round could pass by luck when the first thread ends before the second begins, so the
    // race is run 50 times, each with a new guard. The sum must be 1: 0 would mean that nobody got
    // through and 2 that both did. The threads are joined before the counter is read.
    for (int round = 0; round < 50; ++round) {
        ActivityOnce once;
        std::atomic_int through = 0;
        std::thread first([&] { through += once.claim() ? 1 : 0; });
        std::thread second([&] { through += once.claim() ? 1 : 0; });
        first.join();
        second.join();
        EXPECT_EQ(through.load(), 1);
    }
}

// ---- loading -----------------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, OpeningLoadsSectionsMenuAndFirstPagesOfTheOpenSections)
{
    for (int k = 0; k < 3; ++k)
        move(daysAgo(0, QTime(10, k)));
    // With the three of today this makes six entries: one yesterday, one on 5 June and one failed
    // on 2 March 2025. Nothing falls in the previous 7 days, so that section is absent from the
    // list expected below.
    move(daysAgo(1));
    move(daysAgo(12)); // Previous 30 Days
    move(QDateTime(QDate(2025, 3, 2), QTime(8, 0), kZone), QStringLiteral("/data/a"), ActivityStatus::failed);
    const auto page = model();
    open(*page);

    EXPECT_EQ(sectionCases(*page), (QList<Case>{Case::today, Case::yesterday, Case::previous30, Case::year}));
    EXPECT_EQ(page->total(), 6);
    EXPECT_EQ(page->sections().last().problems, 1);
    EXPECT_EQ(page->attention(), 1);
    EXPECT_FALSE(page->unreadable());
    // Only Today and Yesterday are read; the folded ones cost a count.
    EXPECT_EQ(page->loaded().value(Kind::of(Case::today)).size(), 3);
    EXPECT_EQ(page->loaded().value(Kind::of(Case::yesterday)).size(), 1);
    EXPECT_FALSE(page->loaded().contains(Kind::of(Case::previous30)));
    // Three rows are fewer than a page of 200, so the section is known to have no more without a
    // second read.
    EXPECT_TRUE(page->ended().contains(Kind::of(Case::today)));
    EXPECT_EQ(page->visibleRows().size(), 4);

    // The menu: an empty span that ends is left out (Previous months of this year with nothing);
    // one without an end stays with 0.
    QHash<Case, qint64> menu;
    // The counts are kept by case, where several months or years would overwrite each other. The
    // full kinds are listed beside them so that a certain year or month can be looked up.
    QList<Kind> kinds;
    for (const auto &choice : page->menu()) {
        menu.insert(choice.span.kind.which, choice.count);
        kinds.append(choice.span.kind);
    }
    EXPECT_EQ(menu.value(Case::today), 3);
    EXPECT_EQ(menu.value(Case::yesterday), 1);
    EXPECT_TRUE(menu.contains(Case::thisWeek));
    EXPECT_TRUE(kinds.contains(Kind::yearOf(2025)));
    EXPECT_FALSE(kinds.contains(Kind::monthOf(2026, 2)));
}

TEST_F(ActivityPageModelTest, AnEmptySpanWithAnEndLeavesTheMenuButOneWithoutStays)
{
    // Five days back is 12 June, so neither Today nor Yesterday has an entry. That gives one empty
    // span of each sort in the same menu.
    move(daysAgo(5)); // only in Previous 7 Days: Today has no end, Yesterday has one
    const auto page = model();
    open(*page);
    EXPECT_EQ(sectionCases(*page), QList<Case>{Case::previous7});
    QHash<Case, qint64> menu;
    for (const auto &choice : page->menu())
        menu.insert(choice.span.kind.which, choice.count);
    EXPECT_FALSE(menu.contains(Case::yesterday));
    ASSERT_TRUE(menu.contains(Case::today));
    EXPECT_EQ(menu.value(Case::today), 0);
}

TEST_F(ActivityPageModelTest, AttentionCountIgnoresFiltersSearchDateAndFolder)
{
    // Two problems and one finished move. The filter, the search text, the date and the folder
    // /data/c each exclude them from the list, so the total is 0 while the count for attention
    // stays 2.
    move(daysAgo(0), QStringLiteral("/data/a"), ActivityStatus::failed);
    move(daysAgo(20), QStringLiteral("/data/b"), ActivityStatus::partial);
    move(daysAgo(0));
    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::renamed};
    pane.setActivityFilters(filters);
    pane.setSearchQuery(QStringLiteral("nothing like it"));
    BrowserState folderPane(ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/data/c"))));
    for (BrowserState *state : {&pane, &folderPane}) {
        const auto page = model(*state);
        page->setDate(ActivitySpan::listSections(kNow, std::nullopt, kZone).first());
        QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
        // The page is shown by hand instead of through open(), since its first read waits for the
        // clock to move. The second pane has no search text, so for that one the advance makes no
        // difference.
        page->appeared();
        // The search text waits 200 ms before the first read.
        time->advanceBy(200ms);
        waitForReloads(reloaded, 1);
        EXPECT_EQ(page->attention(), 2);
        EXPECT_EQ(page->total(), 0);
    }
}

TEST_F(ActivityPageModelTest, ChoosingTodayLoadsOnlyTodayAndTheSameKindAgainDoesNotReload)
{
    move(daysAgo(0));
    move(daysAgo(3));
    const auto page = model();
    open(*page);
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    page->setDate(ActivitySpan::listSections(kNow, std::nullopt, kZone).first());
    waitForReloads(reloaded, 1);
    EXPECT_EQ(sectionCases(*page), QList<Case>{Case::today});
    EXPECT_EQ(page->loaded().value(Kind::of(Case::today)).size(), 1);

    // Today as seen from the next day is another span of the same kind, so the query key does not
    // change and no reload follows. Not reloading is checked as well as the count, since a reload
    // still waiting would not have been counted yet.
    page->setDate(ActivitySpan::listSections(kNow.addDays(1), std::nullopt, kZone).first());
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isReloading());
    EXPECT_EQ(reloaded.count(), 1);
}

TEST_F(ActivityPageModelTest, NeedsAttentionLoadsEverySectionAndTheResolvedProblemsOfTheFolder)
{
    const QString folder = QStringLiteral("/data/top");
    // Each entry is saved twice: move() stores it as failed, then the same id is stored again as
    // resolved. The days run from 0 to 44, all in the subfolder inner, where the page without
    // subfolders does not count them.
    for (int k = 0; k < 45; ++k) {
        ActivityEntry entry = move(daysAgo(k % 90), folder + QStringLiteral("/inner"), ActivityStatus::failed);
        entry.resolved = true;
        store().save(entry);
    }
    move(daysAgo(2), folder, ActivityStatus::partial);
    move(daysAgo(40), folder, ActivityStatus::failed);
    move(daysAgo(1), folder); // no problem
    move(daysAgo(1), QStringLiteral("/data/other"), ActivityStatus::failed);

    BrowserState folderPane(ActivityLog::activityURL(platform::fileUrl(folder)));
    const auto page = model(folderPane);
    page->setIncludeInside(false);
    page->setPage(ActivityPageModel::Page::attention);
    open(*page);

    // The partial entry of day 2 and the failed one of day 40 lie in the folder itself. The
    // finished move and the failure in /data/other are left out, and so are the 45 in the
    // subfolder.
    EXPECT_EQ(page->total(), 2);
    for (const auto &section : page->sections())
        EXPECT_TRUE(page->loaded().contains(section.span.kind)) << int(section.span.kind.which);
    // The 40 newest problems of the folder and below hold one that was never dismissed.
    ASSERT_EQ(page->resolved().size(), 39);
    for (const ActivityEntry &entry : page->resolved()) {
        EXPECT_TRUE(entry.resolved.value_or(false));
        EXPECT_TRUE(entry.place->startsWith(folder + QStringLiteral("/")));
    }

    page->setPage(ActivityPageModel::Page::all);
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    waitForReloads(reloaded, 1);
    EXPECT_TRUE(page->resolved().isEmpty());
}

TEST_F(ActivityPageModelTest, FolderPageCoversEveryEarlierNameOnceLoaded)
{
    const QString first = QStringLiteral("/data/Drafts");
    const QString second = QStringLiteral("/data/Papers");
    const QString third = QStringLiteral("/data/Final");
    move(daysAgo(9), first);
    // The entry's place is the parent /data, as the renamed thing is the folder itself. The link
    // between the old and the new name lies only in the item's two paths, so that is what the
    // earlier names have to be traced through.
    const auto rename = [&](const QString &from, const QString &to, const QDateTime &date) {
        ActivityEntry entry;
        entry.date = date;
        entry.kind = ActivityKind::rename;
        ActivityItem item;
        item.name = platform::lastPathComponent(to);
        item.from = from;
        item.to = to;
        entry.items = {item};
        entry.place = QStringLiteral("/data");
        save(entry);
    };
    rename(first, second, daysAgo(8));
    move(daysAgo(7), second);
    rename(second, third, daysAgo(6));
    move(daysAgo(0), third);

    BrowserState folderPane(ActivityLog::activityURL(platform::fileUrl(third)));
    const auto page = model(folderPane);
    // Before the first read only the present name is known. The earlier ones come out of the
    // history: Final was Papers, and Papers was Drafts, so the list runs from the newest name to
    // the oldest and the query then covers all three.
    EXPECT_EQ(page->folderScope(), QStringList{third});
    open(*page);
    EXPECT_EQ(page->earlierNames(), (QStringList{third, second, first}));
    EXPECT_EQ(page->folderScope(), page->earlierNames());
    EXPECT_EQ(page->query(std::nullopt, std::nullopt).folders, page->earlierNames());
    // The three moves, one per name, and the two renames of the folder itself.
    EXPECT_EQ(page->total(), 5);
    EXPECT_EQ(page->earlierNameBanner(), QStringLiteral("Includes activity from when this folder was called “Papers”."));
    EXPECT_EQ(model()->earlierNameBanner(), QString()) << "no earlier name, no banner";

    // The page shows the banner under its header once its names are read.
    ActivityView view(&folderPane);
    view.resize(1000, 600);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.findChild<QWidget *>(QStringLiteral("activity.banner")) != nullptr; }, 10000));
}

TEST_F(ActivityPageModelTest, AMissingReaderLeavesThePageUnreadableAfterEveryReload)
{
    move(daysAgo(0));
    // The reader is made, but on a path that holds no database. A reload that cannot read still
    // ends with the reloaded signal, which open() relies on; the page is marked unreadable instead
    // of showing an empty history.
    const auto page = model(pane, [] { return std::make_unique<ActivityStore::Reader>(QStringLiteral("/nonexistent/Activity.sqlite")); });
    open(*page);
    EXPECT_TRUE(page->unreadable());
    EXPECT_TRUE(page->sections().isEmpty());
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    page->setPage(ActivityPageModel::Page::attention);
    waitForReloads(reloaded, 1);
    EXPECT_TRUE(page->unreadable());
    EXPECT_TRUE(page->sections().isEmpty());
}

// ---- the waits ---------------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, AChangedHistoryReloadsOnce150msAfterTheLastChange)
{
    const ActivityEntry entry = move(daysAgo(0));
    const auto page = model();
    open(*page);
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);

    // The changes come at 0, 50 and 100 ms, and each starts the 150 ms anew, so the reload is due
    // at 250. The clock is moved to 249 and then to 250. Counted from the first change, the reload
    // would have come at 150 and be seen too early.
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            time->advanceBy(50ms);
        ActivityEntry changed = entry;
        changed.reason = QStringLiteral("change %1").arg(k);
        ActivityLog::saveChanged(changed);
    }
    time->advanceBy(149ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_TRUE(page->isReloading());
    time->advanceBy(1ms);
    waitForReloads(reloaded, 1);
    // Whatever is still queued is run to its end, so a second reload caused by one of the earlier
    // changes would show up in the count.
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 1);
}

TEST_F(ActivityPageModelTest, TypingWaits200msWhileClearingAndFilteringReloadAtOnce)
{
    move(daysAgo(0));
    const auto page = model();
    open(*page);
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);

    // The first letter is typed at 0 ms and the second at 100, so the read is due at 300. At 299
    // nothing may have happened, which also shows that the wait of the first letter, due at 200,
    // was given up.
    pane.setSearchQuery(QStringLiteral("q"));
    time->advanceBy(100ms);
    pane.setSearchQuery(QStringLiteral("qz"));
    time->advanceBy(199ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 0);
    time->advanceBy(1ms);
    waitForReloads(reloaded, 1);
    EXPECT_EQ(page->readSearch(), QStringLiteral("qz"));
    EXPECT_EQ(page->total(), 0);

    // A filter with the same text: no wait.
    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::moved};
    // The clock is not moved from here on. If the filter or the cleared search waited for it, the
    // reload would not come and the test would run into its time limit. The one entry is a move,
    // so the filter still lets it through at the end.
    pane.setActivityFilters(filters);
    waitForReloads(reloaded, 2);

    pane.setSearchQuery(QString());
    waitForReloads(reloaded, 3);
    EXPECT_EQ(page->total(), 1);
}

TEST_F(ActivityPageModelTest, ASupersededRunWritesNothing)
{
    for (int k = 0; k < 3; ++k)
        move(daysAgo(k));
    const auto page = model();
    open(*page);
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    QList<qint64> totals;
    // Collects each total the page announces. With three finished moves, a reload for Yesterday
    // would announce 1 and one for attention announces 0, so a result written by the superseded
    // run would show up as an extra value.
    QObject::connect(page.get(), &ActivityPageModel::totalChanged, page.get(), [&] { totals.append(page->total()); });

    // The first run blocks in its job on this process's held writes; the second is queued
    // behind it on the serial worker.
    store().setWriterHeldForTesting(true);
    page->setDate(ActivitySpan::listSections(kNow, std::nullopt, kZone).at(1)); // Yesterday
    // Lets the run for Yesterday start before the page changes again. Without it, the change could
    // replace a run that had not begun, and the case of a run already under way would go untested.
    QCoreApplication::processEvents();
    page->setDate(std::nullopt);
    page->setPage(ActivityPageModel::Page::attention);
    store().setWriterHeldForTesting(false);
    waitForReloads(reloaded, 1);
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(totals, QList<qint64>{0});
    EXPECT_TRUE(page->sections().isEmpty());
}

// ---- paging ------------------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, PagingReachesEveryEntryPast199200And201)
{
    // The three counts surround the page size of 200. With 199 the first page is not full, so the
    // end is known at once. With 200 it is exactly full and a further read has to find nothing.
    // With 201 that read brings one more row.
    for (const int count : {199, 200, 201}) {
        ActivityLog::clearEntries();
        for (int k = 0; k < count; ++k)
            move(QDateTime(kNow.date(), QTime(14, 0), kZone).addSecs(-k));
        const auto page = model();
        open(*page);
        const auto today = page->sections().first();
        ASSERT_EQ(today.count, count);
        EXPECT_EQ(page->ended().contains(today.span.kind), count < 200) << count;
        QSignalSpy pages(page.get(), &ActivityPageModel::loadedChanged);
        // Each round waits for loadedChanged, which must therefore come even when a read adds no
        // row, as with 200 entries. The assertion leaves the test if it does not, so the loop
        // cannot run on for ever.
        while (!page->ended().contains(today.span.kind)) {
            const int before = int(pages.count());
            page->loadPage(today);
            page->loadPage(today); // a second ask while one is loading loads nothing twice
            ASSERT_TRUE(waitUntil([&] { return pages.count() > before; }, 10000));
        }
        EXPECT_EQ(page->loaded().value(today.span.kind).size(), count) << count;
    }
}

TEST_F(ActivityPageModelTest, UndecodableRowsInTheMiddleNeverHideOlderEntries)
{
    QList<qint64> ids;
    // The entries lie one second apart going back from 14:00, so the ids in the list run from
    // newest to oldest and an index in it is a position on the page. 450 seconds are seven and a
    // half minutes, well within the day.
    for (int k = 0; k < 450; ++k)
        ids.append(move(QDateTime(kNow.date(), QTime(14, 0), kZone).addSecs(-k)).id);
    store().waitForWrites();
    // Rows 100 to 349, newest first, no longer decode.
    const ProcessResult spoiled = run(QStringLiteral("sqlite3"), {store().path()}, 30000,
                                      QStringLiteral("UPDATE actions SET data = x'7b7b' WHERE id <= %1 AND id >= %2;")
                                          .arg(ids.at(100))
                                          .arg(ids.at(349))
                                          .toUtf8());
    ASSERT_EQ(spoiled.exitCode, 0) << spoiled.err.toStdString();

    const auto page = model();
    open(*page);
    const auto today = page->sections().first();
    QSignalSpy pages(page.get(), &ActivityPageModel::loadedChanged);
    // Five rounds are more than 450 rows need at 200 a page. The limit ends the loop if paging
    // makes no headway over the unreadable rows, and the check after it then fails.
    for (int round = 0; round < 5 && !page->ended().contains(today.span.kind); ++round) {
        const int before = int(pages.count());
        page->loadPage(today);
        ASSERT_TRUE(waitUntil([&] { return pages.count() > before; }, 10000));
    }
    EXPECT_TRUE(page->ended().contains(today.span.kind));
    const QList<ActivityEntry> loaded = page->loaded().value(today.span.kind);
    // 100 rows before the unreadable stretch and 100 after it. That the last one is the oldest
    // entry saved shows that paging went on past the stretch instead of taking it for the end.
    ASSERT_EQ(loaded.size(), 200);
    EXPECT_EQ(loaded.last().id, ids.last());
    // The header counts what is shown, and says how many recorded actions no longer read.
    EXPECT_EQ(page->countText(), QStringLiteral("200 actions · 250 can’t be read"));
}

// ---- counts in one pass --------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, CountsInOnePassEqualOneStatementPerSpan)
{
    const QStringList folders{QStringLiteral("/data/a"), QStringLiteral("/data/b")};
    // The entries are a little over two days apart, so the oldest lies more than 598 days back and
    // the spans include earlier years. The remainders mix the kinds, folders and outcomes. Entry
    // 77 is divisible by 7 and by 11 and counts as failed, since that is asked first.
    for (int k = 0; k < 300; ++k) {
        const ActivityStatus status = k % 7 == 0 ? ActivityStatus::failed : k % 11 == 0 ? ActivityStatus::partial : ActivityStatus::done;
        move(kNow.addSecs(-qint64(k) * 2 * 24 * 3600 - k * 97), folders.at(k % 2), status,
             k % 3 == 0 ? ActivityKind::copy : ActivityKind::move);
    }
    // The reader below is opened on the store's path on its own, so the queued saves have to be
    // written before it looks.
    store().waitForWrites();
    ActivityStore::Reader reader(store().path());
    const std::optional<QDateTime> oldest = reader.oldestDate({});
    ASSERT_TRUE(oldest);
    ASSERT_LT(*oldest, kNow.addYears(-1));
    QList<ActivitySpan> spans = ActivitySpan::listSections(kNow, oldest, kZone);
    // The sections and the menu choices are put in one list on purpose. They overlap, since Today
    // is in both, so an entry has to be counted in every range that holds it and not just in the
    // first that fits.
    spans += ActivitySpan::dateMenuChoices(kNow, oldest, kZone);

    ActivityQuery everything;
    ActivityQuery narrowed;
    narrowed.kinds = {ActivityQuery::Kind::moved};
    narrowed.folders = {folders.first()};
    ActivityQuery attention;
    attention.attention = true;
    for (const ActivityQuery &query : {everything, narrowed, attention}) {
        QList<ActivityStore::Reader::Range> ranges;
        for (const ActivitySpan &span : std::as_const(spans))
            ranges.append({span.since, span.until});
        // The results come back in the order of the ranges, which is how each is matched with its
        // span below.
        const QList<ActivityStore::Counts> together = reader.rangeCounts(query, ranges);
        ASSERT_EQ(together.size(), spans.size());
        qint64 seen = 0;
        for (qsizetype k = 0; k < spans.size(); ++k) {
            ActivityQuery one = query;
            one.since = spans.at(k).since;
            one.until = spans.at(k).until;
            EXPECT_EQ(together.at(k), reader.counts(one)) << spans.at(k).title(true).toStdString();
            seen += together.at(k).matching;
        }
        // Equal counts would also be found if both ways returned nothing at all. This makes sure
        // that each of the three queries matches some entries.
        EXPECT_GT(seen, 0);
    }
}

// ---- facts and related actions -----------------------------------------------------------------

TEST_F(ActivityPageModelTest, FactsOfEntriesWithoutFailuresNeverOfferRetryOrCopy)
{
    TempTree tree;
    // The source is a real file, so the failed copy could be made again. Nothing is made at the
    // target. The entries are not stored either: the facts are computed from the entries handed
    // in, and the ids only have to differ.
    const QString source = tree.file(QStringLiteral("in/report.txt"), "x");
    const QString target = tree.dir(QStringLiteral("out"));
    const auto copyOf = [&](bool failed) {
        ActivityEntry entry;
        entry.date = kNow;
        entry.kind = ActivityKind::copy;
        ActivityItem item;
        item.name = QStringLiteral("report.txt");
        item.from = source;
        item.to = target + QStringLiteral("/report.txt");
        if (failed)
            item.failed = QStringLiteral("No room");
        entry.items = {item};
        entry.place = target;
        entry.status = failed ? ActivityStatus::failed : ActivityStatus::done;
        entry.id = ++serial;
        return entry;
    };
    const auto facts = ActivityPageModel::computeFacts({copyOf(false), copyOf(true)});
    ASSERT_EQ(facts.size(), 2);
    // The finished copy has no failed item, so there is nothing to retry or to copy elsewhere,
    // though its source exists. The failed one offers both. The results keep the order of the
    // entries given.
    EXPECT_FALSE(facts.at(0).second.canRetry);
    EXPECT_FALSE(facts.at(0).second.canCopyElsewhere);
    EXPECT_TRUE(facts.at(0).second.availability.has_value());
    EXPECT_FALSE(facts.at(0).second.now.has_value());
    EXPECT_TRUE(facts.at(1).second.canRetry);
    EXPECT_TRUE(facts.at(1).second.canCopyElsewhere);
}

TEST_F(ActivityPageModelTest, LoadedEntriesGetTheirFacts)
{
    move(daysAgo(0));
    const auto page = model();
    open(*page);
    const qint64 id = page->loaded().value(Kind::of(Case::today)).first().id;
    // The facts come separately, after the reload that brought the rows. Right after open() they
    // may be absent, so they are waited for.
    ASSERT_TRUE(waitUntil([&] { return page->facts().contains(id); }, 10000));
    EXPECT_TRUE(page->facts().value(id).availability.has_value());
}

TEST_F(ActivityPageModelTest, RelatedActionsAreTheFolderSameDayAtMostSix)
{
    const QString folder = QStringLiteral("/data/related");
    // Half past eleven at night is only an hour and a half before the first entry of the day. It
    // must stay out because related actions go by calendar day and not by distance in time.
    move(daysAgo(1, QTime(23, 30)), folder); // the day before
    QList<ActivityEntry> today;
    // Eleven entries from 1:00 to 1:10, more than the six that may be shown. The one selected
    // below is the first of them.
    for (int k = 0; k < 11; ++k)
        today.append(move(daysAgo(0, QTime(1, 0).addSecs(k * 60)), folder));
    ActivityEntry twoFolders;
    twoFolders.date = daysAgo(0, QTime(2, 0));
    twoFolders.kind = ActivityKind::move;
    // The two items went to different folders and the entry names no place, so there is no single
    // folder whose actions could be related to it.
    twoFolders.items = {movedInto(QStringLiteral("/data/x"), QStringLiteral("a")), movedInto(QStringLiteral("/data/y"), QStringLiteral("b"))};
    twoFolders = save(twoFolders);

    const auto page = model();
    open(*page);
    QSignalSpy related(page.get(), &ActivityPageModel::relatedChanged);
    page->setSelected(today.first().id);
    ASSERT_TRUE(waitUntil([&] { return !page->related().isEmpty(); }, 10000));
    EXPECT_LE(page->related().size(), 6);
    for (const ActivityEntry &entry : page->related()) {
        EXPECT_NE(entry.id, today.first().id);
        EXPECT_EQ(entry.date.toTimeZone(kZone).date(), kNow.date());
    }

    page->setSelected(twoFolders.id);
    // An empty result cannot be waited for by its arrival. The background work is run to its end
    // instead, and its results are delivered, before the list is checked to be empty.
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->related().isEmpty());
}

TEST_F(ActivityPageModelTest, LeavingThePageStopsItsRuns)
{
    move(daysAgo(0));
    const auto page = model();
    open(*page);
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    page->disappeared();
    // This save changes the store but does not by itself tell the page; saveChanged() below
    // announces a change. The clock is then moved by a whole second, far beyond the 150 ms, so a
    // wait that was still alive would have led to a reload.
    move(daysAgo(0));
    ActivityLog::saveChanged(page->loaded().value(Kind::of(Case::today)).first());
    time->advanceBy(1s);
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 0);
    // The page is shown again and has to catch up with what it missed: the total is now 2. The spy
    // has counted nothing so far, so the reload awaited here is the first since the page was left.
    page->appeared();
    time->advanceBy(150ms);
    waitForReloads(reloaded, 1);
    EXPECT_EQ(page->total(), 2);
}

// ---- the list ----------------------------------------------------------------------------------

using ItemKind = ActivityListModel::ItemKind;

// The list is flat, with headers, rows, steps and details one after another, so the kinds in order
// describe what is seen from top to bottom.
QList<ItemKind> kindsOf(const ActivityListModel &list)
{
    QList<ItemKind> kinds;
    for (const auto &item : list.items())
        kinds.append(item.kind);
    return kinds;
}

TEST_F(ActivityPageModelTest, ListOpensTodayAndYesterdayAndFoldsTheRestUntilUnfolded)
{
    move(daysAgo(0));
    move(daysAgo(1));
    move(daysAgo(4));
    move(daysAgo(5));
    const auto page = model();
    ActivityListModel list(page.get());
    // Attached before the first read, it watches the model's signals from the empty list on. Set
    // to Fatal, it stops the run at the first breach of Qt's model rules, such as rows that change
    // without being announced.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    open(*page);

    // Today and Yesterday have no foldable header; their day headers have the normal form.
    EXPECT_EQ(kindsOf(list), (QList<ItemKind>{ItemKind::dayHeader, ItemKind::entry, ItemKind::dayHeader, ItemKind::entry,
                                              ItemKind::sectionHeader}));
    EXPECT_FALSE(list.items().at(0).tight);
    EXPECT_EQ(list.items().at(4).count, 2);
    EXPECT_FALSE(list.items().at(4).open);

    QSignalSpy loaded(page.get(), &ActivityPageModel::loadedChanged);
    // Unfolded for the first time, the section has to be read, so its rows come later and
    // loadedChanged is waited for. The entries of 4 and 5 days ago then stand under a day header
    // each, after the section header at position 4.
    list.toggleSection(*list.items().at(4).span);
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 10000));
    // The first day group of a foldable section has the tight header.
    EXPECT_EQ(kindsOf(list).mid(4), (QList<ItemKind>{ItemKind::sectionHeader, ItemKind::dayHeader, ItemKind::entry,
                                                     ItemKind::dayHeader, ItemKind::entry}));
    EXPECT_TRUE(list.items().at(5).tight);
    EXPECT_FALSE(list.items().at(7).tight);

    // Folding keeps what was read.
    list.toggleSection(*list.items().at(4).span);
    // Back to the five items of the start. The rows that were read stay with the page, so folding
    // only hides them.
    EXPECT_EQ(list.items().size(), 5);
    EXPECT_TRUE(page->loaded().contains(Kind::of(Case::previous7)));

    // A date unfolds every section and hides the foldable headers; clearing it brings back the folds.
    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    page->setDate(page->menu().at(2).span); // Last 7 Days
    waitForReloads(reloaded, 1);
    EXPECT_FALSE(kindsOf(list).contains(ItemKind::sectionHeader));
    page->setDate(std::nullopt);
    waitForReloads(reloaded, 2);
    EXPECT_EQ(kindsOf(list).last(), ItemKind::sectionHeader);
}

// A day's header counts the day's actions in the history, also while a page of 200 holds
// only some of them: a section of one day, and the day a longer section's paging stopped in.
TEST_F(ActivityPageModelTest, ADayHeaderCountsItsWholeDayWhileOnlyPartOfItIsRead)
{
    // Inside this test the name hides the file's alias Case for the kinds of spans.
    struct Case {
        const char *name;
        int today;
        int yesterday;
        bool lastSevenDays; ///< one section of several days
    };
    // In the first case one day is longer than a page. In the second, the page of 200 ends inside
    // yesterday: 150 rows of today and 50 of the 100, so the header counted from the rows at hand
    // would say 50.
    for (const Case &c : {Case{"302 of today", 302, 0, false}, Case{"150 today, 100 yesterday, in one section", 150, 100, true}}) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        for (int k = 0; k < c.today; ++k)
            move(QDateTime(kNow.date(), QTime(14, 0), kZone).addSecs(-k));
        for (int k = 0; k < c.yesterday; ++k)
            move(daysAgo(1, QTime(14, 0)).addSecs(-k));
        const auto page = model();
        ActivityListModel list(page.get());
        open(*page);
        if (c.lastSevenDays) {
            QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
            page->setDate(page->menu().at(2).span);
            waitForReloads(reloaded, 1);
        }
        const auto dayHeaders = [&list] {
            QStringList headers;
            for (const auto &item : list.items()) {
                if (item.kind == ItemKind::dayHeader)
                    headers.append(item.title + QStringLiteral(" ") + QString::number(item.count));
            }
            return headers;
        };
        const QStringList whole = c.yesterday ? QStringList{QStringLiteral("Today %1").arg(c.today), QStringLiteral("Yesterday %1").arg(c.yesterday)}
                                              : QStringList{QStringLiteral("Today %1").arg(c.today)};
        const ActivityPageModel::Section section = page->sections().first();
        // Exactly one page must be loaded at this point. If all rows were there already, the
        // headers would be right without the history being asked for the day's count.
        ASSERT_EQ(page->loaded().value(section.span.kind).size(), 200) << "a first page";
        EXPECT_EQ(dayHeaders(), whole);
        QSignalSpy pages(page.get(), &ActivityPageModel::loadedChanged);
        while (!page->ended().contains(section.span.kind)) {
            const qsizetype before = pages.count();
            page->loadPage(section);
            ASSERT_TRUE(waitUntil([&] { return pages.count() > before; }, 10000));
        }
        EXPECT_EQ(dayHeaders(), whole) << "the same once every row is read";
    }
}

TEST_F(ActivityPageModelTest, ListShowsAStripOnlyWhileASectionHasMore)
{
    for (const int count : {199, 200}) {
        ActivityLog::clearEntries();
        for (int k = 0; k < count; ++k)
            move(QDateTime(kNow.date(), QTime(14, 0), kZone).addSecs(-k));
        const auto page = model();
        ActivityListModel list(page.get());
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        open(*page);
        EXPECT_EQ(kindsOf(list).contains(ItemKind::pagingStrip), count == 200) << count;
        EXPECT_EQ(list.canFetchMore({}), count == 200);
        if (count == 200) {
            QSignalSpy ended(page.get(), &ActivityPageModel::endedChanged);
            // With exactly 200 entries the strip stands there although nothing follows, since a
            // full page does not tell whether there is more. The next read finds no row, the
            // section is marked as ended and the strip goes.
            list.fetchMore({});
            ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }, 10000));
            EXPECT_FALSE(kindsOf(list).contains(ItemKind::pagingStrip));
            EXPECT_EQ(page->loaded().value(Kind::of(Case::today)).size(), 200);
        }
    }
}

TEST_F(ActivityPageModelTest, ListShowsInProgressOnlyUnnarrowedAndAnUnfoldedSessionOldestFirst)
{
    const ActivityEntry older = agentStep(1);
    const ActivityEntry newer = agentStep(2);
    const QUuid running = startTransfer();

    const auto page = model();
    ActivityListModel list(page.get());
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    open(*page);
    ASSERT_EQ(kindsOf(list), (QList<ItemKind>{ItemKind::inProgressHeader, ItemKind::transfer, ItemKind::dayHeader, ItemKind::session}));
    // A session holds its entries newest first, but its unfolded steps read from the oldest down.
    // The two items after the session row are therefore the step of 9:01 and then that of 9:02.
    list.toggleRow(list.items().at(3).row->id());
    ASSERT_EQ(kindsOf(list).mid(3), (QList<ItemKind>{ItemKind::session, ItemKind::step, ItemKind::step}));
    EXPECT_EQ(list.items().at(4).row->first().id, older.id);
    EXPECT_EQ(list.items().at(5).row->first().id, newer.id);

    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    pane.setSearchQuery(QStringLiteral("s"));
    time->advanceBy(200ms);
    waitForReloads(reloaded, 1);
    EXPECT_FALSE(kindsOf(list).contains(ItemKind::inProgressHeader));
    FileTransferService::shared().setReceipt(std::nullopt, running);
}

TEST_F(ActivityPageModelTest, DownFromAStepOfAnUnfoldedSessionSelectsTheFirstRow)
{
    move(daysAgo(0, QTime(11, 0)));
    agentStep(1);
    agentStep(2);
    const auto page = model();
    ActivityListView view(page.get());
    view.resize(900, 400);
    view.show();
    open(*page);
    // The move of 11:00 is the newest and comes first; the session of 9:01 and 9:02 is the last
    // row. The unfolded steps are items of the list but not rows of the page, so there are still
    // two.
    const QList<ActivityRowItem> rows = page->visibleRows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_TRUE(rows.last().isSession());
    view.listModel()->toggleRow(rows.last().id());
    // A step is selected by its own entry's id, which is not among the rows the keys walk.
    const qint64 step = rows.last().entries().last().id;
    page->setSelected(step);
    // The selected step is not found among the rows, so there is no place to go on from. Down then
    // begins at the top, instead of doing nothing or taking the session for the place.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(page->selected(), rows.first().id());
}

TEST_F(ActivityPageModelTest, ClickingASectionHeaderFoldsItAndTurnsItsChevron)
{
    move(daysAgo(0));
    move(daysAgo(4));
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    // Looked up anew at each use, since unfolding changes the items of the list. Until the page
    // has read its sections there is no such header and the result is -1.
    const auto headerRow = [&] {
        const auto &items = list->listModel()->items();
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (items.at(k).kind == ItemKind::sectionHeader)
                return int(k);
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return headerRow() >= 0; }, 10000));
    auto *delegate = qobject_cast<ActivityListDelegate *>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const Kind section = Kind::of(Case::previous7);
    EXPECT_EQ(delegate->chevronTurn(section), nullptr) << "a header seen for the first time does not turn";

    const auto clickHeader = [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->listModel()->index(headerRow())).center());
    };
    // The first click unfolds the section and the chevron turns to 90 degrees; the second folds it
    // and it turns back to 0. Each turn is waited for, so the next starts from rest. Once ended,
    // the delegate has no turn for that section any more.
    for (const bool open : {true, false}) {
        clickHeader();
        EXPECT_EQ(view.model()->opened().contains(section), open);
        QVariantAnimation *turn = delegate->chevronTurn(section);
        ASSERT_NE(turn, nullptr) << open;
        EXPECT_EQ(turn->duration(), ActivityListDelegate::kChevronTurnMs);
        EXPECT_EQ(turn->endValue().toReal(), open ? 90 : 0) << "down while unfolded";
        QSignalSpy turned(turn, &QVariantAnimation::finished);
        ASSERT_TRUE(turned.wait(5000));
        EXPECT_EQ(delegate->chevronTurn(section), nullptr);
    }
    // A turn reversed halfway goes back from where it stands, in the time that is left.
    clickHeader();
    QVariantAnimation *turn = delegate->chevronTurn(section);
    ASSERT_NE(turn, nullptr);
    // Paused and set to half its time, the turn stands at a known place however slow the machine
    // is. The second click then has to reuse the same animation, starting at that value and ending
    // at 0, with less than the full time.
    turn->pause();
    turn->setCurrentTime(ActivityListDelegate::kChevronTurnMs / 2);
    const qreal halfway = turn->currentValue().toReal();
    clickHeader();
    ASSERT_EQ(delegate->chevronTurn(section), turn);
    EXPECT_EQ(turn->startValue().toReal(), halfway);
    EXPECT_EQ(turn->endValue().toReal(), 0);
    EXPECT_LT(turn->duration(), ActivityListDelegate::kChevronTurnMs);
}

// ---- actions -----------------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, UndoSelectedAnswersOnlyForASingleUndoableEntryWithItsFacts)
{
    const ActivityEntry single = move(daysAgo(0, QTime(8, 0)));
    agentStep(1);
    const ActivityEntry newest = agentStep(2);
    ActivityAvailability availability = ActivityAvailability::undoable;
    // The answer is read from the local variable at every call, so the test can change it and load
    // the facts again. The override refers to that variable and is taken away at the end of the
    // test.
    ActivityActions::setAvailabilityForTesting([&availability](const ActivityEntry &) { return availability; });

    const auto page = model();
    EXPECT_FALSE(page->hooks()->undoSelected()) << "the page has not set its undo yet";
    open(*page);
    EXPECT_FALSE(page->hooks()->undoSelected()) << "nothing selected";
    // A session row is identified by the negative id of its newest entry, which keeps it apart
    // from the row of that entry itself. It is selected here, and still the command refuses, since
    // it stands for one entry only.
    page->setSelected(-newest.id);
    EXPECT_TRUE(page->selectedRow() && page->selectedRow()->isSession());
    EXPECT_FALSE(page->hooks()->undoSelected()) << "a session row";

    page->setSelected(single.id);
    ASSERT_TRUE(waitUntil([&] { return page->facts().contains(single.id); }, 10000));
    for (const ActivityAvailability no : {ActivityAvailability::irreversible, ActivityAvailability::moved, ActivityAvailability::gone,
                                          ActivityAvailability::changed, ActivityAvailability::undone, ActivityAvailability::nothingDone}) {
        availability = no;
        // The page acts on the facts it has loaded, so a new availability counts only after they
        // are loaded again. Each of the six is waited for before the command is tried, or the
        // answer could still rest on the one before.
        page->loadFacts({single});
        ASSERT_TRUE(waitUntil([&] { return page->facts().value(single.id).availability == no; }, 10000));
        EXPECT_FALSE(page->hooks()->undoSelected()) << int(no);
    }
    availability = ActivityAvailability::undoable;
    page->loadFacts({single});
    ASSERT_TRUE(waitUntil([&] { return page->facts().value(single.id).availability == ActivityAvailability::undoable; }, 10000));
    EXPECT_TRUE(page->hooks()->undoSelected());
    // The entry is marked as being undone as soon as the command is accepted, before the question
    // comes up. It stays marked while the question is open, and the mark goes when the answer
    // arrives.
    EXPECT_TRUE(ActivityActions::undosInProgress().contains(single.id));
    // Its files are missing: the page asks through the sheet, and goes on only after the answer.
    ASSERT_TRUE(waitUntil([&] { return page->pendingUndo().has_value(); }, 10000));
    EXPECT_EQ(page->pendingUndo()->entry.id, single.id);
    EXPECT_TRUE(ActivityActions::undosInProgress().contains(single.id));
    // An empty answer cancels. The undo ends without touching a file, and both the question and
    // the mark are gone.
    page->pendingUndo()->answer(std::nullopt);
    EXPECT_TRUE(waitUntil([] { return ActivityActions::undosInProgress().isEmpty(); }, 10000));
    EXPECT_FALSE(page->pendingUndo());
    ActivityActions::setAvailabilityForTesting({});
}

TEST_F(ActivityPageModelTest, FolderActivityInspectorAndRulesActions)
{
    const auto page = model();
    const qsizetype back = pane.backStack().size();
    // The path is given with a slash at its end, which must not become part of the address: the
    // same folder would otherwise have two. The visit counts as one step the pane can go back
    // from.
    page->showFolderActivity(QStringLiteral("/home/u/Documents/"));
    EXPECT_EQ(pane.currentURL(), ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/home/u/Documents"))));
    EXPECT_EQ(pane.currentURL().path(), QStringLiteral("/__wrenfold__/Activity/home/u/Documents"));
    EXPECT_EQ(pane.backStack().size(), back + 1);

    pane.setShowPreview(false);
    // Set up after the preview was switched off, so that change is not counted and any signal seen
    // comes from closeInspector().
    QSignalSpy preview(&pane, &BrowserState::showPreviewChanged);
    page->closeInspector();
    EXPECT_TRUE(preview.isEmpty()) << "closing a closed inspector changes nothing";
    pane.setShowPreview(true);
    page->closeInspector();
    EXPECT_FALSE(pane.showPreview());

    QSignalSpy editing(page.get(), &ActivityPageModel::editingRuleChanged);
    page->editRule(QStringLiteral("no-such-rule"));
    EXPECT_FALSE(page->editingRule());
    EXPECT_TRUE(editing.isEmpty());
}

TEST_F(ActivityPageModelTest, ANewPageShownBeforeTheOldOneLeavesKeepsItsHooks)
{
    // Both views work on one pane, which has a single place for the hooks of its page. A page that
    // leaves may clear that place only if the hooks in it are its own. Otherwise the commands
    // would stop working in the page that has just replaced it.
    ActivityView old(&pane, environment());
    old.show();
    ASSERT_EQ(pane.activityPage(), old.model()->hooks());
    ActivityView fresh(&pane, environment());
    fresh.show();
    EXPECT_EQ(pane.activityPage(), fresh.model()->hooks());
    old.hide();
    EXPECT_EQ(pane.activityPage(), fresh.model()->hooks()) << "the old page leaves the new one's hooks alone";
    fresh.hide();
    EXPECT_EQ(pane.activityPage(), nullptr);
}

TEST_F(ActivityPageModelTest, EditRuleOfARuleThatExistsOpensTheEditorWithIt)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("rules")));
    const FolderRule made(platform::fileUrl(folder),
                          {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral("."))},
                          FolderRule::Action::addTag(QStringLiteral("Red")));
    FolderRulesService::shared().add(made);
    const std::optional<FolderRule> rule = FolderRulesService::shared().rule(made.id);
    ASSERT_TRUE(rule);
    // Rules are kept by a shared service, so the rule is taken away again even if an assertion
    // ends the test early. The test also removes it itself further down, to see what editing a
    // rule that no longer exists does.
    const auto forget = qScopeGuard([&] { FolderRulesService::shared().remove(made.id); });
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    view.model()->editRule(rule->id);
    ASSERT_NE(view.ruleEditor(), nullptr);
    EXPECT_EQ(view.ruleEditor()->request().existing, rule);
    EXPECT_EQ(view.ruleEditor()->request().folder, platform::fileUrl(rule->folderPath));
    view.ruleEditor()->reject();
    EXPECT_EQ(view.ruleEditor(), nullptr);
    FolderRulesService::shared().remove(made.id);
    view.model()->editRule(made.id);
    EXPECT_EQ(view.ruleEditor(), nullptr) << "a rule that is gone opens nothing";
}

// ---- the undo toast ----------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, UndoToastStaysEightSecondsPerUndoAndGoesWithThePage)
{
    const ActivityEntry first = move(daysAgo(0, QTime(8, 0)));
    const ActivityEntry second = move(daysAgo(0, QTime(8, 1)));
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    ActivityLog &log = ActivityLog::shared();

    // The page shows the toast in answer to this value in the shared log, at once and without a
    // reload. The same holds for taking it away, which is why the checks after it do not wait.
    log.setLastUndone(first);
    ASSERT_NE(view.toast(), nullptr);
    // It comes down from above its place, fading in.
    const PartMotion *arrival = PartMotion::of(view.toast());
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ(arrival->animation()->duration(), PartMotion::durationMs);
    EXPECT_LT(view.toast()->geometry().top(), ActivityView::kToastTopFull);
    EXPECT_NE(view.toast()->graphicsEffect(), nullptr);
    ASSERT_TRUE(settles([&] { return view.toast(); }));
    EXPECT_EQ(view.toast()->graphicsEffect(), nullptr);
    EXPECT_EQ(view.toast()->geometry().top(), ActivityView::kToastTopFull);
    EXPECT_EQ(view.toast()->geometry().width(), ActivityUndoToast::kMaximumWidth);
    // Settling in took real time but none of the manual clock's, so the 8 s are still whole. At
    // 7999 ms the toast has to be there and one millisecond later it is gone from the page.
    time->advanceBy(std::chrono::milliseconds(7999));
    EXPECT_NE(view.toast(), nullptr);
    // The page lets go of the toast before the widget is destroyed, since it still moves away. The
    // guarded pointer follows the widget itself and turns null when it is deleted.
    const QPointer<ActivityUndoToast> leaving(view.toast());
    time->advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(view.toast(), nullptr);
    EXPECT_FALSE(log.lastUndone());
    // The old one rises and fades away, taking no clicks, and goes at the end.
    ASSERT_FALSE(leaving.isNull());
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(waitUntil([&] { return leaving.isNull(); }, 5000));

    // A second undo within the 8 s has its own 8 s.
    log.setLastUndone(first);
    time->advanceBy(std::chrono::seconds(5));
    log.setLastUndone(second);
    time->advanceBy(std::chrono::seconds(5));
    ASSERT_NE(view.toast(), nullptr);
    EXPECT_EQ(view.toast()->entry().id, second.id);
    time->advanceBy(std::chrono::seconds(3));
    EXPECT_EQ(view.toast(), nullptr);

    // Close clears it at once, without waiting for its time.
    log.setLastUndone(first);
    ASSERT_NE(view.toast(), nullptr);
    auto *close = view.toast()->findChild<QToolButton *>(QStringLiteral("activity.toast.close"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(log.lastUndone());
    EXPECT_EQ(view.toast(), nullptr);

    // Medium chrome keeps the full header, and the toast under it, whatever compactHeader says;
    // compact chrome has the one-line header even without it.
    defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), true);
    view.model()->setChrome(PaneChrome::medium);
    log.setLastUndone(first);
    ASSERT_TRUE(settles([&] { return view.toast(); }));
    EXPECT_EQ(view.toast()->geometry().top(), ActivityView::kToastTopFull);
    defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), false);
    // The chrome changes while a toast is shown, and the toast has to move to its new place at
    // once, with no motion to wait for.
    view.model()->setChrome(PaneChrome::compact);
    ASSERT_NE(view.toast(), nullptr);
    EXPECT_EQ(view.toast()->geometry().top(), ActivityView::kToastTopOneLine);
    log.setLastUndone(std::nullopt);
    view.model()->setChrome(PaneChrome::full);

    // Under the one-line header it hangs higher; leaving the page clears it.
    defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), true);
    log.setLastUndone(first);
    ASSERT_TRUE(settles([&] { return view.toast(); }));
    EXPECT_EQ(view.toast()->geometry().top(), ActivityView::kToastTopOneLine);
    view.hide();
    EXPECT_FALSE(log.lastUndone());
    EXPECT_EQ(view.toast(), nullptr);
}


TEST_F(ActivityPageModelTest, TheUndoToastCoversNoRowUnderEitherHeaderAndTheRowsMoveBackWhenItHasGone)
{
    const ActivityEntry undone = move(daysAgo(0, QTime(8, 0)));
    for (int k = 1; k <= 3; ++k)
        move(daysAgo(0, QTime(8, k)));
    ActivityLog::shared().store().waitForWrites();
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return firstItemOf(*list, ItemKind::entry) >= 0; }, 10000));
    ActivityLog &log = ActivityLog::shared();

    // Where an item of the list is drawn, in the page, as far as the list shows it.
    const auto drawn = [&](int item) {
        // Cut down to what the viewport shows, so an item scrolled out gives an empty rectangle.
        // The rest is mapped to the page's coordinates, in which the toast's place is given too,
        // so the two can be compared.
        const QRect shown = list->visualRect(list->listModel()->index(item)).intersected(list->viewport()->rect());
        return shown.isEmpty() ? QRect() : QRect(list->viewport()->mapTo(&view, shown.topLeft()), shown.size());
    };
    // Without a toast this is empty as well, so it proves something only while one shows. The loop
    // below makes sure of that first.
    const auto covered = [&] {
        std::vector<int> items;
        for (int item = 0; item < list->listModel()->rowCount(); ++item) {
            if (view.toast() && drawn(item).intersects(view.toast()->geometry()))
                items.push_back(item);
        }
        return items;
    };

    struct Case {
        const char *header;
        PaneChrome chrome;
        int toastTop;
    };
    const Case cases[] = {
        {"full", PaneChrome::full, ActivityView::kToastTopFull},
        {"one line", PaneChrome::compact, ActivityView::kToastTopOneLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        view.model()->setChrome(c.chrome);
        const int firstRow = firstItemOf(*list, ItemKind::entry);
        ASSERT_TRUE(waitUntil([&] { return !drawn(firstRow).isEmpty(); }, 5000));
        // Where the first item lies in the list while no toast shows; the list itself moves
        // with the header's form.
        const auto listTop = [&] { return list->mapTo(&view, QPoint(0, 0)).y(); };
        // Kept relative to the top of the list, not to the page, because the header's height moves
        // the whole list. After the toast has gone, the first item has to be at this distance
        // again.
        const int restingOffset = drawn(0).top() - listTop();

        log.setLastUndone(undone);
        ASSERT_TRUE(settles([&] { return view.toast(); }));
        ASSERT_EQ(view.toast()->geometry().top(), c.toastTop);
        EXPECT_TRUE(waitUntil([&] { return covered().empty() && !drawn(firstRow).isEmpty(); }, 5000))
            << "items under the toast: " << covered().size() << ", first of them " << (covered().empty() ? -1 : covered().front());
        // The first row starts under the toast, and nothing scrolls in between.
        EXPECT_GT(drawn(firstRow).top(), view.toast()->geometry().bottom());
        // The viewport itself has to begin below the toast. If only the first row were pushed
        // down, rows scrolled up later would pass under it.
        EXPECT_GT(list->viewport()->mapTo(&view, QPoint(0, 0)).y(), view.toast()->geometry().bottom());

        // Closed, the toast rises away and the rows take their place again once it is gone.
        const QPointer<ActivityUndoToast> leaving(view.toast());
        log.setLastUndone(std::nullopt);
        // The room above the rows is given back only when the toast has been deleted at the end of
        // its motion, so that is waited for before the places are compared.
        ASSERT_TRUE(waitUntil([&] { return leaving.isNull(); }, 5000));
        EXPECT_TRUE(waitUntil([&] { return list->topRoom() == 0 && drawn(0).top() == listTop() + restingOffset; }, 5000))
            << "room " << list->topRoom() << ", first item at " << drawn(0).top() << " in a list from " << listTop();
    }
    view.model()->setChrome(PaneChrome::full);
}
// ---- the inspector and the undo sheet ---------------------------------------------------------

TEST_F(ActivityPageModelTest, InspectorDocksFromWidth1000FloatsBelowAndEscapeHidesOnlyAFloatingOne)
{
    const ActivityEntry hostile = move(daysAgo(0, QTime(8, 0)));
    const ActivityEntry other = move(daysAgo(0, QTime(9, 0)));
    ActivityView view(&pane, environment());
    // 1000 is the smallest width at which the inspector docks; further down the view is made 999
    // wide to get the floating form.
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->visibleRows().size() == 2; }, 10000));
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);

    pane.setShowPreview(false);
    view.model()->setSelected(hostile.id);
    EXPECT_EQ(view.inspector(), nullptr) << "the pane's inspector is off";
    pane.setShowPreview(true);
    ActivityInspector *inspector = view.inspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_FALSE(inspector->isFloating());
    // Docked, it slides in from the trailing edge without fading.
    ASSERT_NE(PartMotion::of(inspector), nullptr);
    // Its resting place begins one inspector's width from the right edge. Lying further to the
    // right means that it is still on its way in.
    EXPECT_GT(inspector->geometry().left(), 1000 - ActivityInspector::kWidth);
    EXPECT_EQ(inspector->graphicsEffect(), nullptr);
    ASSERT_TRUE(settles([&] { return view.inspector(); }));
    inspector = view.inspector();
    EXPECT_EQ(inspector->geometry(), QRect(1000 - ActivityInspector::kWidth, 0, ActivityInspector::kWidth, 700));
    // In Qt the right edge of a rectangle is its left plus its width minus 1. A list that fills
    // exactly the space beside the inspector therefore ends one pixel before it.
    EXPECT_EQ(list->geometry().right(), 1000 - ActivityInspector::kWidth - 1) << "docked, it takes its width from the list";

    // Docked, Escape clears the selection, which takes the inspector away.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(view.model()->selected());
    EXPECT_EQ(view.inspector(), nullptr);
    EXPECT_TRUE(pane.showPreview());

    view.resize(999, 600);
    view.model()->setSelected(hostile.id);
    ASSERT_NE(view.inspector(), nullptr);
    EXPECT_TRUE(view.inspector()->isFloating());
    // Floating, it slides and fades in.
    EXPECT_NE(view.inspector()->graphicsEffect(), nullptr);
    ASSERT_TRUE(settles([&] { return view.inspector(); }));
    // Floating, it keeps 10 pixels from the top, the right and the bottom: of the 600 pixels of
    // height 580 remain.
    EXPECT_EQ(view.inspector()->geometry(), QRect(999 - ActivityInspector::kWidth - 10, 10, ActivityInspector::kWidth, 580));
    EXPECT_EQ(list->geometry().width(), 999) << "floating, it lies over the list";
    // Floating, Escape hides the inspector first and keeps the selection.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(view.model()->selected(), hostile.id);
    EXPECT_FALSE(pane.showPreview());
    EXPECT_EQ(view.inspector(), nullptr);

    // A new selection builds a new inspector; its close button turns the pane's inspector off.
    pane.setShowPreview(true);
    ActivityInspector *before = view.inspector();
    ASSERT_NE(before, nullptr);
    const QPointer<ActivityInspector> old(before);
    view.model()->setSelected(other.id);
    ASSERT_NE(view.inspector(), nullptr);
    // The old inspector is not deleted until the next step, so its address cannot have been used
    // again and a different pointer really means a new widget.
    EXPECT_NE(view.inspector(), before);
    EXPECT_EQ(PartMotion::of(view.inspector()), nullptr) << "another row's inspector takes the place at once";
    // Widgets given to deleteLater() are not deleted by merely going on in the test. Delivering
    // the deferred deletions here makes the old one go now, so the guarded pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the old one goes";
    auto *close = view.inspector()->findChild<QPushButton *>(QStringLiteral("activity.inspector.close"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(pane.showPreview());
}

TEST_F(ActivityPageModelTest, InspectorGetsEachEntrysFactsAndIsBuiltAgainWithTheRelatedActions)
{
    const QString folder = QStringLiteral("/data/related");
    const ActivityEntry first = move(daysAgo(0, QTime(8, 0)), folder);
    move(daysAgo(0, QTime(8, 5)), folder);
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    pane.setShowPreview(true);
    ASSERT_TRUE(waitUntil([&] { return view.model()->visibleRows().size() == 2; }, 10000));
    view.model()->setSelected(first.id);
    ASSERT_NE(view.inspector(), nullptr);
    // The inspector is built again when the related actions arrive, so it is asked for at each
    // look. A pointer kept from before the wait might belong to the one that was replaced.
    ASSERT_TRUE(waitUntil([&] { return view.inspector() && !view.inspector()->related().isEmpty(); }, 10000));
    EXPECT_EQ(view.inspector()->related(), view.model()->related());
    EXPECT_EQ(view.inspector()->facts().size(), 1) << "one facts per entry of the row";
    EXPECT_EQ(view.inspector()->facts().first(), view.model()->facts().value(first.id));
    EXPECT_NE(view.inspector()->findChild<QWidget *>(QStringLiteral("activity.inspector.related")), nullptr);
}

TEST_F(ActivityPageModelTest, UndoSheetAndRuleEditorShowWhileTheirFieldIsSetAndClosingClearsIt)
{
    const ActivityEntry entry = move(daysAgo(0, QTime(8, 0)));
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();

    ActivityUndoCheck check;
    // Items listed as missing give the sheet something to ask about. Asking yields two things: the
    // question for the page to hold, and a future that finishes when the question is answered or
    // dropped.
    check.missing = entry.items;
    auto [pending, answer] = ActivityPendingUndo::ask(entry, check);
    view.model()->setPendingUndo(pending);
    ASSERT_NE(view.undoSheet(), nullptr);
    EXPECT_TRUE(view.undoSheet()->isVisible());
    EXPECT_EQ(view.undoSheet()->pending().id, pending.id);
    EXPECT_EQ(view.undoSheet()->windowModality(), Qt::WindowModal);

    const QPointer<ActivityUndoSheet> sheet(view.undoSheet());
    sheet->reject();
    EXPECT_FALSE(view.model()->pendingUndo()) << "the page's question goes with its sheet";
    EXPECT_EQ(view.undoSheet(), nullptr);
    // Closing the sheet has to finish the future, with an empty result. Whoever waits for the
    // answer would otherwise go on waiting after the sheet is gone.
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
    EXPECT_FALSE(answer.result().has_value()) << "closing answers cancel";
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    // A rule opened for editing shows the editor for its folder until the editor closes.
    FolderRule rule;
    rule.id = QStringLiteral("6F1C0C86-8C3D-4B0E-9E51-0D2A4F7A4B11");
    rule.folderPath = QStringLiteral("/data/a");
    view.model()->setEditingRule(rule);
    ASSERT_NE(view.ruleEditor(), nullptr);
    EXPECT_EQ(view.ruleEditor()->request().existing, rule);
    EXPECT_EQ(view.ruleEditor()->request().folder, platform::fileUrl(QStringLiteral("/data/a")));
    EXPECT_EQ(view.ruleEditor()->request().state, &pane);
    EXPECT_TRUE(view.ruleEditor()->isVisible());
    view.ruleEditor()->reject();
    EXPECT_FALSE(view.model()->editingRule());
    EXPECT_EQ(view.ruleEditor(), nullptr);

    // A question the page drops closes its sheet.
    auto [second, secondAnswer] = ActivityPendingUndo::ask(entry, check);
    view.model()->setPendingUndo(second);
    ASSERT_NE(view.undoSheet(), nullptr);
    // Dropping the question is the other way round: the field is cleared and the sheet follows.
    // Its future has to finish as well, again with no result.
    view.model()->setPendingUndo(std::nullopt);
    EXPECT_EQ(view.undoSheet(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return secondAnswer.isFinished(); }));
    EXPECT_FALSE(secondAnswer.result().has_value());
}

// ---- problem cards -----------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, ProblemCardOffersRetryOfItsFailuresNotCancelledCopyElsewhereAndAlwaysDismiss)
{
    ActivityEntry entry;
    // Four items: two plain failures, one failure that was cancelled and one success. Only the
    // first two would be tried again, hence the 2 in the titles of the Retry button.
    for (int k = 0; k < 4; ++k) {
        ActivityItem item = movedInto(QStringLiteral("/data/a"), QStringLiteral("f%1.txt").arg(k));
        if (k < 3)
            item.failed = QStringLiteral("No room");
        if (k == 2)
            item.cancelled = true;
        entry.items.append(item);
    }
    struct Row {
        bool retry, copy;
        QStringList names;
        QStringList titles;
    };
    const QList<Row> rows = {
        {true, true, {"activity.problem.retry", "activity.problem.copy", "activity.problem.dismiss"},
         {"Retry 2 files", "Copy to Another Location…", "Dismiss"}},
        {true, false, {"activity.problem.retry", "activity.problem.dismiss"}, {"Retry 2 files", "Dismiss"}},
        {false, true, {"activity.problem.copy", "activity.problem.dismiss"}, {"Copy to Another Location…", "Dismiss"}},
        {false, false, {"activity.problem.dismiss"}, {"Dismiss"}},
    };
    for (const Row &row : rows) {
        ActivityRowFacts facts;
        facts.canRetry = row.retry;
        facts.canCopyElsewhere = row.copy;
        int retried = 0, copied = 0, resolved = 0;
        ActivityInspectorActions actions;
        actions.retry = [&] { ++retried; };
        actions.copyElsewhere = [&] { ++copied; };
        // A call with false would take 100 away, which the single click cannot make up for. The
        // sum is 1 only if Dismiss called this once, and with true.
        actions.resolve = [&](bool on) { resolved += on ? 1 : -100; };
        ActivityProblemCard card(entry, facts, actions);
        card.resize(900, card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        QStringList names, titles;
        const QList<QPushButton *> buttons = card.buttons();
        for (QPushButton *button : buttons) {
            names.append(button->objectName());
            titles.append(button->text());
            EXPECT_EQ(button->accessibleName(), button->text());
            EXPECT_TRUE(card.rect().contains(QRect(button->mapTo(&card, QPoint()), button->size()))) << button->text().toStdString();
            auto *pill = qobject_cast<PillStyleButton *>(button);
            ASSERT_NE(pill, nullptr);
            EXPECT_EQ(pill->pillStyle().prominent, button->objectName() == QStringLiteral("activity.problem.retry"));
        }
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(titles, row.titles);
        // Each button has to begin to the right of where the one before ends, so this checks the
        // order and at the same time that they do not overlap.
        for (qsizetype k = 1; k < buttons.size(); ++k)
            EXPECT_GT(buttons.at(k)->mapTo(&card, QPoint()).x(), buttons.at(k - 1)->mapTo(&card, QPoint(buttons.at(k - 1)->width(), 0)).x())
                << "side by side, leading first";
        for (QPushButton *button : buttons)
            button->click();
        EXPECT_EQ(retried, row.retry ? 1 : 0);
        EXPECT_EQ(copied, row.copy ? 1 : 0);
        EXPECT_EQ(resolved, 1) << "Dismiss resolves the entry";
        // The explanation indents past the time column, and the files show how each one ended.
        auto *explanation = card.findChild<QWidget *>(QStringLiteral("activity.problem.explanation"));
        ASSERT_NE(explanation, nullptr);
        EXPECT_EQ(explanation->mapTo(&card, QPoint()).x(), activityTimeColumnWidth() + 74);
        EXPECT_NE(card.findChild<ActivityFilesTable *>(), nullptr);
    }

    // Retry counts what it would take again, by kind.
    const auto failedItems = [](int files, int folders) {
        ActivityEntry counted;
        for (int k = 0; k < files + folders; ++k) {
            ActivityItem item = movedInto(QStringLiteral("/data/a"), QStringLiteral("i%1").arg(k));
            item.failed = QStringLiteral("No room");
            // The first items are files and the rest folders. With 2 and 1, the items 0 and 1 are
            // files and item 2 is a folder, so the title falls back to the word items for the
            // mixed three.
            item.folder = k >= files;
            counted.items.append(item);
        }
        return counted;
    };
    const QList<std::pair<ActivityEntry, QString>> counts = {
        {failedItems(3, 0), QStringLiteral("Retry 3 files")},
        {failedItems(0, 1), QStringLiteral("Retry 1 folder")},
        {failedItems(2, 1), QStringLiteral("Retry 3 items")},
    };
    ActivityRowFacts retryable;
    retryable.canRetry = true;
    for (const auto &[counted, title] : counts) {
        ActivityProblemCard card(counted, retryable, {});
        ASSERT_FALSE(card.buttons().isEmpty());
        EXPECT_EQ(card.buttons().first()->text(), title);
    }

    // Facts worked out later bring the buttons they allow.
    ActivityProblemCard card(entry, {}, {});
    ASSERT_EQ(card.buttons().size(), 1);
    ActivityRowFacts later;
    later.canRetry = true;
    card.setFacts(later);
    ASSERT_EQ(card.buttons().size(), 2);
    EXPECT_EQ(card.buttons().first()->text(), QStringLiteral("Retry 2 files"));
}

TEST_F(ActivityPageModelTest, DismissOnAProblemCardMovesItUnderResolved)
{
    const ActivityEntry failed = move(daysAgo(0, QTime(8, 0)), QStringLiteral("/data/a"), ActivityStatus::failed);
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    view.model()->setPage(ActivityPageModel::Page::attention);
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    // The kind is checked as well as the id, because the entry can still be on the page after it
    // was dismissed, listed among the resolved ones and no longer as a problem.
    const auto cardRow = [&] {
        const auto &items = list->listModel()->items();
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (items.at(k).kind == ActivityListModel::ItemKind::problem && items.at(k).row->id() == failed.id)
                return int(k);
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return cardRow() >= 0 && view.model()->facts().contains(failed.id); }, 10000));
    const QModelIndex card = list->listModel()->index(cardRow());
    auto *body = qobject_cast<ActivityProblemCard *>(list->indexWidget(card));
    ASSERT_NE(body, nullptr) << "the card's text and buttons are widgets on its item";
    // Gives the list a chance to lay out its items, as the heights are measured next.
    QCoreApplication::processEvents();
    const QRect rect = list->visualRect(card);
    EXPECT_EQ(rect.height(), 28 + body->sizeHint().height());
    EXPECT_EQ(body->geometry(), rect.adjusted(0, 28, 0, 0)) << "under its row, which stays painted";
    QPushButton *dismiss = body->buttons().last();
    ASSERT_EQ(dismiss->objectName(), QStringLiteral("activity.problem.dismiss"));
    QSignalSpy reloaded(view.model(), &ActivityPageModel::reloaded);
    QTest::mouseClick(dismiss, Qt::LeftButton, {}, dismiss->rect().center());
    // The dismissal is a change of the history and waits the usual 150 ms. It must be announced
    // during the click: a wait begun after this advance would find a clock that no longer moves.
    time->advanceBy(150ms);
    waitForReloads(reloaded, 1);
    ASSERT_TRUE(waitUntil([&] { return cardRow() < 0; }, 10000));
    ASSERT_EQ(view.model()->resolved().size(), 1);
    EXPECT_EQ(view.model()->resolved().first().id, failed.id);
    EXPECT_EQ(view.model()->attention(), 0) << "the badge goes down";
}

// ---- Undo All and Quick Look on real files ------------------------------------------------------

TEST_F(ActivityPageModelTest, UndoAllPutsBackEveryStepOfASessionAndReportsWhatItLeft)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.dir(QStringLiteral("root")));
    tree.dir(QStringLiteral("root/from"));
    // The entry tells of a move from the folder from to the folder to. With present the file lies
    // where such a move would have left it; without, the entry has no file behind it and cannot be
    // put back.
    const auto step = [&](int minute, const QString &name, bool present) {
        if (present)
            tree.file(QStringLiteral("root/to/") + name, "moved");
        ActivityEntry entry;
        entry.date = daysAgo(0, QTime(9, minute));
        entry.kind = ActivityKind::move;
        entry.actor = ActivityActor::claude(QStringLiteral("s1"));
        entry.items = {ActivityItem::make(platform::fileUrl(root + QStringLiteral("/from/") + name),
                                          platform::fileUrl(root + QStringLiteral("/to/") + name))};
        entry.place = root + QStringLiteral("/to");
        return save(entry);
    };
    const ActivityEntry older = step(1, QStringLiteral("a.txt"), true);
    const ActivityEntry gone = step(2, QStringLiteral("<img src=x>gone.txt"), false);
    const ActivityEntry newer = step(3, QStringLiteral("c.txt"), true);
    platform::AlertService &alerts = platform::AlertService::shared();
    alerts.clearShown();
    // Answers every alert with 0, so that none stays open and stops the test. The alerts shown are
    // still recorded and are counted below.
    alerts.setTestAnswerer([](const platform::Alert &) { return 0; });

    const auto page = model();
    page->undoAll(ActivityRowItem::session({newer, gone, older}));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shownAlerts().isEmpty(); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/from/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/from/c.txt")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/to/a.txt")));
    // Two steps succeed and one cannot, and that makes a single report. The file's name has to
    // stand in it letter for letter, although it looks like markup.
    ASSERT_EQ(alerts.shownAlerts().size(), 1);
    EXPECT_TRUE(alerts.shownAlerts().first().title.contains(QStringLiteral("<img src=x>gone.txt")))
        << alerts.shownAlerts().first().title.toStdString();
    // One grouping: both undos are recorded, each marking its own step undone.
    drainPools();
    // The undone marks are written to the store after the files have moved, so they are waited
    // for. Each step has its own mark, set by the undo that took it back.
    EXPECT_TRUE(waitUntil([&] {
        const auto a = store().entry(older.id);
        const auto c = store().entry(newer.id);
        return a && c && a->undoneBy && c->undoneBy;
    }, 10000));
    alerts.setTestAnswerer({});
}

TEST_F(ActivityPageModelTest, SpaceShowsTheExistingFilesOfTheSelectedRowInQuickLookElseBeeps)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.dir(QStringLiteral("root")));
    tree.file(QStringLiteral("root/to/here.txt"), "x");
    ActivityEntry present;
    present.date = daysAgo(0, QTime(8, 0));
    present.kind = ActivityKind::move;
    present.items = {ActivityItem::make(platform::fileUrl(root + QStringLiteral("/from/here.txt")),
                                        platform::fileUrl(root + QStringLiteral("/to/here.txt")))};
    present.place = root + QStringLiteral("/to");
    present = save(present);
    // Copied from the entry just saved, but save() gives it an id of its own from its later time,
    // so the two remain separate entries.
    ActivityEntry missing = present;
    missing.date = daysAgo(0, QTime(8, 30));
    missing.items = {ActivityItem::make(platform::fileUrl(root + QStringLiteral("/from/no.txt")),
                                        platform::fileUrl(root + QStringLiteral("/to/no.txt")))};
    missing = save(missing);

    QuickLookCoordinator &quickLook = QuickLookCoordinator::shared();
    quickLook.resetForTesting();
    QList<QUrl> shown;
    // Stands in for the real panel: the second function only notes the files it was asked to show.
    // It writes to a local variable, so the presenter is taken out again before the test ends.
    quickLook.setPresenter({[] { return false; }, [&shown](const QList<QUrl> &urls, QScreen *) { shown = urls; }});
    platform::resetBeepCount();
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->visibleRows().size() == 2; }, 10000));
    auto *list = view.findChild<ActivityListView *>();

    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(shown.isEmpty()) << "nothing selected";
    view.model()->setSelected(present.id);
    QTest::keyClick(list, Qt::Key_Space);
    // The files are looked up before they are shown, so the answer to the key may come later. That
    // holds for the beep too, which is why both are waited for.
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_EQ(shown, QList<QUrl>{platform::fileUrl(root + QStringLiteral("/to/here.txt"))});

    shown.clear();
    view.model()->setSelected(missing.id);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return platform::beepCount() == 1; }, 10000));
    EXPECT_TRUE(shown.isEmpty());
    quickLook.setPresenter({});
    quickLook.resetForTesting();
}

// ---- widgets over the list ---------------------------------------------------------------------

TEST_F(ActivityPageModelTest, RunningTransfersGetTheirRowAndAnUnfoldedRowItsFilesTable)
{
    ActivityEntry many;
    many.date = daysAgo(0, QTime(8, 0));
    many.kind = ActivityKind::move;
    for (int k = 0; k < 7; ++k)
        many.items.append(movedInto(QStringLiteral("/data/a"), QStringLiteral("f%1.txt").arg(k)));
    many.place = QStringLiteral("/data/a");
    many = save(many);
    const ActivityEntry other = move(daysAgo(0, QTime(7, 0)));
    const QUuid running = startTransfer();

    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    const auto rowOf = [&](ActivityListModel::ItemKind kind) { return firstItemOf(*list, kind); };
    ASSERT_TRUE(waitUntil([&] { return rowOf(ItemKind::entry) >= 0 && rowOf(ItemKind::transfer) >= 0; }, 10000));
    // The row of a running transfer is a widget placed on its item, unlike the painted rows, so it
    // is reached through the index and not by looking at the model alone.
    auto *transfer = qobject_cast<ActivityTransferRow *>(list->indexWidget(list->listModel()->index(rowOf(ItemKind::transfer))));
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->operation().id, running);

    list->listModel()->toggleRow(many.id);
    ASSERT_GE(rowOf(ItemKind::detail), 0);
    // Looked up each time: a reload that changes the list puts new widgets on its items.
    const auto detail = [&] { return list->listModel()->index(rowOf(ItemKind::detail)); };
    const auto table = [&] { return qobject_cast<ActivityFilesTable *>(list->indexWidget(detail())); };
    ASSERT_NE(table(), nullptr);
    // Seven files are more than the folded table shows, so it starts with its first lines only.
    // After showAll() all seven are there and the item has to grow with the table, or the list
    // would cut it off.
    EXPECT_EQ(table()->lineTexts().size(), ActivityFilesTable::kFolded);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->visualRect(detail()).height(), table()->sizeHint().height());
    // Show all makes the table taller, and its item with it.
    const int folded = list->visualRect(detail()).height();
    table()->showAll();
    EXPECT_TRUE(waitUntil([&] { return list->visualRect(detail()).height() > folded; }, 5000));
    EXPECT_EQ(table()->lineTexts().size(), 7);

    // Transfer updates that change nothing in the list leave its widgets alone; a change that
    // rebuilds it keeps the table shown in full.
    const QPointer<ActivityFilesTable> before = table();
    // Sent by hand with no change behind it, as happens often while a transfer runs. The same
    // table has to stay in place; building it again each time would lose its state.
    Q_EMIT FileTransferService::shared().operationsChanged();
    EXPECT_EQ(table(), before.data());
    list->listModel()->toggleRow(other.id);
    // Unfolding the other row does rebuild the widgets. The guarded pointer is null if the old
    // table is deleted by then, and the new one differs from it in either case. That it shows all
    // files must have been kept outside the widget.
    ASSERT_TRUE(waitUntil([&] { return table() && table() != before.data(); }, 10000));
    EXPECT_TRUE(table()->showsAll());
    EXPECT_EQ(table()->lineTexts().size(), 7);
    FileTransferService::shared().setReceipt(std::nullopt, running);
}

TEST_F(ActivityPageModelTest, AScreenReaderReadsTheRowsTheirButtonsAndAnUnfoldedRowsFiles)
{
    // Real files where the move put them: Show and Undo are offered only for files still there.
    TempTree folders;
    const QString into = platform::canonicalPath(folders.dir(QStringLiteral("into")));
    ActivityEntry moved;
    moved.date = daysAgo(0, QTime(8, 0));
    moved.kind = ActivityKind::move;
    for (int k = 0; k < 3; ++k) {
        const QString name = QStringLiteral("f%1.txt").arg(k);
        folders.file(QStringLiteral("into/") + name, "x");
        moved.items.append(ActivityItem::make(platform::fileUrl(folders.path() + QStringLiteral("/from/") + name),
                                              platform::fileUrl(into + u'/' + name)));
    }
    moved.place = into;
    moved = save(moved);

    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    const auto rowOf = [&](ActivityListModel::ItemKind kind) { return firstItemOf(*list, kind); };
    ASSERT_TRUE(waitUntil([&] { return rowOf(ItemKind::entry) >= 0; }, 10000));
    auto *delegate = qobject_cast<ActivityListDelegate *>(list->itemDelegate());
    // Takes the buttons from the delegate that draws them and puts the role before each name. The
    // result has the form describeChildren() gives, so the drawn and the spoken buttons can be
    // compared directly.
    const auto buttonsOf = [&](int row) {
        QStringList names;
        const QModelIndex index = list->listModel()->index(row);
        for (const auto &[part, rect] : delegate->buttonsOf(index, list->visualRect(index)))
            names << QStringLiteral("Button ") + activityRowPartAccessibleName(part);
        return names;
    };
    // The facts decide the buttons; they come a little later.
    ASSERT_TRUE(waitUntil([&] { return !buttonsOf(rowOf(ItemKind::entry)).isEmpty(); }, 10000));

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(tree);
    EXPECT_EQ(describeAccessible(tree).section(u' ', 0, 1), QStringLiteral("List Activity"));
    // Headers are children too, not only the rows, so a child's position equals its row in the
    // model. That is why rowOf() can be used to find children.
    EXPECT_EQ(tree->childCount(), list->listModel()->rowCount());
    QAccessibleInterface *row = tree->child(rowOf(ItemKind::entry));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), list->listModel()->index(rowOf(ItemKind::entry)).data(Qt::AccessibleTextRole).toString());
    EXPECT_FALSE(row->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(row->state().expandable);
    EXPECT_FALSE(row->state().expanded);
    EXPECT_EQ(row->parent(), tree);
    EXPECT_EQ(tree->indexOfChild(row), rowOf(ItemKind::entry));
    // Its buttons, named, in the order they are drawn; each one's parent the row.
    EXPECT_EQ(describeChildren(row), buttonsOf(rowOf(ItemKind::entry)));
    EXPECT_TRUE(describeChildren(row).contains(QStringLiteral("Button Show"))) << qPrintable(describeChildren(row).join(u','));
    // The way up and the way down have to agree: each button names the row as its parent, and the
    // row finds the button at the place it was taken from.
    for (int i = 0; i < row->childCount(); ++i) {
        EXPECT_EQ(row->child(i)->parent()->text(QAccessible::Name), row->text(QAccessible::Name));
        EXPECT_EQ(row->indexOfChild(row->child(i)), i);
        EXPECT_TRUE(row->child(i)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // Press selects the row; Toggle unfolds it, and its detail reads as its files, not as the row again.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view.model()->selected(), moved.id);
    EXPECT_TRUE(tree->child(rowOf(ItemKind::entry))->state().selected);
    row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(waitUntil([&] { return rowOf(ItemKind::detail) >= 0; }));
    QAccessibleInterface *detail = tree->child(rowOf(ItemKind::detail));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->text(QAccessible::Name), QStringLiteral("3 files"));
    EXPECT_TRUE(tree->child(rowOf(ItemKind::entry))->state().expanded);
    ASSERT_EQ(detail->childCount(), 1);
    QAccessibleInterface *files = detail->child(0);
    ASSERT_TRUE(files);
    EXPECT_EQ(describeAccessible(files), QStringLiteral("List 3 files"));
    const QStringList lines = describeChildren(files);
    // One line for the folder and one for each of the three files.
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join(u'|'));
    // The folder they went into heads them as text; each file is an item of its own name.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("StaticText"))) << qPrintable(lines[0]);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(lines[k + 1].startsWith(QStringLiteral("ListItem f%1.txt").arg(k))) << qPrintable(lines[k + 1]);
}

TEST_F(ActivityPageModelTest, AScreenReaderHearsARowsChipAsItsDescription)
{
    // A copy of which one file failed wears "1 of 2 failed" beside its title.
    ActivityEntry copied;
    copied.date = daysAgo(0, QTime(9, 0));
    copied.kind = ActivityKind::copy;
    // The second item has no target, since its copy failed, while the first went through. One
    // failure among two items gives the chip its words.
    copied.items = {ActivityItem::make(platform::fileUrl(QStringLiteral("/src/a.txt")), platform::fileUrl(QStringLiteral("/dst/a.txt"))),
                    ActivityItem::make(platform::fileUrl(QStringLiteral("/src/b.txt")), std::nullopt)};
    copied.items[1].failed = QStringLiteral("No space");
    copied.place = QStringLiteral("/dst");
    copied = save(copied);

    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return firstItemOf(*list, ItemKind::entry) >= 0; }, 10000));
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(tree);
    QAccessibleInterface *row = tree->child(firstItemOf(*list, ItemKind::entry));
    ASSERT_TRUE(row);
    // Computed from the entry itself, so the spoken text is compared with the chip's own title as
    // well as with the fixed words.
    const std::optional<ActivityChip> drawn = copied.chip(std::nullopt, std::nullopt);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(row->text(QAccessible::Description), drawn->title());
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("1 of 2 failed"));
}

TEST_F(ActivityPageModelTest, HostileNamesKeepEveryRowOneLineAndTheInspectorItsButtons)
{
    // A line break, a character that reverses the direction of the text after it, and 4000 letters
    // without a place to break. Each could make a row taller or wider, or misplace what stands
    // beside it.
    const QStringList names = {QStringLiteral("two\nlines.txt"), QStringLiteral("evil\u202Etxt.exe"), QString(4000, QLatin1Char('n'))};
    QList<ActivityEntry> entries;
    for (qsizetype k = 0; k < names.size(); ++k) {
        ActivityEntry entry;
        entry.date = daysAgo(0, QTime(8, int(k)));
        entry.kind = ActivityKind::move;
        entry.items = {movedInto(QStringLiteral("/data/a"), names.at(k))};
        entry.place = QStringLiteral("/data/a");
        entries.append(save(entry));
    }
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    pane.setShowPreview(true);
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_TRUE(waitUntil([&] { return view.model()->visibleRows().size() == 3; }, 10000));
    for (qsizetype k = 0; k < list->listModel()->items().size(); ++k) {
        const auto &item = list->listModel()->items().at(k);
        if (item.kind == ActivityListModel::ItemKind::entry) {
            EXPECT_EQ(list->visualRect(list->listModel()->index(int(k))).height(), 28);
        }
    }
    for (const ActivityEntry &entry : std::as_const(entries)) {
        view.model()->setSelected(entry.id);
        // Asked for again for each entry, since a new selection gets a new inspector.
        ActivityInspector *inspector = view.inspector();
        ASSERT_NE(inspector, nullptr);
        QCoreApplication::processEvents();
        auto *title = inspector->findChild<QLabel *>(QStringLiteral("activity.inspector.title"));
        ASSERT_NE(title, nullptr);
        EXPECT_LE(title->height(), title->fontMetrics().lineSpacing() * ActivityInspector::kTitleLines);
        EXPECT_FALSE(title->text().contains(QLatin1Char('\n')));
        EXPECT_EQ(inspector->width(), ActivityInspector::kWidth);
        // The buttons stay inside the panel.
        for (QPushButton *button : inspector->findChildren<QPushButton *>())
            EXPECT_TRUE(inspector->rect().contains(button->geometry())) << button->objectName().toStdString();
        EXPECT_FALSE(inspector->grab().isNull());
    }
}

TEST_F(ActivityPageModelTest, HostileNamesKeepEveryProblemCardReadable)
{
    const QStringList names = {QStringLiteral("two\nlines.txt"), QStringLiteral("evil\u202Etxt.exe"), QString(4000, QLatin1Char('n')),
                               QStringLiteral("<img src=x>.txt")};
    for (qsizetype k = 0; k < names.size(); ++k) {
        ActivityEntry entry;
        entry.date = daysAgo(0, QTime(8, int(k)));
        entry.kind = ActivityKind::move;
        entry.status = ActivityStatus::failed;
        ActivityItem item = movedInto(QStringLiteral("/data/a"), names.at(k));
        // The name is put into the failure's text as well, so the explanation on the card is
        // exposed to it and not only the title of the row.
        item.failed = QStringLiteral("Could not move “%1”").arg(names.at(k));
        entry.items = {item};
        entry.place = QStringLiteral("/data/a");
        save(entry);
    }
    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    view.model()->setPage(ActivityPageModel::Page::attention);
    auto *list = view.findChild<ActivityListView *>();
    ASSERT_NE(list, nullptr);
    // An item whose widget is not in place yet adds a null pointer, which the loop below asserts
    // against. The facts are waited for too, because they decide which buttons the cards have.
    const auto cards = [&] {
        QList<ActivityProblemCard *> found;
        for (qsizetype k = 0; k < list->listModel()->items().size(); ++k) {
            if (list->listModel()->items().at(k).kind == ActivityListModel::ItemKind::problem)
                found.append(qobject_cast<ActivityProblemCard *>(list->indexWidget(list->listModel()->index(int(k)))));
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 4 && view.model()->facts().size() == 4; }, 10000));
    QCoreApplication::processEvents();
    for (ActivityProblemCard *card : cards()) {
        ASSERT_NE(card, nullptr);
        auto *explanation = card->findChild<ActivityElidedText *>(QStringLiteral("activity.problem.explanation"));
        ASSERT_NE(explanation, nullptr);
        EXPECT_EQ(explanation->height(), ActivityProblemCard::kExplanationHeight) << "one line, whatever the name holds";
        // The text shown is measured with the label's own font. It has to fit the width, which a
        // name of 4000 letters does only if it was shortened.
        EXPECT_LE(explanation->fontMetrics().horizontalAdvance(explanation->shown()), explanation->width());
        EXPECT_FALSE(explanation->toolTip().contains(QStringLiteral("<img"))) << "a name is never read as markup";
        EXPECT_LE(card->width(), list->viewport()->width());
        for (QPushButton *button : card->buttons())
            EXPECT_TRUE(card->rect().contains(QRect(button->mapTo(card, QPoint()), button->size()))) << button->objectName().toStdString();
        EXPECT_FALSE(card->grab().isNull());
    }
}

// ---- end to end --------------------------------------------------------------------------------

TEST_F(ActivityPageModelTest, MovesAndAnEditedCopyUndoneFromThePageAndTheMoveDoneAgain)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.dir(QStringLiteral("root")));
    tree.dir(QStringLiteral("root/from"));
    const auto path = [&](const QString &relative) { return root + QLatin1Char('/') + relative; };
    const auto itemOf = [&](const QString &from, const QString &to) {
        return ActivityItem::make(platform::fileUrl(path(from)), platform::fileUrl(path(to)));
    };
    const auto entryOf = [&](ActivityKind kind, int minute, QList<ActivityItem> items) {
        ActivityEntry entry;
        entry.date = daysAgo(0, QTime(8, minute));
        entry.kind = kind;
        entry.items = std::move(items);
        entry.place = path(QStringLiteral("to"));
        return save(entry);
    };
    // The files are put straight where the moves would have left them and their first places are
    // empty, so each move can be undone for real.
    for (const char *name : {"m1.txt", "m2.txt", "m3.txt"})
        tree.file(QStringLiteral("root/to/") + QLatin1String(name), "moved");
    const ActivityEntry moveTwo = entryOf(ActivityKind::move, 0,
                                          {itemOf(QStringLiteral("from/m1.txt"), QStringLiteral("to/m1.txt")),
                                           itemOf(QStringLiteral("from/m2.txt"), QStringLiteral("to/m2.txt"))});
    entryOf(ActivityKind::move, 1, {itemOf(QStringLiteral("from/m3.txt"), QStringLiteral("to/m3.txt"))});
    tree.file(QStringLiteral("root/from/c.txt"), "copy");
    tree.file(QStringLiteral("root/to/c.txt"), "copy");
    ActivityItem copied = itemOf(QStringLiteral("from/c.txt"), QStringLiteral("to/c.txt"));
    // The four bytes of the word copy. The file is overwritten below with 23 bytes, so both its
    // size and its time differ from what the entry remembers, and it counts as edited.
    copied.size = 4;
    // As the copy was when it was made: a minute before its edit.
    copied.modified = double(QDateTime::currentSecsSinceEpoch() - 60);
    const ActivityEntry copy = entryOf(ActivityKind::copy, 2, {copied});
    tree.file(QStringLiteral("root/to/c.txt"), "the copy, changed since");

    ActivityView view(&pane, environment());
    view.resize(1000, 700);
    view.show();
    ActivityPageModel *page = view.model();
    ASSERT_TRUE(waitUntil([&] { return page->visibleRows().size() == 3 && page->facts().size() == 3; }, 10000));
    // An edited copy can still be undone. The edit does not take the command away; it only leads
    // to a question first.
    EXPECT_EQ(page->facts().value(copy.id).availability, ActivityAvailability::undoable);

    // The changed copy: the sheet asks, and keeping the edit leaves nothing to undo.
    page->setSelected(copy.id);
    ASSERT_TRUE(page->hooks()->undoSelected());
    ASSERT_TRUE(waitUntil([&] { return view.undoSheet() != nullptr; }, 10000));
    view.undoSheet()->setKeepsEdited(true);
    // The edited copy is the only file of this entry. Once it is to be kept nothing is left to
    // remove, so the button that confirms is disabled and cancelling is the way out.
    EXPECT_EQ(view.undoSheet()->confirmCount(), 0);
    EXPECT_FALSE(view.undoSheet()->confirmButton()->isEnabled());
    view.undoSheet()->reject();
    ASSERT_TRUE(waitUntil([] { return ActivityActions::undosInProgress().isEmpty(); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("to/c.txt")))) << "cancelled: the copy stays";

    // The move: nothing changed, so no sheet; the files go back and the toast offers Redo.
    page->setSelected(moveTwo.id);
    ASSERT_TRUE(page->hooks()->undoSelected());
    ASSERT_TRUE(waitUntil([&] { return view.toast() != nullptr; }, 10000));
    EXPECT_EQ(view.undoSheet(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("from/m1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("from/m2.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("to/m1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("to/m3.txt")))) << "the other move is left alone";

    auto *redo = view.toast()->findChild<QPushButton *>(QStringLiteral("activity.toast.redo"));
    ASSERT_NE(redo, nullptr);
    redo->click();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path(QStringLiteral("to/m1.txt"))); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("to/m2.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("from/m1.txt"))));
    EXPECT_TRUE(waitUntil([&] { return view.toast() == nullptr; }, 10000)) << "Redo clears the toast";

    // Undone again, then redone by the Redo command, as by the toast.
    EXPECT_FALSE(page->hooks()->redoLastUndone()) << "no undo left to redo";
    // After the redo the facts of the entry have to be worked out again before it can be undone
    // once more. Selecting it earlier could meet facts that still call it undone.
    ASSERT_TRUE(waitUntil([&] { return page->facts().value(moveTwo.id).availability == ActivityAvailability::undoable; }, 10000));
    page->setSelected(moveTwo.id);
    ASSERT_TRUE(page->hooks()->undoSelected());
    ASSERT_TRUE(waitUntil([&] { return view.toast() != nullptr; }, 10000));
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("from/m1.txt"))));
    ASSERT_TRUE(page->hooks()->redoLastUndone());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path(QStringLiteral("to/m1.txt"))); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("from/m1.txt"))));
    EXPECT_TRUE(waitUntil([&] { return view.toast() == nullptr; }, 10000));
}

// A paste that replaced older items, undone from the page, done again by Redo and undone once
// more: each undo brings the older items back under their names and reports nothing left.
TEST_F(ActivityPageModelTest, AReplacingPasteUndoneFromThePageAgainAfterItsRedoPutsTheReplacedItemsBackEachTime)
{
    const QString trashRoot = homeTrash().root();
    // The trash folder is deleted with all it holds further down. This stops the test before that
    // if the folder lies outside the sandbox, where it could be the user's own.
    ASSERT_TRUE(trashRoot.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
    defaults.setString(QLatin1String(CopyVerification::kDefaultsKey), CopyVerification::rawValue(CopyVerification::Choice::never));
    // Set to ask, each name that is taken brings up an alert, which the answerer below settles
    // with Replace. The settings are the fixture's own and end with the test.
    defaults.set(CopyCollisionBehavior::settingKey, QStringLiteral("ask"));
    platform::AlertService &alerts = platform::AlertService::shared();
    alerts.setTestAnswerer([](const platform::Alert &) { return 1; }); // Replace, for every name
    const auto answering = qScopeGuard([&] {
        alerts.setTestAnswerer({});
        FileClipboard::shared().cancelCut();
    });
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        QDir(trashRoot).removeRecursively();
        ActivityLog::clearEntries();
        alerts.clearShown();
        TempTree tree;
        tree.file(QStringLiteral("Dest/a.txt"), "older a");
        tree.file(QStringLiteral("Dest/b.txt"), "older b");
        tree.file(QStringLiteral("new/a.txt"), "newer a");
        tree.file(QStringLiteral("new/b.txt"), "newer b");
        const QString dest = platform::canonicalPath(tree(QStringLiteral("Dest")));
        const QString from = platform::canonicalPath(tree(QStringLiteral("new")));
        const QList<QUrl> items{platform::fileUrl(from + QStringLiteral("/a.txt")), platform::fileUrl(from + QStringLiteral("/b.txt"))};
        // Compares what the two files hold, since their names are the same before and after. A
        // file that is absent for a moment reads as (none), so a check in the middle of a step is
        // simply false and the wait goes on.
        const auto holds = [&](const char *a, const char *b) {
            const auto read = [&](const char *name) {
                QFile file(dest + u'/' + QLatin1String(name));
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
            };
            return read("a.txt") == a && read("b.txt") == b;
        };
        // Lives for one of the two passes. The view is declared after it and is therefore
        // destroyed before it.
        platform::UndoManager undoManager;
        if (cut) {
            FileClipboard::shared().cut(items);
            finish(FileOperations::paste(&FileClipboard::shared(), platform::fileUrl(dest), &undoManager));
        } else {
            finish(FileOperations::copy(items, platform::fileUrl(dest), &undoManager));
        }
        std::optional<ActivityEntry> pasted;
        // Both conditions are waited for: the entry of the paste with its two items, and the new
        // contents in place. The kind depends on how it was pasted, as a cut leads to a move.
        ASSERT_TRUE(waitUntil([&] {
            for (const ActivityEntry &entry : ActivityLog::entries()) {
                if (entry.kind == (cut ? ActivityKind::move : ActivityKind::copy) && entry.items.size() == 2)
                    pasted = entry;
            }
            return pasted && holds("newer a", "newer b");
        }, 60000));
        // The questions about replacing have been counted in by now. From here on the number must
        // not rise, since an undo that left something behind would show an alert.
        const qsizetype asked = alerts.shownAlerts().size();

        ActivityView view(&pane, environment());
        view.resize(1000, 700);
        view.show();
        ActivityPageModel *page = view.model();
        // The second round undoes what the first round's redo put there. It works only if that
        // redo set the older items aside again, so that they can be brought back another time.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(waitUntil([&] { return page->facts().value(pasted->id).availability == ActivityAvailability::undoable; }, 60000));
            page->setSelected(pasted->id);
            ASSERT_TRUE(page->hooks()->undoSelected());
            ASSERT_TRUE(waitUntil([&] { return view.toast() != nullptr && holds("older a", "older b"); }, 60000))
                << "the older items back under their names";
            // The toast and the files can be ready while the undo is still being finished. The
            // redo is not asked for until no undo is in progress.
            ASSERT_TRUE(waitUntil([] { return ActivityActions::undosInProgress().isEmpty(); }, 60000));
            EXPECT_EQ(alerts.shownAlerts().size(), asked) << "nothing is reported as left where it was";

            ASSERT_TRUE(page->hooks()->redoLastUndone());
            ASSERT_TRUE(waitUntil([&] { return view.toast() == nullptr && holds("newer a", "newer b"); }, 60000)) << "replaced again";
        }
    }
}

TEST_F(ActivityPageModelTest, ShowRevealsTheFirstStepWhoseFilesCanBeShownAndBeepsWhenTheyAreGone)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.dir(QStringLiteral("root")));
    const QString kept = tree.file(QStringLiteral("root/to/kept.txt"), "x");
    // A deletion for good has no target, so there is no file it could show. The moves point into
    // the folder to, where only kept.txt exists.
    const auto stepOf = [&](ActivityKind kind, int minute, const QString &name) {
        ActivityEntry entry;
        entry.date = daysAgo(0, QTime(9, minute));
        entry.kind = kind;
        entry.actor = ActivityActor::claude(QStringLiteral("s1"));
        entry.items = {ActivityItem::make(platform::fileUrl(root + QStringLiteral("/from/") + name),
                                          kind == ActivityKind::deleteForever ? std::optional<QUrl>()
                                                                              : platform::fileUrl(root + QStringLiteral("/to/") + name))};
        entry.place = root + QStringLiteral("/to");
        return save(entry);
    };
    const ActivityEntry moved = stepOf(ActivityKind::move, 1, QStringLiteral("kept.txt"));
    const ActivityEntry deleted = stepOf(ActivityKind::deleteForever, 2, QStringLiteral("old.txt"));
    const ActivityEntry gone = stepOf(ActivityKind::move, 3, QStringLiteral("gone.txt"));

    WindowOpenerBridge &opener = WindowOpenerBridge::shared();
    opener.setPendingReveal(std::nullopt);
    int opened = 0;
    // Counts the requests and opens nothing. The file to be revealed is handed over beside it as
    // the pending reveal, which is cleared before and after, since the bridge is shared.
    opener.setOpenWindow([&opened](std::optional<QUrl>) -> QWindow * {
        ++opened;
        return nullptr;
    });
    platform::resetBeepCount();
    const auto page = model();
    // The session lists its deletion for good first: the move's file is the one revealed.
    page->showFiles(ActivityRowItem::session({deleted, moved}), deleted);
    ASSERT_TRUE(waitUntil([&] { return opened == 1; }, 10000));
    EXPECT_EQ(opener.pendingReveal(), platform::fileUrl(kept));

    page->showFiles(ActivityRowItem::entry(gone), gone);
    ASSERT_TRUE(waitUntil([] { return platform::beepCount() == 1; }, 10000));
    // Still the one window from before: where no file is left, the beep takes the place of an
    // empty window.
    EXPECT_EQ(opened, 1);
    opener.setOpenWindow(WindowOpenerBridge::OpenWindowAction());
    opener.setPendingReveal(std::nullopt);
}

} // namespace
