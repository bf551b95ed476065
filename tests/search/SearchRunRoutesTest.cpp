// Search runs on their routes: the index ranked with the person's usage and read again from the
// disk, a folder the index does not cover, the index followed by a search that reads files, and
// paging and stale work.

#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "search/IndexSearch.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"
#include "search/SearchUsage.h"
#include "search/SpotlightSearch.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

using namespace wf;
using namespace wf::test;

namespace {

/// A search that reads files, played by the test.
class ScriptedSpotlight : public SpotlightSearch
{
public:
    ScriptedSpotlight(int batchSize, Callback ready)
    {
        m_batchSize = batchSize;
        m_onReady = std::move(ready);
    }
    bool isGathering() const override { return gathering; }
    int resultCount() const override { return int(records.size()); }
    int cursor() const override { return at; }
    QList<Record> nextRecords() override
    {
        QList<Record> batch;
        while (at < records.size() && batch.size() < m_batchSize)
            batch.append(records[at++]);
        return batch;
    }
    QList<Record> gatheredSoFar(int limit) const override { return records.mid(0, limit); }
    void stop() override { stopped = true; }

    void progress() { m_onProgress(); }
    void ready()
    {
        gathering = false;
        if (const Callback callback = std::exchange(m_onReady, {}))
            callback();
    }

    QList<Record> records;
    bool gathering = true;
    bool stopped = false;
    int at = 0;
};

/// Counts status reads per path.
class CountingCalls : public platform::FileSystemCalls
{
public:
    std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask) override
    {
        {
            std::lock_guard guard(lock);
            paths << QString::fromUtf8(path);
        }
        return FileSystemCalls::statx(path, flags, mask);
    }
    QStringList read() const
    {
        std::lock_guard guard(lock);
        return paths;
    }

private:
    mutable std::mutex lock;
    QStringList paths;
};

class SearchRunRoutesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        SearchUsage::dropCacheForTesting();
        SearchIndex::shared().resetForTesting();
        SearchRun::setSpotlightFactoryForTesting([this](const SearchRun &run, std::function<void()> ready) {
            auto search = std::make_unique<ScriptedSpotlight>(run.pageSize, std::move(ready));
            spotlight = search.get();
            return search;
        });
    }
    void TearDown() override
    {
        drainPools();
        runQueued();
        SearchRun::setSpotlightFactoryForTesting({});
        SearchRun::setIndexWorkHookForTesting({});
        SearchIndex::shared().resetForTesting();
        platform::FileSystemCalls::setShared(nullptr);
        MountTable::setShared(nullptr);
        SearchUsage::dropCacheForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    static void runQueued()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    /// A run as the pane builds one, recording what it delivers.
    std::shared_ptr<SearchRun> makeRun(const QString &text, const std::optional<QString> &scope, const SearchOptions &options = {},
                                       IndexSearch::Order order = IndexSearch::Order::bestMatch)
    {
        auto run = std::make_shared<SearchRun>();
        run->text = text;
        run->scope = scope ? std::optional<QUrl>(platform::fileUrl(*scope)) : std::nullopt;
        run->options = options;
        run->memory = std::make_shared<SearchWalkMemory>();
        run->order = order;
        run->query = SearchRun::makeQuery(text, options);
        run->route = SearchRun::routeFor(run->query, options, run->scope);
        run->onUpdate = [this](const SearchRun::Update &update) { received.append(update); };
        return run;
    }
    bool waitFinished(int count = 1)
    {
        return waitUntil([&] {
            return std::count_if(received.begin(), received.end(), [](const SearchRun::Update &u) { return u.isFinished; }) >= count;
        }, 30000);
    }
    void useIndex(const FileIndex &index) { SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(index)); }

    static QStringList paths(const QList<FileItem> &items)
    {
        QStringList list;
        for (const FileItem &item : items)
            list << platform::localPathOrEmpty(item.url);
        return list;
    }

    platform::MemoryDefaultsStore defaults;
    QList<SearchRun::Update> received;
    ScriptedSpotlight *spotlight = nullptr;
};

QString canonical(const TempTree &tree)
{
    return platform::resolvingSymlinks(tree.path());
}

} // namespace

