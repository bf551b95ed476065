/*
 * Covers the list of recent items from its sources to its stored copy. The first group of tests
 * checks the static steps: parsing the recently-used file, excluding paths, merging files with
 * visited folders, and the complete fetch over real files. The second group replaces the fetch
 * with promises the test answers itself and runs a cache object on a manual clock, so refresh,
 * staleness, time-out and removal happen without real waiting. Both groups share a memory defaults
 * store and remove the recently-used file around each test. The replaced fetch source is
 * process-wide and must be cleared when a test ends.
 */
#include "sidebar/RecentsCache.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "model/RecentFolders.h"

#include "support/RecentlyUsedFiles.h"
#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

using Bookmark = test::RecentBookmark;

QByteArray xbel(const QList<Bookmark> &bookmarks) { return test::recentlyUsedXbel(bookmarks); }

// Creates missing parent folders and replaces an existing file. A failed open records a fatal
// failure but returns only from this helper, so the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(platform::deletingLastPathComponent(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The name can differ from the path's last component, which lets a test see which of two items for
// one path was kept.
FileItem itemAt(const QString &path, std::optional<QDateTime> lastOpened, const QString &name = {})
{
    FileItem item;
    item.url = platform::fileUrl(path);
    item.name = name.isEmpty() ? platform::lastPathComponent(path) : name;
    item.lastOpenedDate = lastOpened;
    return item;
}

// Counts seconds from a fixed moment, so the dates are the same on each run and a larger number is
// simply later.
QDateTime at(qint64 second) { return QDateTime::fromSecsSinceEpoch(1700000000 + second, Qt::UTC); }

QStringList namesOf(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names << item.name;
    return names;
}

// A memory store and a clean recently-used file for each test.
class RecentsCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is replaced before a test builds its cache, because the constructor reads the
        // stored list.
        platform::DefaultsStore::setShared(&defaults);
        QFile::remove(RecentsCache::recentlyUsedFilePath());
    }
    // The shared store points at a member of this fixture, and a fetch source set by the derived
    // fixture captures that fixture. Both must be detached before the object is destroyed.
    void TearDown() override
    {
        RecentsCache::setFetchSourceForTesting({});
        QFile::remove(RecentsCache::recentlyUsedFilePath());
        platform::DefaultsStore::setShared(nullptr);
    }

    platform::MemoryDefaultsStore defaults;
};

} // namespace

TEST_F(RecentsCacheTest, ParsesGtkBookmarksTakingTheLaterOfVisitedAndModified)
{
    // The first bookmark was modified later than it was visited (20 against 10), the second
    // visited later than modified (30 against 5), so neither field can win by always being
    // preferred.
    QByteArray bytes = xbel({{QStringLiteral("/home/a/x y.txt"), at(10), at(20)},
                             {QStringLiteral("/home/a/b"), at(30), at(5)}});
    // Other schemes are no files.
    bytes.replace("</xbel>", "  <bookmark href=\"https://example.com/\" visited=\"2024-01-01T00:00:00Z\"/>\n</xbel>");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QList<RecentsCache::RecentFileUse> uses = RecentsCache::parseRecentlyUsed(buffer);
    // The microseconds are kept to the millisecond.
    const QList<RecentsCache::RecentFileUse> expected{
        {platform::fileUrl(QStringLiteral("/home/a/x y.txt")), at(20).addMSecs(0)},
        {platform::fileUrl(QStringLiteral("/home/a/b")), at(30)},
    };
    // The order is that of the file: the entry dated 20 stays ahead of the one dated 30. Sorting
    // by date is left to the merge.
    EXPECT_EQ(uses, expected) << "modified is later for the first, visited for the second";

    // A file cut off in the middle keeps the bookmarks before the cut.
    QByteArray cut = xbel({{QStringLiteral("/home/a/one"), at(1)}, {QStringLiteral("/home/a/two"), at(2)}});
    // The cut falls twenty bytes before the second path, so that bookmark has lost its address
    // while the first is whole.
    cut.truncate(cut.indexOf("/home/a/two") - 20);
    QBuffer cutBuffer(&cut);
    ASSERT_TRUE(cutBuffer.open(QIODevice::ReadOnly));
    const QList<RecentsCache::RecentFileUse> partial = RecentsCache::parseRecentlyUsed(cutBuffer);
    // The XML is no longer well formed at this point, so one result means that the error ends the
    // reading without discarding what was read.
    ASSERT_EQ(partial.size(), 1);
    EXPECT_EQ(partial[0].url, platform::fileUrl(QStringLiteral("/home/a/one")));
}

