/*
 * Exercises a cache that counts the entries of folders on its own threads. A first count() call
 * gives nullopt and starts a count; once the result has arrived, calls with the same date are
 * answered from memory, and a burst of results is announced by a single notification. The first
 * test counts real folders, while the later cache tests inject a counter function, so they control
 * what is found, how long it takes and how many counts overlap. Since results arrive later, the
 * tests poll with waitUntil before they look at totals.
 */
#include "model/icons/FolderItemCountCache.h"

#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QtTest/QTest>

using wf::FolderItemCountCache;
using wf::platform::NotificationCenter;
using wf::test::TempTree;
using wf::test::waitUntil;

namespace {

// Every number gives a different URL and so a different cache entry. The paths need not exist,
// because the tests that use them inject a counter that ignores its URL.
QUrl folderUrl(int i)
{
    return QUrl::fromLocalFile(QStringLiteral("/nowhere/folder-%1").arg(i));
}

/// Counts how often the resolved notification is posted while it lives.
struct NotificationCounter {
    QObject context;
    int posted = 0;
    NotificationCounter()
    {
        // The callback captures `this`, so the counter has to stay where it was built while it is
        // registered; the QObject member already rules out copying.
        NotificationCenter::shared().addObserver(FolderItemCountCache::kResolvedNotification, &context,
                                                 [this](const auto &) { ++posted; });
    }
};

} // namespace

TEST(FolderItemCountCache, CountsVisibleDirectEntriesOnDisk)
{
    TempTree tree;
    // "three" holds a, b and sub as direct entries, which makes 3: deep1 lies one level lower and
    // .DS_Store starts with a dot, so neither adds to the count.
    for (const char *name : {"three/a", "three/b", "three/sub/deep1", "three/.DS_Store", "one/.hidden", "one/x"})
        tree.file(QString::fromLatin1(name));
    tree.dir(QStringLiteral("empty"));
    tree.file(QStringLiteral("plain"), "x");

    struct Case {
        const char *name;
        QUrl url;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"three entries and a dot-file", QUrl::fromLocalFile(tree(QStringLiteral("three"))), 3},
        {"empty", QUrl::fromLocalFile(tree(QStringLiteral("empty"))), 0},
        {"one entry", QUrl::fromLocalFile(tree(QStringLiteral("one"))), 1},
        {"missing", QUrl::fromLocalFile(tree(QStringLiteral("missing"))), std::nullopt},
        {"a file", QUrl::fromLocalFile(tree(QStringLiteral("plain"))), std::nullopt},
        {"not a file URL", QUrl(QStringLiteral("sftp://host/three")), std::nullopt},
    };
    // An empty folder gives 0, while a folder that cannot be counted gives nullopt. Callers can
    // tell the two apart.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderItemCountCache::countItems(c.url), c.count);
    }

    // And through the cache, on its own threads.
    FolderItemCountCache cache;
    const QUrl three = QUrl::fromLocalFile(tree(QStringLiteral("three")));
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    EXPECT_EQ(cache.count(three, date), std::nullopt);
    // Polling with the same URL and date is harmless: a repeated request joins the count under way
    // instead of starting another.
    ASSERT_TRUE(waitUntil([&] { return cache.count(three, date).has_value(); }));
    EXPECT_EQ(cache.count(three, date), 3);
}

