/*
 * Drives PropertiesActivityTab, and the ActivityTimeline that builds its rows, on a clock moved by
 * hand, so that polls and week limits fall at known instants. The fixture sets file dates,
 * bookmarks and log entries, shows a tab, and reads the results back through usageText, week and
 * timeline. Reads finish some time after the clock moves, so a test waits, through shownTab,
 * nextPoll or waitUntil, before it looks at them. The recently used file, ActivityLog, the
 * defaults store and WindowRegistry are shared by the whole process, so tests have to put them
 * back.
 */
#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "inspect/ActivityTimeline.h"
#include "inspect/widgets/PropertiesActivityTab.h"
#include "model/MountTable.h"
#include "model/RecentlyUsedList.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/AccessibleTree.h"
#include "support/RecentlyUsedFiles.h"
#include "support/SshfsMount.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

const QTimeZone kZone(3600); // a fixed zone an hour east of UTC

/// 14:00 on a Tuesday, in kZone.
QDateTime start() { return QDateTime(QDate(2026, 3, 10), QTime(14, 0), kZone); }

/// An item with no dates of its own.
FileItem bare(const QUrl &url, bool folder = false)
{
    FileItem item = FileItem::placeholderFor(url);
    item.isDirectory = folder;
    // Cleared so that a row or a count can come only from a date the test sets or one the tab
    // reads itself.
    item.modifiedDate.reset();
    item.createdDate.reset();
    item.dateAdded.reset();
    return item;
}

// The ISO date carries its +01:00 offset, so touch sets the same instant whatever zone the machine
// is in. With -h a link itself is dated, not its target. A failed ASSERT here leaves only this
// helper, and the calling test goes on.
void touchAt(const QString &path, const QDateTime &date)
{
    const auto result = test::run(QStringLiteral("touch"),
                                  {QStringLiteral("-h"), QStringLiteral("-d"), date.toString(Qt::ISODate), path});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
}

class ActivityTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare English texts and a weekday letter, which would otherwise follow the
        // machine's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::DefaultsStore::setShared(&m_defaults);
        // The file is at the default path, where an earlier run may have left bookmarks that would
        // count as opens.
        QFile::remove(RecentlyUsedList::defaultPath());
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        QFile::remove(RecentlyUsedList::defaultPath());
        ActivityLog::clearEntries();
        // Lets background work finish while the defaults store is still set. The shared pointer is
        // cleared after that, because m_defaults is destroyed with the fixture.
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// The wall clock moves with the manual one.
    PropertiesActivityTab::Clock clock()
    {
        // The count is in nanoseconds, so an advance of 3 s is 3,000,000,000 / 1,000,000 = 3000 ms
        // on the wall clock. The lambda holds its own share of the time source and does not depend
        // on the fixture's pointer.
        return {m_time, [time = m_time] { return start().addMSecs(time->now().count() / 1'000'000); }, kZone};
    }
    QDateTime now() const { return start().addMSecs(m_time->now().count() / 1'000'000); }

    FileItem itemAt(const QString &path, bool folder = false)
    {
        // Canonical, because bookmarks and log entries are written with canonical paths. If the
        // temp folder is reached through a link, the item would otherwise not match them.
        return bare(platform::fileUrl(platform::canonicalPath(path)), folder);
    }

    /// Shows the tab and waits for the reads of its first cycle.
    std::unique_ptr<PropertiesActivityTab> shownTab(const FileItem &item)
    {
        auto tab = std::make_unique<PropertiesActivityTab>(item, clock());
        tab->show();
        // Both conditions are needed: the count can rise while other reads of the cycle still run,
        // and isReading could be false before any read has begun. A timeout records a failure but
        // still returns the tab.
        EXPECT_TRUE(test::waitUntil([&] { return tab->usageReadCount() >= 1 && !tab->isReading(); }));
        return tab;
    }

    /// Moves the clock on by one poll and waits for what it read.
    void nextPoll(PropertiesActivityTab &tab)
    {
        // Taken before the clock moves, so a read that finishes at once is still seen as new.
        const int reads = tab.usageReadCount();
        m_time->advanceBy(PropertiesActivityTab::kPollInterval);
        EXPECT_TRUE(test::waitUntil([&] { return tab.usageReadCount() > reads && !tab.isReading(); }));
    }

    void writeRecent(const QList<test::RecentBookmark> &bookmarks)
    {
        ASSERT_TRUE(test::writeRecentlyUsed(RecentlyUsedList::defaultPath(), test::recentlyUsedXbel(bookmarks)));
    }

    platform::MemoryDefaultsStore m_defaults;
    // Shared with the tabs, so one advanceBy moves both their timers and their wall clock. Its
    // count of active timers also shows whether a closed tab left one running.
    std::shared_ptr<platform::ManualTimeSource> m_time = std::make_shared<platform::ManualTimeSource>();
    test::TempTree m_tree;
};

} // namespace