TEST_F(SearchRunRoutesTest, TheIndexRanksWithUsageAndTheRefreshDropsVanishedItems)
{
    TempTree tree;
    const QString root = canonical(tree);
    QList<IndexRow> rows;
    for (const QString &name : {QStringLiteral("a/report.txt"), QStringLiteral("b/report.txt"), QStringLiteral("my report.pdf"),
                                QStringLiteral("xreportx"), QStringLiteral("unrelated.txt")}) {
        const QString path = tree.file(name, "x");
        rows.append({platform::resolvingSymlinks(path), false, 1, 1'700'000'000});
    }
    const FileIndex index = buildIndex({root}, rows);
    useIndex(index);
    // b's report was opened lately: it rises above a's equal match.
    SearchUsage::recordUse(platform::fileUrl(root + QStringLiteral("/b/report.txt")), QDateTime::currentDateTimeUtc(), defaults);

    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("report"), root);
    EXPECT_EQ(run->route, SearchRoute::index);
    run->start();
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(received.size(), 2) << "the index's answer, then the same read again";
    EXPECT_FALSE(received[0].isFinished);

    IndexSearch::Request request = run->makeRequest();
    request.boosts = SearchUsage::keepingWords(SearchUsage::boosts(request.now, defaults), {"report"});
    const IndexSearch::Result expected = IndexSearch::search(request, index);
    QStringList order;
    for (const IndexSearch::Hit &hit : expected.hits)
        order << index.path(hit.id);
    EXPECT_EQ(paths(received[0].items), order);
    EXPECT_EQ(paths(received[1].items), order);
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order[0], root + QStringLiteral("/b/report.txt")) << "used lately ranks first";
    EXPECT_EQ(order[1], root + QStringLiteral("/a/report.txt"));
    EXPECT_TRUE(received[1].isRanked);
    EXPECT_EQ(received[1].total, 4);
}

TEST_F(SearchRunRoutesTest, ThreeOfFiveHundredGoneLeaveFourHundredNinetySeven)
{
    TempTree tree;
    const QString root = canonical(tree);
    QList<IndexRow> rows;
    for (int i = 0; i < 500; ++i)
        rows.append({platform::resolvingSymlinks(tree.file(QStringLiteral("d%1/rep-%2.txt").arg(i % 10).arg(i), "x")), false, 1,
                     1'700'000'000 + i});
    useIndex(buildIndex({root}, rows));
    for (const int i : {3, 250, 499})
        ASSERT_TRUE(QFile::remove(rows[i].path));

    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("rep"), root);
    run->start();
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].items.size(), 500);
    EXPECT_EQ(received[0].total, 500);
    EXPECT_EQ(received[1].items.size(), 497);
    EXPECT_EQ(received[1].total, 497);
    EXPECT_FALSE(received[1].hasMore);
    EXPECT_FALSE(paths(received[1].items).contains(rows[250].path));
}