TEST(FolderItemCountCache, Labels)
{
    struct Case {
        int count;
        QString label;
    };
    // Only 1 takes the singular, 0 takes the plural, and thousands are grouped with a comma.
    const Case cases[] = {
        {0, QStringLiteral("0 items")},
        {1, QStringLiteral("1 item")},
        {2, QStringLiteral("2 items")},
        {4321, QStringLiteral("4,321 items")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderItemCountCache::label(c.count), c.label) << c.count;
}

TEST(FolderItemCountCache, CountsAgainOnlyWhenTheDateDiffers)
{
    using Date = std::optional<QDateTime>;
    const Date none;
    const Date older = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    const Date newer = QDateTime::fromSecsSinceEpoch(2000, Qt::UTC);
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/nowhere/f"));

    struct Case {
        const char *name;
        QUrl url;
        std::optional<int> counted; // what the counter finds
        Date first;
        bool firstArrives;          // the first count arrives before the second request
        Date second;
        int counts;                 // how often the counter ran in the end
        std::optional<int> answer;  // what the second request gives
    };
    // In "a newer date" the first request is counted for second 1000; the second request asks for
    // 2000, gets nullopt instead of the old 5, and the counter runs again, which makes 2. A
    // missing date equals only another missing date. An unreadable result is remembered too, so
    // the same date does not count it again.
    const Case cases[] = {
        {"asked twice in flight", folder, 5, older, false, older, 1, std::nullopt},
        {"same date after it arrived", folder, 5, older, true, older, 1, 5},
        {"a newer date", folder, 5, older, true, newer, 2, std::nullopt},
        {"a date against none", folder, 5, none, true, older, 2, std::nullopt},
        {"none against a date", folder, 5, older, true, none, 2, std::nullopt},
        {"none and none", folder, 5, none, true, none, 1, 5},
        {"unreadable, same date", folder, std::nullopt, older, true, older, 1, std::nullopt},
        {"unreadable, newer date", folder, std::nullopt, older, true, newer, 2, std::nullopt},
        {"not a file URL", QUrl(QStringLiteral("https://example.com/f")), 5, older, true, older, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the cache, and so destroyed after it, because the counter increments it
        // from the cache's threads.
        std::atomic_int runs{0};
        FolderItemCountCache cache([&](const QUrl &) {
            ++runs;
            return c.counted;
        });
        // Nothing is known on the first request, whatever the URL: even the https one, for which
        // the counter never runs, answers nullopt.
        EXPECT_EQ(cache.count(c.url, c.first), std::nullopt);
        if (c.firstArrives) {
            // "asked twice in flight" skips this wait and sends its second request at once, before
            // the first result has been delivered.
            ASSERT_TRUE(waitUntil([&] { return cache.countingFolderCount() == 0; }));
        }
        EXPECT_EQ(cache.count(c.url, c.second), c.answer);
        // A recount started by the second request may still be going; the number of runs is final
        // only when no folder is being counted.
        ASSERT_TRUE(waitUntil([&] { return cache.countingFolderCount() == 0; }));
        EXPECT_EQ(runs.load(), c.counts);
    }
}

TEST(FolderItemCountCache, OneNotificationPerBurst)
{
    NotificationCounter notifications;
    FolderItemCountCache cache([](const QUrl &) { return std::optional(1); });
    for (int i = 0; i < 20; ++i)
        cache.count(folderUrl(i), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return notifications.posted > 0; }));
    // By the time the notification is seen, all 20 results are in the cache, so one refresh can
    // show the whole burst.
    EXPECT_EQ(cache.cachedFolderCount(), 20);
    // Leaves time for a late second post, which would turn the 1 below into 2.
    QTest::qWait(250);
    EXPECT_EQ(notifications.posted, 1);

    // The next result after a burst announces again.
    cache.count(folderUrl(20), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return notifications.posted == 2; }));
}

TEST(FolderItemCountCache, EmptiedWhenAResultArrivesAtTheBound)
{
    FolderItemCountCache cache([](const QUrl &) { return std::optional(7); });
    const qsizetype bound = FolderItemCountCache::kCacheBound;
    for (int i = 0; i < bound; ++i)
        cache.count(folderUrl(i), std::nullopt);
    // Waits for both conditions, with a longer limit since kCacheBound counts have to finish: the
    // cache must be exactly full, with nothing in flight, before one more folder is asked for.
    ASSERT_TRUE(waitUntil([&] { return cache.cachedFolderCount() == bound && cache.countingFolderCount() == 0; }, 20000));
    EXPECT_EQ(cache.count(folderUrl(0), std::nullopt), 7);

    // Folders 0 to bound - 1 fill the cache, so this one is new. Its result meets a full cache,
    // which is emptied before the result is stored; that leaves 1 entry, not bound + 1.
    cache.count(folderUrl(int(bound)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return cache.countingFolderCount() == 0; }));
    EXPECT_EQ(cache.cachedFolderCount(), 1);
    EXPECT_EQ(cache.count(folderUrl(int(bound)), std::nullopt), 7);
    EXPECT_EQ(cache.count(folderUrl(0), std::nullopt), std::nullopt); // forgotten: counted again
}

TEST(FolderItemCountCache, AtMostFourCountsAtOnce)
{
    // The counter function uses everything declared here until the cache is gone, so it all lives
    // outside the cache's block.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    const auto release = [&] {
        {
            // Setting the flag under the mutex keeps a counter that has just tested it, but does
            // not sleep yet, from missing the wake-up.
            std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    };
    std::atomic_int running{0};
    std::atomic_int most{0};
    {
        // releaseOnExit below is declared after the cache and therefore destroyed first. A
        // shared_ptr built with a deleter calls it even for a null pointer, so release() runs on
        // every way out of the block.
        FolderItemCountCache cache([&](const QUrl &) {
            const int now = ++running;
            // Raises `most` to `now` unless it is already as high. A failed exchange reloads
            // `seen`: with now 3 and seen 2, if another thread has stored 4, seen becomes 4 and
            // the loop ends.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) { }
            std::unique_lock lock(mutex);
            // `released` stays true once set, so the counts that start after the release pass
            // straight through.
            wake.wait(lock, [&] { return released; });
            --running;
            return std::optional(0);
        });
        // Let the counts go before the cache waits for them, also when an assertion returns early.
        const std::shared_ptr<void> releaseOnExit(nullptr, [&](void *) { release(); });
        for (int i = 0; i < 12; ++i)
            cache.count(folderUrl(i), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return running.load() >= FolderItemCountCache::kMaxConcurrentCounts; }));
        QTest::qWait(100); // room for a fifth to start, were it allowed
        EXPECT_EQ(most.load(), FolderItemCountCache::kMaxConcurrentCounts);
        release();
        ASSERT_TRUE(waitUntil([&] { return cache.cachedFolderCount() == 12; }));
    }
    // Looks again after all 12 counts: the ones that started as others finished must not have gone
    // over the limit either.
    EXPECT_EQ(most.load(), FolderItemCountCache::kMaxConcurrentCounts);
}