// The count and the strip cover different spans, and the cases lie on their edges. At 14:00 on 10
// March the count begins at 14:00 on 3 March, while the strip shows the seven calendar days from 4
// to 10 March.
TEST_F(ActivityTabTest, TheCardCountsDistinctDaysSinceTheSameTimeAWeekAgo)
{
    const QDateTime t = start();
    const QDateTime old = t.addDays(-30);
    struct Case {
        const char *name;
        QDateTime modified;
        QList<test::RecentBookmark> bookmarks;
        std::optional<QDateTime> lastOpenedDate;
        QString usage;
        QList<int> openedDays; ///< positions in the strip, 6 is today
        QList<int> editedDays;
    };
    const QString file = platform::canonicalPath(m_tree.file(QStringLiteral("report.txt"), "r"));
    // Days are counted, not events: five opens between 09:00 and 13:50 today make 1 open, at
    // position 6. An edit at 15:00 on 3 March counts but has no place in the strip, so its list of
    // days is empty. One at 13:59:59 that day falls just outside the count.
    const Case cases[] = {
        {"never opened or changed", old, {}, {}, QStringLiteral("0 opens, 0 edits"), {}, {}},
        {"opened five times today", old,
         {{file, t.addSecs(-600), t.addSecs(-600),
           {t.addSecs(-5 * 3600), t.addSecs(-4 * 3600), t.addSecs(-3 * 3600), t.addSecs(-2 * 3600), t.addSecs(-600)}}},
         {}, QStringLiteral("1 open, 0 edits"), {6}, {}},
        {"no bookmark, opened two days ago by the record", old, {}, t.addDays(-2), QStringLiteral("1 open, 0 edits"), {4}, {}},
        {"seven days ago, an hour later in the day", t.addDays(-7).addSecs(3600), {}, {}, QStringLiteral("0 opens, 1 edit"), {}, {}},
        {"a second before the count starts", t.addDays(-7).addSecs(-1), {}, {}, QStringLiteral("0 opens, 0 edits"), {}, {}},
        {"opened and changed yesterday", t.addDays(-1), {{file, t.addDays(-1).addSecs(60)}}, {},
         QStringLiteral("1 open, 1 edit"), {5}, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same file path, so the bookmarks of the case before would add opens to
        // this one.
        QFile::remove(RecentlyUsedList::defaultPath());
        if (!c.bookmarks.isEmpty())
            writeRecent(c.bookmarks);
        // The date goes on the file and not into the item, because the tab reads the modification
        // date from disk.
        touchAt(file, c.modified);
        FileItem item = itemAt(file);
        if (c.lastOpenedDate)
            item.lastOpenedDate = *c.lastOpenedDate;
        const auto tab = shownTab(item);
        EXPECT_EQ(tab->usageText(), c.usage);
        const QList<PropertiesFacts::WeekDay> week = tab->week();
        // Has to hold before the loop and the check of week[6] index into the list.
        ASSERT_EQ(week.size(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(week[i].opened, c.openedDays.contains(i)) << i;
            EXPECT_EQ(week[i].edited, c.editedDays.contains(i)) << i;
            EXPECT_EQ(week[i].isToday, i == 6);
            // Position 0 is 4 March and position 6 is 10 March, each at midnight in the tab's
            // zone.
            EXPECT_EQ(week[i].date, t.date().addDays(i - 6).startOfDay(kZone));
        }
        EXPECT_EQ(week[6].initial, QStringLiteral("T")) << "Tuesday's narrow letter";
    }
}

TEST_F(ActivityTabTest, AFolderCountsTheEditsInsideItAsFindDoes)
{
    const QDateTime t = start();
    const QString folder = platform::canonicalPath(m_tree.dir(QStringLiteral("project")));
    // The count starts on 3 March at 14:00. Inside it lie a.txt on 9 March, b.txt and c.txt both
    // on 7 March, and d.txt on 5 March: four files but three days. The last two files are too old
    // to count.
    const struct {
        const char *path;
        QDateTime modified;
    } files[] = {
        {"a.txt", t.addDays(-1).addSecs(-3600)}, {"b.txt", t.addDays(-3)}, {"sub/c.txt", t.addDays(-3).addSecs(1800)},
        {"sub/deep/d.txt", t.addDays(-5)},        {"old.txt", t.addDays(-10)}, {"notes.txt", t.addDays(-20)},
    };
    for (const auto &f : files)
        touchAt(m_tree.file(QStringLiteral("project/") + QLatin1String(f.path), "x"), f.modified);
    // Has to come after the loop, since creating files in a folder resets its date. The date set
    // is 14:01 on 5 March, the day of d.txt, so it adds no fourth day.
    touchAt(folder, t.addDays(-5).addSecs(60)); // the folder's own date falls on an edited day
    // The folder opened four days ago, a file in it since.
    writeRecent({{folder, t.addDays(-4)}, {folder + QStringLiteral("/notes.txt"), t.addDays(-2)}});

    const auto tab = shownTab(itemAt(folder, true));
    ASSERT_EQ(tab->surveyReadCount(), 1);
    ASSERT_TRUE(tab->facts().inside.has_value());

    // The same start the tab uses is handed to find, so both look at the same span and the result
    // can be checked independently.
    const QDateTime since = ActivityTimeline::countStart(t, kZone);
    // find prints dates in its own zone: the same fixed zone, in POSIX's reversed sign.
    const auto found = test::run(QStringLiteral("env"),
                                 {QStringLiteral("TZ=<+01>-1"), QStringLiteral("find"), folder, QStringLiteral("-type"),
                                  QStringLiteral("f"), QStringLiteral("-newermt"),
                                  since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0100"),
                                  QStringLiteral("-printf"), QStringLiteral("%TY-%Tm-%Td\\n")});
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    QStringList days = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    // Find prints one line per file, so 7 March appears twice. Without duplicates the lines are
    // the days that the tab calls edits.
    days.removeDuplicates();
    ASSERT_EQ(days.size(), 3);
    // The two opens are the folder on 6 March and notes.txt on 8 March.
    EXPECT_EQ(tab->usageText(), QStringLiteral("2 opens, 3 edits"));

    const QList<TimelineRow> rows = tab->timeline();
    // Two opens give only one row: the later one, of notes.txt, takes the place of the folder's
    // own. Likewise the Modified row has the date of a.txt, 9 March at 13:00, and not the folder's
    // own of 5 March.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title, QStringLiteral("Modified"));
    EXPECT_EQ(rows[0].date, t.addDays(-1).addSecs(-3600)) << "the latest change inside";
    EXPECT_EQ(rows[1].title, QStringLiteral("Opened \u201Cnotes.txt\u201D")) << "opened after the folder itself";
    EXPECT_EQ(rows[1].date, t.addDays(-2));
    EXPECT_EQ(rows[1].symbol, QStringLiteral("eye"));
}

TEST_F(ActivityTabTest, PollingReadsEveryThreeSecondsAndSurveysEveryFifteen)
{
    const QString folder = m_tree.dir(QStringLiteral("polled"));
    const QString file = m_tree.file(QStringLiteral("polled/a.txt"), "a");
    // Creating the file stamped both with the machine's real time, which is unrelated to the
    // manual clock. Thirty days back puts them outside the counted week.
    touchAt(file, start().addDays(-30));
    touchAt(folder, start().addDays(-30));
    auto tab = shownTab(itemAt(folder, true));
    EXPECT_EQ(tab->usageText(), QStringLiteral("0 opens, 0 edits"));
    for (int cycle = 1; cycle <= 5; ++cycle)
        nextPoll(*tab);
    // Showing the tab makes the first read, and five polls make five more. The slower survey of
    // the folder's contents comes with every fifth cycle, 5 × 3 s = 15 s apart.
    EXPECT_EQ(tab->usageReadCount(), 6) << "cycles 0 to 5";
    EXPECT_EQ(tab->surveyReadCount(), 2) << "cycles 0 and 5 only";

    // A change between two polls shows at the next one, not before.
    touchAt(file, now().addSecs(-60));
    // Two of the three seconds have passed, so no poll is due. Draining the pools makes sure the
    // old text is not merely a read still under way.
    m_time->advanceBy(2s);
    test::drainPools();
    EXPECT_EQ(tab->usageText(), QStringLiteral("0 opens, 0 edits"));
    // The next survey is not due before cycle 10, so the file's new date alone would not show at
    // cycle 6. The folder's own date is read at each poll, and that brings the edit in.
    touchAt(folder, now().addSecs(-30));
    m_time->advanceBy(1s);
    ASSERT_TRUE(test::waitUntil([&] { return tab->usageText() == QStringLiteral("0 opens, 1 edit"); }));
    EXPECT_EQ(tab->surveyReadCount(), 2) << "the folder's own date, read every cycle";

    tab->hide();
    EXPECT_FALSE(tab->isPolling());
    tab->show();
    EXPECT_TRUE(tab->isPolling());
    // The tab is destroyed while it is polling, so its destruction has to stop the timer.
    tab.reset();
    EXPECT_EQ(m_time->activeTimerCount(), 0) << "closing the tab leaves no timer";
}

TEST_F(ActivityTabTest, ServerItemsAreNeverPolledAndNetworkItemsGetNoButton)
{
    FileItem remote = bare(QUrl(QStringLiteral("sftp://example.com/home/al/notes.txt")));
    remote.lastOpenedDate = start().addDays(-1);
    remote.modifiedDate = start().addDays(-3);
    PropertiesActivityTab tab(remote, clock());
    tab.show();
    // Long enough for three polls, had any been scheduled.
    m_time->advanceBy(10s);
    test::drainPools();
    EXPECT_FALSE(tab.isPollable());
    EXPECT_EQ(tab.usageReadCount(), 0);
    EXPECT_EQ(m_time->activeTimerCount(), 0);
    // The open on 9 March and the edit on 7 March come from the item itself, without any read.
    EXPECT_EQ(tab.usageText(), QStringLiteral("1 open, 1 edit")) << "the record's dates only";
    EXPECT_EQ(tab.activityFolder(), std::nullopt);

    // The checks on the server item have run by now, so a machine without sshfs skips only the
    // second half.
    test::SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << mount.skipReason.toStdString();
    {
        // Written on the exported side and read through the mount. The block closes the file,
        // which flushes it, before the mounted path is looked at.
        QFile shared(mount.exportDir + QStringLiteral("/shared.txt"));
        ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
        shared.write("s");
    }
    MountTable::shared().networkMountPoints(true); // the mount is newer than the table's last read
    const FileItem mounted = itemAt(mount.mountDir + QStringLiteral("/shared.txt"));
    // A logged operation is what gives a local file its button, so a missing button below is due
    // to the network mount and not to an empty log.
    ActivityLog::log(ActivityKind::lock, {ActivityItem::lockOf(mounted.url, true)});
    const auto onMount = shownTab(mounted);
    EXPECT_TRUE(onMount->isPollable());
    EXPECT_TRUE(onMount->facts().modified.has_value()) << "a mounted share is polled";
    // Gives the entry up to two seconds to reach the tab's history before the checks that it leads
    // to no folder and no button.
    test::waitUntil([&] { return !onMount->facts().history.isEmpty(); }, 2000);
    EXPECT_EQ(onMount->activityFolder(), std::nullopt);
    // isVisibleTo tells whether the button would show along with the tab. The button exists in
    // either case and is only hidden.
    EXPECT_FALSE(onMount->findChild<QAbstractButton *>(QStringLiteral("properties.showInActivity"))->isVisibleTo(onMount.get()));
}

TEST_F(ActivityTabTest, ShowInActivityOpensTheFolderPageInTheWindowFocusedLast)
{
    const QString folder = platform::canonicalPath(m_tree.dir(QStringLiteral("docs")));
    const QString file = m_tree.file(QStringLiteral("docs/sub/plan.txt"), "p");
    const QString other = platform::canonicalPath(m_tree.file(QStringLiteral("docs/final.txt"), "o"));

    // A file gains the button with its first logged operation; it opens the parent folder.
    const auto fileTab = shownTab(itemAt(other));
    auto *fileButton = fileTab->findChild<QAbstractButton *>(QStringLiteral("properties.showInActivity"));
    EXPECT_FALSE(fileButton->isVisibleTo(fileTab.get()));
    const auto folderTab = shownTab(itemAt(folder, true));
    EXPECT_EQ(folderTab->activityFolder(), std::nullopt);

    // The new name in this entry is the item of fileTab. The manual clock stands still from here
    // on, so both tabs have to learn of the log entries without a poll.
    ActivityLog::log(ActivityKind::rename,
                     {ActivityItem::make(platform::fileUrl(folder + QStringLiteral("/draft.txt")), platform::fileUrl(other))});
    ActivityLog::log(ActivityKind::lock, {ActivityItem::lockOf(platform::fileUrl(platform::canonicalPath(file)), true)});
    ASSERT_TRUE(test::waitUntil([&] { return fileTab->activityFolder().has_value(); }));
    EXPECT_EQ(fileTab->activityFolder(), platform::fileUrl(folder));
    EXPECT_TRUE(fileButton->isVisibleTo(fileTab.get()));
    ASSERT_TRUE(test::waitUntil([&] { return folderTab->activityFolder().has_value(); }))
        << "an entry below the folder counts";
    EXPECT_EQ(folderTab->activityFolder(), platform::fileUrl(folder));

    // No window: one beep.
    const int beeps = platform::beepCount();
    folderTab->findChild<QAbstractButton *>(QStringLiteral("properties.showInActivity"))->click();
    EXPECT_EQ(platform::beepCount(), beeps + 1);

    // Two windows: the one focused last navigates.
    AppState first(platform::fileUrl(m_tree.path()));
    AppState second(platform::fileUrl(m_tree.path()));
    QWidget firstWindow;
    QWidget secondWindow;
    firstWindow.show();
    secondWindow.show();
    // windowHandle is null until a widget has its native window, so both windows have to be shown
    // before they are registered.
    WindowEntry *firstEntry = WindowRegistry::shared().registerWindow(firstWindow.windowHandle(), &first);
    WindowEntry *secondEntry = WindowRegistry::shared().registerWindow(secondWindow.windowHandle(), &second);
    m_time->advanceBy(1s);
    // Noting the first window in between makes the last call a real move from behind to the front,
    // so the outcome does not rest on the order of registration.
    WindowRegistry::shared().noteFocused(secondEntry->id());
    WindowRegistry::shared().noteFocused(firstEntry->id());
    WindowRegistry::shared().noteFocused(secondEntry->id());
    ASSERT_EQ(WindowRegistry::shared().focusOrder().first(), secondEntry);
    folderTab->findChild<QAbstractButton *>(QStringLiteral("properties.showInActivity"))->click();
    EXPECT_EQ(second.activeBrowser()->currentURL(), ActivityLog::activityURL(platform::fileUrl(folder)));
    EXPECT_NE(first.activeBrowser()->currentURL(), ActivityLog::activityURL(platform::fileUrl(folder)));
    // Still the one beep from the click without a window: a click that finds a window makes no
    // sound.
    EXPECT_EQ(platform::beepCount(), beeps + 1);

    // A hidden window is passed over.
    secondWindow.hide();
    // The second window still leads the focus order, so the choice has to look past it to the
    // first. The file's button opens its parent, which gives the same address as the folder's
    // button.
    fileButton->click();
    EXPECT_EQ(first.activeBrowser()->currentURL(), ActivityLog::activityURL(platform::fileUrl(folder)));
    // The entries refer to windows and states on this function's stack, so they must leave the
    // shared registry before those are destroyed.
    WindowRegistry::shared().unregister(firstEntry->id());
    WindowRegistry::shared().unregister(secondEntry->id());
}

TEST_F(ActivityTabTest, AScreenReaderReadsEachEventsTitleBesideItsTime)
{
    const QString file = platform::canonicalPath(m_tree.file(QStringLiteral("Documents/notes.txt"), "n"));
    // The parent folder's name appears in the row title for the arrival, Added to Documents.
    FileItem item = itemAt(file);
    item.createdDate = now().addDays(-3);
    item.dateAdded = now().addSecs(-2 * 3600);
    touchAt(file, now().addDays(-1));
    const auto tab = shownTab(item);

    // Every text of the tab as the reader walks it: each title, then the time under it.
    const QStringList texts = test::describeAll(QAccessible::queryAccessibleInterface(tab.get()), {QAccessible::StaticText});
    QStringList wanted;
    const QList<QWidget *> rows = tab->findChildren<QWidget *>(QStringLiteral("properties.timelineRow"));
    // Stops the test on a mismatch, because the loop looks up each row's title in the timeline by
    // the position of its widget.
    ASSERT_EQ(rows.size(), tab->timeline().size());
    for (QWidget *row : rows) {
        wanted << QStringLiteral("StaticText ") + tab->timeline().at(rows.indexOf(row)).title
               << QStringLiteral("StaticText ") + row->findChild<QLabel *>(QStringLiteral("properties.timelineDetail"))->text();
    }
    // Newest first: modified yesterday, added two hours ago, created three days ago.
    ASSERT_EQ(wanted.size(), 6) << qPrintable(wanted.join(u'|'));
    // Each row gives two texts, so the titles sit at 0, 2 and 4: the arrival two hours ago,
    // yesterday's change, and the creation three days ago.
    EXPECT_EQ(wanted.at(0), QStringLiteral("StaticText Added to Documents"));
    EXPECT_EQ(wanted.at(4), QStringLiteral("StaticText Created"));
    // The tab has other texts besides the rows, so the wanted ones need only appear in this order,
    // not next to each other. An empty result means none is missing.
    EXPECT_EQ(test::missingInOrder(texts, wanted), QString()) << qPrintable(texts.join(u'|'));
}

TEST(ActivityTimeline, CandidatesHistoryAndOrder)
{
    const QDateTime t = start();
    // The shared date and icon make the title the only thing that tells most events apart in the
    // comparisons below.
    auto event = [](const QDateTime &date, const char *title, const char *who = "You") {
        return ActivityFileEvent{0, date, QStringLiteral("doc.on.doc"), Qt::blue, QString::fromUtf8(title), QString::fromUtf8(who)};
    };
    const FileItem file = bare(platform::fileUrl(QStringLiteral("/home/al/Documents/a.txt")));
    FileItem folder = bare(platform::fileUrl(QStringLiteral("/home/al/Projects")), true);
    folder.utType.reset();
    // An empty argument leaves the item without that date, and so without a row for it.
    auto dated = [](FileItem item, std::optional<QDateTime> created, std::optional<QDateTime> added,
                    std::optional<QDateTime> modified) {
        item.createdDate = created;
        item.dateAdded = added;
        item.modifiedDate = modified;
        return item;
    };
    struct Case {
        const char *name;
        FileItem item;
        ActivityFacts facts;
        QStringList titles; ///< newest first
    };
    // A history event replaces the item's own creation or arrival less than 5 s away: the copy at
    // t + 3 s hides the arrival at t and the creation at t - 1 s, while at exactly 5 s both rows
    // stay. Three own dates at one instant leave only Modified. History events are not merged with
    // each other, and equal dates keep their given order.
    const Case cases[] = {
        {"no dates", file, {}, QStringList()},
        {"created, added and modified at one instant", dated(file, t, t, t), {}, {QStringLiteral("Modified")}},
        {"a history copy 3 s after the arrival", dated(file, t.addSecs(-1), t, t.addDays(-9)),
         {.history = {event(t.addSecs(3), "Copied here")}},
         {QStringLiteral("Copied here"), QStringLiteral("Modified")}},
        {"exactly 5 s apart", dated(file, {}, t, {}), {.history = {event(t.addSecs(5), "Copied here")}},
         {QStringLiteral("Copied here"), QStringLiteral("Added to Documents")}},
        {"two history events at one date keep the history's order", file,
         {.history = {event(t, "Renamed"), event(t, "Locked"), event(t.addSecs(-60), "Tagged")}},
         {QStringLiteral("Renamed"), QStringLiteral("Locked"), QStringLiteral("Tagged")}},
        {"the last use before the record's last opening", file,
         {.lastUsed = t.addSecs(-10), .modified = t.addSecs(-20)},
         {QStringLiteral("Last opened"), QStringLiteral("Modified")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList titles;
        for (const TimelineRow &row : ActivityTimeline::build(c.item, c.facts))
            titles << row.title;
        EXPECT_EQ(titles, c.titles);
    }

    // A folder without a type is created as a folder; the root's items arrive in "folder".
    const QList<TimelineRow> created = ActivityTimeline::build(dated(folder, t, {}, {}), {});
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].symbol, QStringLiteral("folder.badge.plus"));
    const FileItem atRoot = dated(bare(platform::fileUrl(QStringLiteral("/a.txt"))), {}, t, {});
    EXPECT_EQ(ActivityTimeline::build(atRoot, {}).first().title, QStringLiteral("Added to folder"));

    // A history row carries who; the item's own rows do not.
    const QList<TimelineRow> rows = ActivityTimeline::build(dated(file, {}, {}, t.addDays(-1)),
                                                            {.history = {event(t, "Locked", "You")}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].who, QStringLiteral("You"));
    EXPECT_TRUE(rows[1].who.isEmpty());

    // Seven rows at most: three from the history, four of the item's own.
    FileItem everything = dated(folder, t.addDays(-6), t.addDays(-5), t.addDays(-4));
    // The fourth date of the item's own. With the history the seven dates run from t back to t - 6
    // days, one a day, so none is close enough to be merged and all seven rows remain.
    everything.lastOpenedDate = t.addDays(-3);
    const QList<TimelineRow> full = ActivityTimeline::build(
        everything, {.history = {event(t, "One"), event(t.addDays(-1), "Two"), event(t.addDays(-2), "Three")}});
    EXPECT_EQ(full.size(), ActivityTimeline::kMostRows);
}