TEST_F(SearchRunRoutesTest, ItemsOnANetworkShareAreNotReadAgain)
{
    TempTree tree;
    const QString root = canonical(tree);
    const QString share = root + QStringLiteral("/share");
    const QString onShare = tree.file(QStringLiteral("share/notes-remote.txt"), "x");
    const QString local = tree.file(QStringLiteral("notes-local.txt"), "x");
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                                       "60 28 0:50 / " + share.toUtf8() + " rw - cifs //nas/s rw\n");
    MountTable table(mountInfo);
    MountTable::setShared(&table);
    useIndex(buildIndex({root}, {{platform::resolvingSymlinks(onShare), false, 1, 1'700'000'000},
                                 {platform::resolvingSymlinks(local), false, 1, 1'700'000'000}}));
    CountingCalls calls;
    platform::FileSystemCalls::setShared(&calls);

    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("notes"), root);
    run->start();
    ASSERT_TRUE(waitFinished());
    platform::FileSystemCalls::setShared(nullptr);
    EXPECT_EQ(received.last().items.size(), 2) << "the share's item stays as the index knows it";
    for (const QString &read : calls.read())
        EXPECT_FALSE(read.startsWith(share)) << read.toStdString();
    EXPECT_TRUE(calls.read().contains(platform::resolvingSymlinks(local)));
}

TEST_F(SearchRunRoutesTest, FoldersTheIndexDoesNotCoverAreWalked)
{
    TempTree indexed;
    TempTree outside;
    const QString root = canonical(indexed);
    const QString other = canonical(outside);
    outside.file(QStringLiteral("walked-match.txt"), "x");
    FileIndex index = buildIndex({root}, {{root + QStringLiteral("/x.txt"), false, 1, 1}});
    // A folder the index leaves unwalked, with another such folder inside.
    const FileIndex::Row skipped =
        index.append("node_modules", index.roots.constFirst(), FileIndex::directory | FileIndex::skipped, 0, 1);
    index.link(skipped, index.roots.constFirst());
    indexed.file(QStringLiteral("node_modules/pkg/node_modules/dep/walked-match.js"), "x");
    useIndex(index);

    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("walked-match"), other);
    run->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(paths(received.last().items), QStringList{other + QStringLiteral("/walked-match.txt")});

    received.clear();
    run = makeRun(QStringLiteral("walked-match"), root + QStringLiteral("/node_modules/pkg"));
    run->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(paths(received.last().items), QStringList{root + QStringLiteral("/node_modules/pkg/node_modules/dep/walked-match.js")})
        << "inside a skipped folder everything is walked";
}

TEST_F(SearchRunRoutesTest, AnEmptyIndexWalksTheHomeFolder)
{
    TempTree tree; // inside this process's home, the sandbox
    const QString file = platform::resolvingSymlinks(tree.file(QStringLiteral("wombat-burrow.txt"), "x"));
    useIndex(FileIndex());
    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("wombat-burrow"), std::nullopt);
    run->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(paths(received.last().items), QStringList{file});
}

TEST_F(SearchRunRoutesTest, FileMatchesFollowTheIndexResultsOnce)
{
    TempTree tree;
    const QString root = canonical(tree);
    const QString a = platform::resolvingSymlinks(tree.file(QStringLiteral("plan-a.txt"), "x"));
    const QString b = platform::resolvingSymlinks(tree.file(QStringLiteral("plan-b.txt"), "x"));
    const QString c = platform::resolvingSymlinks(tree.file(QStringLiteral("notes/c.txt"), "plan"));
    const QString link = tree.symlink(QStringLiteral("link-to-a.txt"), a);
    useIndex(buildIndex({root}, {{a, false, 1, 1'700'000'000}, {b, false, 1, 1'700'000'000}, {c, false, 1, 1}}));
    SearchOptions contents;
    contents.matchContents = true;
    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("plan"), root, contents);
    EXPECT_EQ(run->route, SearchRoute::indexThenSpotlight);
    run->start();
    // The search that reads files starts in the same turn as the index's second update is
    // posted, so wait for both.
    ASSERT_TRUE(waitUntil([&] { return spotlight != nullptr && received.size() >= 2; }, 30000))
        << "the file search follows the index";
    ASSERT_EQ(received.size(), 2);
    EXPECT_FALSE(received[1].isFinished);

    const auto record = [](const QString &path, const QString &resolved) {
        FileItem item;
        item.url = platform::fileUrl(path);
        item.name = platform::lastPathComponent(path);
        return SpotlightSearch::Record{item, resolved};
    };
    spotlight->records = {record(c, c), record(link, a)};
    spotlight->progress();
    runQueued();
    ASSERT_EQ(received.size(), 3);
    EXPECT_FALSE(received[2].isFinished) << "what was found so far, while it gathers";
    EXPECT_EQ(paths(received[2].items).mid(2), QStringList{c}) << "a link to an index result shows once";
    EXPECT_TRUE(received[2].isRanked);

    for (int i = 0; i < 700; ++i)
        spotlight->records.append(record(root + QStringLiteral("/more-%1").arg(i), root + QStringLiteral("/more-%1").arg(i)));
    spotlight->ready();
    runQueued();
    ASSERT_EQ(received.size(), 4);
    const SearchRun::Update &ready = received[3];
    EXPECT_TRUE(ready.isFinished);
    EXPECT_EQ(paths(ready.items).mid(0, 2).size(), 2);
    EXPECT_EQ(ready.items.size(), 2 + 499) << "index results, then the first batch less the duplicate";
    EXPECT_TRUE(ready.hasMore);
    EXPECT_EQ(ready.total, 702);

    run->loadMore();
    EXPECT_EQ(received.size(), 4) << "never inside loadMore()";
    runQueued();
    ASSERT_EQ(received.size(), 5);
    EXPECT_EQ(received[4].items.size(), 2 + 701);
    EXPECT_FALSE(received[4].hasMore);

    run->cancel();
    EXPECT_TRUE(spotlight->stopped);
}