TEST_F(RecentsCacheTest, ExcludedRecentPathsTable)
{
    const QString home = platform::homeFolderPath();
    // The sibling case adds x straight to the home path: it starts with the same characters but
    // lies outside, so the comparison has to stop at a path separator. The home folder itself
    // counts as excluded too; only what lies inside it can be recent.
    const struct {
        const char *name;
        QString path;
        bool excluded;
    } cases[] = {
        {"a document", home + QStringLiteral("/Documents/report.odt"), false},
        {"a hidden file itself (its item says hidden)", home + QStringLiteral("/notes/.todo"), false},
        {"inside ~/.cache", home + QStringLiteral("/.cache/x"), true},
        {"inside ~/.local/share/Trash", home + QStringLiteral("/.local/share/Trash/files/a"), true},
        {"inside a .git folder", home + QStringLiteral("/src/app/.git/config"), true},
        {"a .DS_Store", home + QStringLiteral("/photos/.DS_Store"), true},
        {"a name ending .DS_Store", home + QStringLiteral("/photos/x.DS_Store"), true},
        {"outside the home folder", QStringLiteral("/etc/hosts"), true},
        {"the home folder itself", home, true},
        {"a sibling named like the home folder", home + QStringLiteral("x/a.txt"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecentsCache::isExcludedRecentPath(c.path), c.excluded) << c.name;
}

TEST_F(RecentsCacheTest, MergeKeepsTheLaterDateAndTheFirstOnTies)
{
    // Names differ from paths on purpose: Work and Tie occur in both lists, and the surviving name
    // tells which side won.
    const QList<FileItem> files{itemAt(QStringLiteral("/h/a"), at(10), QStringLiteral("file a")),
                                itemAt(QStringLiteral("/h/Work"), at(20), QStringLiteral("bookmarked Work")),
                                itemAt(QStringLiteral("/h/Tie"), at(30), QStringLiteral("bookmarked Tie")),
                                itemAt(QStringLiteral("/h/undated"), std::nullopt)};
    // Work is written with a trailing slash here and without one above, and the two must still
    // count as one item.
    const QList<FileItem> folders{itemAt(QStringLiteral("/h/Work/"), at(40), QStringLiteral("visited Work")),
                                  itemAt(QStringLiteral("/h/Tie"), at(30), QStringLiteral("visited Tie")),
                                  itemAt(QStringLiteral("/h/old"), at(1))};
    // Work takes the visit's date, 40 against 20. Tie has 30 on both sides, so the item from the
    // files list stays. The result runs 40, 30, 10, 1, with the undated item last.
    EXPECT_EQ(namesOf(RecentsCache::mergeRecentItems(files, folders, 200)),
              (QStringList{"visited Work", "bookmarked Tie", "file a", "old", "undated"}));
    // The limit applies after merging and sorting. Cutting the inputs first could lose a later
    // date from the second list.
    EXPECT_EQ(namesOf(RecentsCache::mergeRecentItems(files, folders, 2)), (QStringList{"visited Work", "bookmarked Tie"}));
    EXPECT_TRUE(RecentsCache::mergeRecentItems({}, {}, 20).isEmpty());
}

// One table over a fixture file and real files in the sandbox home.
TEST_F(RecentsCacheTest, FetchTable)
{
    const QString home = platform::homeFolderPath();
    if (isTemporaryFolderPath(home))
        GTEST_SKIP() << "the test home lies in a temporary folder, where no folder is recorded";
    // The files must lie inside the home folder, since paths outside it are excluded, so the usual
    // temporary location would not do.
    QTemporaryDir rootDir(home + QStringLiteral("/recents-XXXXXX"));
    ASSERT_TRUE(rootDir.isValid());
    // The expected paths are compared as text with those of the fetched items, so the root is
    // brought to its canonical form first.
    const QString root = platform::canonicalPath(rootDir.path());
    const auto file = [&root](const QString &relative) {
        const QString path = root + QLatin1Char('/') + relative;
        writeFile(path, "x");
        return path;
    };
    const QString doc = file(QStringLiteral("docs/a.txt"));
    const QString inGit = file(QStringLiteral("src/.git/config"));
    const QString hidden = file(QStringLiteral("docs/.secret"));
    const QString original = file(QStringLiteral("docs/b.txt"));
    const QString hardLink = root + QStringLiteral("/docs/b-link.txt");
    // Makes a second name for the same file, not a copy, so the two paths share one inode.
    ASSERT_EQ(::link(QFile::encodeName(original).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString work = root + QStringLiteral("/Work");
    ASSERT_TRUE(QDir().mkpath(work));
    // Lies outside the temporary folder, which therefore does not clean it up; the end of the test
    // removes it.
    const QString cached = home + QStringLiteral("/.cache/recents-test-x");
    writeFile(cached, "x");
    const QString outsideFile = QStringLiteral("/etc/passwd"); // readable, and outside the home folder
    QStringList many;
    // Creates f000.txt to f204.txt, five more than the larger limit used below.
    for (int i = 0; i < 205; ++i)
        many << file(QStringLiteral("many/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));

    // Taken once, so the dates written for a case and those expected from it come from the same
    // moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto ago = [&now](int minutes) { return now.addSecs(-60 * minutes); };
    struct Case {
        const char *name;
        QList<Bookmark> bookmarks;
        // Visited folders by path with the date of the visit, in the form in which they are stored
        // under the recent folders key.
        QVariantMap visits;
        int limit;
        QStringList expected; ///< paths, in order
        // Left empty where only the paths and their order matter; otherwise it matches the
        // expected paths by position.
        QList<QDateTime> dates = {};
    };
    QList<Bookmark> manyBookmarks;
    // File i was used i + 1 minutes ago, so f000 is the newest and f204, at 205 minutes, the
    // oldest.
    for (int i = 0; i < many.size(); ++i)
        manyBookmarks.append({many[i], ago(i + 1)});
    // In the limit cases the folder was visited 300 minutes ago, before any file was used. A limit
    // of 200 therefore drops f200 to f204 and the folder. In the first case the hidden file is not
    // covered by the path rules tested above, so the fetch has to look at the item as well. For
    // the two hard-linked names the one used later is kept, here the link, at one minute against
    // two.
    const QList<Case> cases{
        {"excluded paths leave only the document",
         {{cached, ago(1)}, {inGit, ago(2)}, {hidden, ago(3)}, {outsideFile, ago(4)}, {doc, ago(5)}},
         {}, 200, {doc}},
        {"a file older than the period is left out", {{doc, now.addDays(-31)}}, {}, 200, {}},
        {"two paths of one file give one item", {{hardLink, ago(1)}, {original, ago(2)}}, {}, 200, {hardLink}},
        {"a folder bookmarked and visited later: the visit's date",
         {{work, ago(10)}, {doc, ago(5)}}, {{work, ago(1)}}, 200, {work, doc}, {ago(1), ago(5)}},
        {"a folder visited and bookmarked later: the bookmark's date",
         {{work, ago(1)}}, {{work, ago(10)}}, 200, {work}, {ago(1)}},
        {"limit 200 of 205 files and a folder", manyBookmarks, {{work, ago(300)}}, 200, many.mid(0, 200)},
        {"limit 20", manyBookmarks, {{work, ago(300)}}, 20, many.mid(0, 20)},
        {"no recently used file: only the recent folders", {}, {{work, ago(3)}}, 200, {work}},
        {"neither: nothing", {}, {}, 200, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for each case, so a case without bookmarks runs with no file at all and not with
        // the one its predecessor left.
        QFile::remove(RecentsCache::recentlyUsedFilePath());
        if (!c.bookmarks.isEmpty())
            writeFile(RecentsCache::recentlyUsedFilePath(), xbel(c.bookmarks));
        defaults.set(QLatin1String(kRecentFoldersKey), c.visits);
        // Asks for the last 30 days, which puts the file used 31 days ago outside. Taking the
        // result blocks until the fetch has finished.
        const QList<FileItem> items = RecentsCache::fetch(30, c.limit).result();
        QStringList paths;
        for (const FileItem &item : items)
            paths << platform::localPathOrEmpty(item.url);
        EXPECT_EQ(paths, c.expected);
        // Bounded by both lists, so a result that is too short fails in the path comparison above
        // and is not read past its end here.
        for (qsizetype i = 0; i < c.dates.size() && i < items.size(); ++i) {
            ASSERT_TRUE(items[i].lastOpenedDate);
            // The file keeps microseconds; the record keeps milliseconds.
            EXPECT_LE(qAbs(items[i].lastOpenedDate->msecsTo(c.dates[i])), 1) << i;
        }
    }
    QFile::remove(cached);
}

TEST_F(RecentsCacheTest, AnOversizedRecentlyUsedFileIsNotRead)
{
    const QString home = platform::homeFolderPath();
    QTemporaryDir rootDir(home + QStringLiteral("/recents-XXXXXX"));
    ASSERT_TRUE(rootDir.isValid());
    const QString doc = platform::canonicalPath(rootDir.path()) + QStringLiteral("/a.txt");
    writeFile(doc, "x");
    const QString xbelPath = platform::canonicalPath(rootDir.path()) + QStringLiteral("/recently-used.xbel");
    // The document names a recent file inside the home folder, so it would give one item if it
    // were read.
    writeFile(xbelPath, xbel({{doc, QDateTime::currentDateTimeUtc()}}));
    // Grown sparsely past the cap: its start still reads as a whole document's.
    ASSERT_TRUE(QFile::resize(xbelPath, RecentsCache::kMaxRecentlyUsedBytes + 1));
    EXPECT_TRUE(RecentsCache::recentlyUsedFiles(xbelPath, {}, 20).isEmpty());
    // Writing it again truncates the file to its normal size, so the two results differ through
    // the size alone.
    writeFile(xbelPath, xbel({{doc, QDateTime::currentDateTimeUtc()}}));
    EXPECT_EQ(RecentsCache::recentlyUsedFiles(xbelPath, {}, 20).size(), 1) << "the same file at its usual size reads";
}

namespace {

// The shared list on a manual clock, its fetches answered by promises the test keeps.
class RecentsListTest : public RecentsCacheTest
{
protected:
    void SetUp() override
    {
        RecentsCacheTest::SetUp();
        // Each call records its arguments and gets its own unfinished promise. The two lists grow
        // together, so promises[1] always answers fetches[1], and a test may answer late or not at
        // all.
        RecentsCache::setFetchSourceForTesting([this](int days, int limit) {
            fetches.append({days, limit});
            auto promise = std::make_shared<QPromise<QList<FileItem>>>();
            promise->start();
            promises.append(promise);
            return promise->future();
        });
    }

    // Finishing a promise only queues the cache's reaction. The queued calls are delivered here,
    // so the cache has handled the answer when this returns.
    static void answer(QPromise<QList<FileItem>> &promise, const QList<FileItem> &items)
    {
        promise.addResult(items);
        promise.finish();
        platform::ManualTimeSource::deliverQueuedCalls();
    }

    // Starts at 1000 s instead of zero, so a recorded refresh time cannot be confused with an
    // unset one.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(1000s);
    QList<std::pair<int, int>> fetches;
    QList<std::shared_ptr<QPromise<QList<FileItem>>>> promises;
    // Runs from newest to undated, and the missing date also has to survive being stored and
    // loaded.
    const QList<FileItem> three{itemAt(QStringLiteral("/h/a"), at(3)), itemAt(QStringLiteral("/h/b"), at(2)),
                                itemAt(QStringLiteral("/h/c"), std::nullopt)};
};

} // namespace

TEST_F(RecentsListTest, ARefreshSetsTheListThenTheDateThenClearsTheTaskThenStores)
{
    RecentsCache cache(clock);
    // One list takes the events of three signals, so their order can be compared.
    QStringList events;
    QObject::connect(&cache, &RecentsCache::itemsChanged, [&] { events << "items"; });
    QObject::connect(&cache, &RecentsCache::lastRefreshChanged, [&] { events << "lastRefresh"; });
    QObject::connect(&cache, &RecentsCache::refreshTaskChanged, [&] {
        events << (cache.hasRefreshTask() ? "task" : "no task");
        // Four events mark the end of the first refresh. The store must still be empty then, which
        // shows that it is written after the task is cleared. The second refresh passes here with
        // more events, when the store does hold a list.
        if (!cache.hasRefreshTask() && events.size() == 4) {
            EXPECT_TRUE(RecentsCache::loadCachedItems().isEmpty()) << "stored last";
        }
    });
    cache.refresh();
    // The running cache asks for 30 days and 20 items.
    ASSERT_EQ(fetches, (QList<std::pair<int, int>>{{30, 20}}));
    // Time passes between the start at 1000 s and the answer, so the recorded 1002 s shows that
    // the moment of the answer counts and not that of the request.
    clock->advanceBy(2s);
    answer(*promises[0], three);
    EXPECT_EQ(events, (QStringList{"task", "items", "lastRefresh", "no task"}));
    EXPECT_EQ(cache.items(), three);
    EXPECT_EQ(cache.lastRefresh(), std::optional(1002s));
    EXPECT_EQ(RecentsCache::loadCachedItems(), three);

    // An empty answer replaces the list like any other.
    cache.refresh();
    // An empty answer is a valid result and not a failure, so it also empties the stored copy.
    answer(*promises[1], {});
    EXPECT_TRUE(cache.items().isEmpty());
    EXPECT_TRUE(RecentsCache::loadCachedItems().isEmpty());
}

TEST_F(RecentsListTest, StalenessOnTheClockAndOneRefreshAtATime)
{
    RecentsCache cache(clock);
    cache.refreshIfStale();
    ASSERT_EQ(fetches.size(), 1) << "no refresh yet in this run: stale";
    // While it runs, neither call starts another.
    cache.refresh();
    cache.refreshIfStale();
    // Five seconds into an unanswered fetch there is still no last refresh, so only the running
    // task holds back another start.
    clock->advanceBy(5s);
    cache.refreshIfStale();
    EXPECT_EQ(fetches.size(), 1);
    answer(*promises[0], three);

    // The answer came at 1005 s, so this check happens at 1015 s.
    clock->advanceBy(10s);
    cache.refreshIfStale();
    EXPECT_EQ(fetches.size(), 1) << "10 s after a refresh: fresh";
    // Now 1035 s, exactly 30 s after the answer: the limit itself already counts as stale.
    clock->advanceBy(20s);
    cache.refreshIfStale();
    EXPECT_EQ(fetches.size(), 2) << "30 s after a refresh: stale";
}

TEST_F(RecentsListTest, AFetchThatNeverEndsIsGivenUpAfterTenSeconds)
{
    // Stored before the cache is constructed, because the constructor is what loads the list.
    RecentsCache::storeCachedItems(three);
    RecentsCache cache(clock);
    ASSERT_EQ(cache.items(), three) << "the stored list shows at once";
    QSignalSpy itemsChanged(&cache, &RecentsCache::itemsChanged);
    cache.refresh();
    // At nine seconds the task is still running; the tenth ends it, which fixes the time-out at
    // exactly ten seconds.
    clock->advanceBy(9s);
    EXPECT_TRUE(cache.hasRefreshTask());
    clock->advanceBy(1s);
    EXPECT_FALSE(cache.hasRefreshTask());
    EXPECT_EQ(cache.items(), three);
    // Giving up does not count as a refresh, so the list stays but is still considered stale.
    EXPECT_FALSE(cache.lastRefresh());

    // The next refresh may run; the late answer of the first is dropped.
    cache.refresh();
    ASSERT_EQ(fetches.size(), 2);
    // This answers the abandoned fetch while the second is running. It must neither empty the list
    // nor end the second fetch's task.
    answer(*promises[0], {});
    EXPECT_EQ(cache.items(), three);
    EXPECT_TRUE(cache.hasRefreshTask());
    answer(*promises[1], three.mid(0, 1));
    EXPECT_EQ(cache.items(), three.mid(0, 1));
    // Neither the time-out nor the dropped answer announces a change; only the accepted answer
    // does.
    EXPECT_EQ(itemsChanged.count(), 1);
    EXPECT_EQ(clock->activeTimerCount(), 0) << "the time-out stops with the answer";
}

TEST_F(RecentsListTest, RemoveDropsListedItemsAndForgetsTheirFolders)
{
    const QString key = QLatin1String(kRecentFoldersKey);
    RecentsCache::storeCachedItems(three);
    RecentsCache cache(clock);
    QList<QUrl> recorded;
    RecentsCache::setRemoveForTesting([&recorded](const QList<QUrl> &urls) { recorded += urls; });
    // The recorder refers to a local list, so it is cleared on every way out of the test, a failed
    // assertion included.
    const auto stopRecording = qScopeGuard([] { RecentsCache::setRemoveForTesting({}); });
    QSignalSpy itemsChanged(&cache, &RecentsCache::itemsChanged);
    QStringList written;
    // Collects the key of each write, which shows both what was written and how often.
    QObject::connect(&defaults, &platform::DefaultsStore::valueChanged, [&written](const QString &k) { written << k; });

    cache.remove({});
    EXPECT_TRUE(written.isEmpty()) << "an empty list does nothing at all";

    // URLs not in the list: their folder entries go; the list and its store stay.
    defaults.set(key, QVariantMap{{QStringLiteral("/h/x"), at(1)}, {QStringLiteral("/h/y"), at(2)}});
    // Setting up the entries was itself a write, so the log starts afresh here.
    written.clear();
    const QByteArray storedBefore = defaults.dataValue(QLatin1String(RecentsCache::kDefaultsKey)).value_or(QByteArray());
    // /h/x has a recent folder entry and /h/z has none, and neither is in the list. Only the
    // folder entries change, with a single write, and /h/y stays.
    cache.remove({platform::fileUrl(QStringLiteral("/h/x")), platform::fileUrl(QStringLiteral("/h/z"))});
    EXPECT_EQ(defaults.dictionaryValue(key)->keys(), QStringList{"/h/y"});
    EXPECT_EQ(written, QStringList{key});
    EXPECT_EQ(cache.items(), three);
    EXPECT_EQ(itemsChanged.count(), 0);
    EXPECT_EQ(defaults.dataValue(QLatin1String(RecentsCache::kDefaultsKey)), storedBefore);

    // A listed item, spelled loosely, goes from the list and the store.
    cache.remove({QUrl(QStringLiteral("file:///h/x/../b/"))});
    // The path /h/x/../b/ comes down to /h/b, the second item, so the first and third remain in
    // their order.
    EXPECT_EQ(cache.items(), (QList<FileItem>{three[0], three[2]}));
    EXPECT_EQ(itemsChanged.count(), 1);
    EXPECT_EQ(RecentsCache::loadCachedItems(), cache.items());
    // The list counts URLs, not calls: none from the empty call, two from the second and one from
    // the third.
    EXPECT_EQ(recorded.size(), 3) << "the recorder hears every call";
}

TEST_F(RecentsListTest, TheStoredListRoundTripsAndGarbageStartsEmpty)
{
    RecentsCache::storeCachedItems(three);
    EXPECT_EQ(RecentsCache::loadCachedItems(), three);
    // A new cache shows the stored list at once, without a refresh.
    EXPECT_EQ(RecentsCache(clock).items(), three);

    // Three ways to be unusable: text that is no JSON, an object where an array is expected, and
    // an array whose item has no URL. Each gives an empty list, not a partial one.
    for (const QByteArray &garbage : {QByteArray("not json"), QByteArray("{\"url\":1}"), QByteArray("[{\"name\":\"x\"}]")}) {
        defaults.set(QLatin1String(RecentsCache::kDefaultsKey), garbage);
        EXPECT_TRUE(RecentsCache::loadCachedItems().isEmpty()) << garbage.constData();
        EXPECT_TRUE(RecentsCache(clock).items().isEmpty()) << garbage.constData();
    }
    // Here the value has the wrong type altogether, which must be handled before any parsing.
    defaults.set(QLatin1String(RecentsCache::kDefaultsKey), QStringLiteral("a string, not data"));
    EXPECT_TRUE(RecentsCache::loadCachedItems().isEmpty());
}