TEST_F(SearchRunRoutesTest, PagingAsksForMoreAndStaleWorkDeliversNothing)
{
    TempTree tree;
    const QString root = canonical(tree);
    QList<IndexRow> rows;
    for (int i = 0; i < 1200; ++i)
        rows.append({platform::resolvingSymlinks(tree.file(QStringLiteral("d%1/page-%2").arg(i % 20).arg(i), "x")), false, 1,
                     1'700'000'000 + i});
    useIndex(buildIndex({root}, rows));

    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("page"), root);
    run->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(received.last().items.size(), 500);
    EXPECT_TRUE(received.last().hasMore);

    // The next pass is held; a later loadMore() replaces it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> passes = 0;
    SearchRun::setIndexWorkHookForTesting([&] {
        if (passes++ == 0)
            released.wait();
    });
    received.clear();
    run->loadMore();
    ASSERT_TRUE(waitUntil([&] { return passes.load() == 1; }, 30000));
    run->loadMore();
    ASSERT_TRUE(waitFinished());
    release.set_value();
    drainPools();
    runQueued();
    for (const SearchRun::Update &update : received)
        EXPECT_EQ(update.items.size(), 1200) << "only the newest pass delivers, the first 1,500 as one list";

    // A held pass of a run that is then cancelled delivers nothing.
    std::promise<void> second;
    std::shared_future<void> secondReleased = second.get_future().share();
    SearchRun::setIndexWorkHookForTesting([&] { secondReleased.wait(); });
    received.clear();
    std::shared_ptr<SearchRun> cancelled = makeRun(QStringLiteral("page"), root);
    cancelled->start();
    runQueued();
    cancelled->cancel();
    second.set_value();
    drainPools();
    runQueued();
    EXPECT_TRUE(received.isEmpty());
    cancelled->loadMore();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SearchRunRoutesTest, TheLargeFilesListingIsNeverRanked)
{
    TempTree tree;
    const QString root = canonical(tree);
    const QString big = platform::resolvingSymlinks(tree.file(QStringLiteral("big.bin"), "x"));
    useIndex(buildIndex({root}, {{big, false, 200 * 1024 * 1024, 1'700'000'000}}));
    SearchOptions large;
    large.size = SearchOptions::SizeFilter::large;
    std::shared_ptr<SearchRun> run = makeRun(QString(), root, large, IndexSearch::Order::largest);
    run->start();
    ASSERT_TRUE(waitFinished());
    ASSERT_FALSE(received.isEmpty());
    for (const SearchRun::Update &update : received)
        EXPECT_FALSE(update.isRanked);
    EXPECT_EQ(received.first().items.size(), 1);
}

// The index tells which folders a batch listed again: a followed run looks again for a batch at
// or below its scope, or of the folder holding it, and for one that may have changed anything;
// it shows only the new whole list, and a stream of batches makes it search about once a second.
TEST_F(SearchRunRoutesTest, AFollowedRunLooksAgainForBatchesOfItsScopeAtItsOwnPace)
{
    TempTree tree;
    const QString root = canonical(tree);
    const QString work = root + QStringLiteral("/Work");
    QList<IndexRow> rows;
    for (const QString &name : {QStringLiteral("Work/alpha-1.txt"), QStringLiteral("Other/alpha-x.txt")})
        rows.append({platform::resolvingSymlinks(tree.file(name, "x")), false, 1, 1'700'000'000});
    useIndex(buildIndex({root}, rows));

    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("alpha"), work);
    run->followsChanges = true;
    run->start();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(paths(received.last().items), QStringList{work + QStringLiteral("/alpha-1.txt")});

    struct Case {
        const char *name;
        QStringList folders;
        bool counts;
    };
    const Case cases[] = {
        {"a batch of another folder", {root + QStringLiteral("/Other")}, false},
        {"a folder whose name starts like the scope's", {root + QStringLiteral("/Workshop")}, false},
        {"the scope itself", {work}, true},
        {"a folder below it", {work + QStringLiteral("/deep/er")}, true},
        {"the folder holding it (renamed or removed there)", {root}, true},
        {"one of several folders", {root + QStringLiteral("/Other"), work}, true},
        {"anything, after a walk", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = run->followedChanges();
        Q_EMIT SearchIndex::shared().indexChanged(c.folders);
        EXPECT_EQ(run->followedChanges() - before, c.counts ? 1 : 0);
    }

    // A file another program made, in the index's next batch.
    const qsizetype settled = received.size();
    rows.append({platform::resolvingSymlinks(tree.file(QStringLiteral("Work/alpha-2.txt"), "x")), false, 1, 1'700'000'000});
    useIndex(buildIndex({root}, rows));
    Q_EMIT SearchIndex::shared().indexChanged({work});
    ASSERT_TRUE(waitUntil([&] { return received.last().items.size() == 2; }, 20000));
    QStringList shown = paths(received.last().items);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{work + QStringLiteral("/alpha-1.txt"), work + QStringLiteral("/alpha-2.txt")}));
    EXPECT_EQ(received.last().total, 2);
    for (qsizetype i = settled; i < received.size(); ++i)
        EXPECT_TRUE(received[i].isFinished) << "update " << i << " shows a run half done";

    // A stream of batches, one every few milliseconds, for 2.5 s and until it made a run at
    // least (a slow machine's last run may hold the next back longer).
    const int runsBefore = run->followedRuns();
    QElapsedTimer stream;
    stream.start();
    while ((stream.elapsed() < 2500 || run->followedRuns() == runsBefore) && stream.elapsed() < 20000) {
        Q_EMIT SearchIndex::shared().indexChanged({work});
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const qint64 elapsed = stream.elapsed();
    const int runs = run->followedRuns() - runsBefore;
    EXPECT_GE(runs, 1);
    EXPECT_LE(runs, elapsed / SearchRun::kFollowGap.count() + 2) << "ran " << runs << " times in " << elapsed << " ms";
    run->cancel();
}
