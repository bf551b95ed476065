// The Large files chip of a pane: the probe after each listing, the listing the chip starts, its
// notice when there is nothing to list, and the sort it gives back.

#include "SearchTestSupport.h"

#include "platform/Beep.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "support/IndexRows.h"

using namespace wf;
using namespace wf::test;

namespace {

// 1024 × 1024 bytes. 100 of these make 104'857'600, the smallest size the probe asks for.
constexpr qint64 kMiB = 1'048'576;

/// A pane whose folder loads run for real; the probe's members are reachable.
class ProbingPane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    using BrowserState::probeLargeFiles;
};

// load() returns before the listing is complete, so the helper polls for up to five seconds. A
// timeout ends only the helper, and the calling test goes on.
void loadAndWait(BrowserState &pane)
{
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }, 5000));
}

} // namespace

// The indexes made here are snapshots put into the shared SearchIndex, so a new one replaces
// whatever an earlier row or test left there.
class PaneLargeFiles : public SearchTest
{
protected:
    /// An index of `roots` holding `entries` (paths relative to the temp tree).
    void index(const QStringList &roots, const QList<std::pair<QString, qint64>> &entries)
    {
        // Roots and rows go through the same canonical form, as the index can only place a file
        // under a root if their paths agree. The entries are rows in the index: no file of that
        // size is written to disk.
        QStringList rootPaths;
        for (const QString &root : roots)
            rootPaths << platform::canonicalPath(tree(root));
        QList<IndexRow> rows;
        for (const auto &[path, size] : entries)
            rows.append({platform::canonicalPath(tree(path)), false, size});
        SearchIndex::shared().setSnapshotForTesting(std::make_shared<FileIndex>(buildIndex(rootPaths, rows)));
    }
};

// Each row lists the same folder against another index. The limit is exact: 100 MiB brings the
// chip and one byte less does not. The 900 MiB file lies outside “music” and must not count for
// it.
TEST_F(PaneLargeFiles, TheProbeOffersTheChipAfterTheListing)
{
    struct Case {
        const char *name;
        QStringList roots;
        QList<std::pair<QString, qint64>> entries;
        bool noIndex;
        bool chip;
    };
    // The last two rows differ on purpose: an index that doesn't cover the folder can't rule large
    // files out, so the chip is offered, while with no index it is not.
    const Case cases[] = {
        {"a large file deep inside", {"."}, {{"music/a/b/mix.wav", 100 * kMiB}, {"music/small.mp3", 5 * kMiB}}, false, true},
        {"only files under 100 MiB", {"."}, {{"music/small.mp3", 100 * kMiB - 1}, {"big-elsewhere.iso", 900 * kMiB}}, false, false},
        {"a large hidden file", {"."}, {{"music/.cache/blob", 500 * kMiB}}, false, false},
        {"a folder the index does not cover", {"elsewhere"}, {}, false, true},
        {"no index at all", {}, {}, true, false},
    };
    // The pane lists this folder for real, so it has to exist; the files inside it are known to
    // the index alone.
    tree.dir(QStringLiteral("music"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the snapshot that the row before has left in the shared index.
        if (c.noIndex)
            SearchIndex::shared().setSnapshotForTesting(nullptr);
        else
            index(c.roots, c.entries);
        ProbingPane pane(local(tree(QStringLiteral("music"))));
        loadAndWait(pane);
        EXPECT_FALSE(pane.hasLargeFiles()) << "not before the probe's delay";
        // A chip that should appear can be polled for. One that should stay away needs a fixed
        // wait, and that wait must be longer than the probe's delay, or the row would pass before
        // the probe had run.
        if (c.chip) {
            EXPECT_TRUE(waitUntil([&] { return pane.hasLargeFiles(); }, 3000));
        } else {
            settle(1200);
            EXPECT_FALSE(pane.hasLargeFiles());
        }
        pane.load();
        // Checked right after load() returns, so the chip has to go when the load starts and not
        // when its listing arrives.
        EXPECT_FALSE(pane.hasLargeFiles()) << "every load clears the chip";
        runQueuedCalls();
    }
}

// Looks at the request alone, without running a search. A limit of one is enough because the probe
// only needs to know whether such a file exists. The slash at the end of the folder's path must be
// gone from the scope.
TEST_F(PaneLargeFiles, TheProbeAsksForOneLargeFileOfTheWholeSubtree)
{
    const IndexSearch::Request request = BrowserState::largeFilesProbeRequest(local(QStringLiteral("/data/media/")));
    EXPECT_EQ(request.scope, QStringLiteral("/data/media"));
    EXPECT_FALSE(request.directChildrenOnly);
    EXPECT_FALSE(request.includeHidden);
    EXPECT_EQ(request.minSize, 104'857'600);
    EXPECT_EQ(request.maxSize, std::nullopt);
    EXPECT_EQ(request.limit, 1);
    EXPECT_EQ(request.order, IndexSearch::Order::largest);
    EXPECT_EQ(request.query, std::nullopt);
    EXPECT_TRUE(request.extensions.isEmpty() && request.boosts.isEmpty());
}

TEST_F(PaneLargeFiles, AFolderLeftBeforeTheDelayIsNeverProbed)
{
    index({"."}, {{"a/huge.iso", 400 * kMiB}});
    tree.dir(QStringLiteral("a"));
    tree.dir(QStringLiteral("b"));
    ProbingPane pane(local(tree(QStringLiteral("a"))));
    loadAndWait(pane);
    // Read after the listing but before the delay is over, so any later rise would come from the
    // probe. The index holds a 400 MiB file in this folder, so a probe that did run would have
    // something to find.
    const int asked = SearchIndex::shared().snapshotRequests();
    pane.navigate(RecentsCache::pageURL());
    // Has to outlast the probe's delay; a shorter wait would prove nothing.
    settle(1000);
    EXPECT_EQ(SearchIndex::shared().snapshotRequests(), asked);
    EXPECT_FALSE(pane.hasLargeFiles());
}

TEST_F(PaneLargeFiles, HomeOffersTheChipAtOnceAndNamesThisComputer)
{
    // Read before the pane exists, so requests made while Home loads would be counted as well.
    const int asked = SearchIndex::shared().snapshotRequests();
    ProbingPane pane(StartPage::pageURL());
    loadAndWait(pane);
    EXPECT_TRUE(pane.hasLargeFiles());
    settle(700);
    EXPECT_EQ(SearchIndex::shared().snapshotRequests(), asked) << "no probe on Home";

    pane.showLargeFiles();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0]->scope, std::nullopt) << "the whole computer";
    // An empty, finished update leads to the notice, which names the computer here because the run
    // has no folder as its scope.
    deliver(searchUpdate({}));
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].subtitle, QStringLiteral("Nothing over 100 MB in This Computer."));
}

TEST_F(PaneLargeFiles, TheChipBeepsWhereItDoesNotApply)
{
    struct Case {
        const char *name;
        QUrl location;
        bool hasLargeFiles;
    };
    // The first row is refused for its missing flag. In the others the flag is set by hand, so the
    // beep has to come from the kind of place.
    const Case cases[] = {
        {"a folder without large files", local(tree.dir(QStringLiteral("plain"))), false},
        {"a network share", local(tree.dir(QStringLiteral("share/films"))), true},
        {"Recents", RecentsCache::pageURL(), true},
        {"a server folder", QUrl(QStringLiteral("sftp://host/srv")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchPane pane(c.location);
        pane.setHasLargeFiles(c.hasLargeFiles);
        // The counter isn't reset here, so each row compares with the value just before its click.
        const int beeps = platform::beepCount();
        pane.showLargeFiles();
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_TRUE(runs.isEmpty());
    }
}

// Follows a run that finds nothing: the pane must not change when it starts, must wait while it is
// unfinished, and must then drop it and show one notice without ever having entered the listing.
TEST_F(PaneLargeFiles, NothingFoundGivesOnlyTheNotice)
{
    SearchPane pane(local(tree.dir(QStringLiteral("Downloads"))));
    pane.setHasLargeFiles(true);
    pane.showLargeFiles();
    ASSERT_EQ(runs.size(), 1);
    const SearchRun &run = *runs[0];
    // There is no text to match; the size bounds alone select the files.
    EXPECT_EQ(run.text, QString());
    EXPECT_EQ(run.order, IndexSearch::Order::largest);
    EXPECT_EQ(run.memory, nullptr);
    EXPECT_EQ(run.options.sizeBounds(), (SearchOptions::SizeBounds{104'857'600, std::nullopt}));
    EXPECT_FALSE(run.options.matchContents || run.options.includeHidden || run.options.searchesWholeMac);
    EXPECT_FALSE(pane.searchIsWorking()) << "starting the listing changes nothing else";

    // The second argument says whether the run has finished. While it is false, an empty update
    // may still be followed by results, so the run is kept and nothing is announced.
    deliver(searchUpdate({}, false));
    EXPECT_TRUE(notices.shown.isEmpty()) << "wait for the run to finish";
    EXPECT_NE(pane.searchRun(), nullptr);

    deliver(searchUpdate({}, true));
    ASSERT_EQ(notices.shown.size(), 1);
    const IslandNotices::Notice &notice = notices.shown[0];
    EXPECT_EQ(notice.tone, IslandNotices::Tone::accent);
    EXPECT_EQ(notice.symbol, QStringLiteral("chart.bar.fill"));
    EXPECT_EQ(notice.title, QStringLiteral("No large files here"));
    EXPECT_EQ(notice.subtitle, QStringLiteral("Nothing over 100 MB in Downloads."));
    EXPECT_EQ(notice.autoDismiss, 4);
    EXPECT_EQ(notice.state, &pane);
    EXPECT_EQ(notice.folder, std::nullopt);
    EXPECT_EQ(pane.searchRun(), nullptr);
    EXPECT_FALSE(pane.isSearching());
    EXPECT_FALSE(pane.isLargeFiles());
    // The sort is still the one from before, since no result ever turned the listing on.
    EXPECT_EQ(pane.sortKey(), SortKey::name);
}

TEST_F(PaneLargeFiles, TheListingSortsBySizeAndEndingItGivesTheSortBack)
{
    SearchPane pane(local(tree.dir(QStringLiteral("Videos"))));
    // Differs from the listing's sort in both key and direction, so the end of the test can tell
    // whether both were given back.
    pane.setSortKey(SortKey::modified);
    pane.setSortAscending(true);
    pane.setHasLargeFiles(true);
    pane.showLargeFiles();
    const FileItem big = foundItem(tree(QStringLiteral("Videos/big.mkv")), 900 * kMiB);
    const FileItem bigger = foundItem(tree(QStringLiteral("Videos/bigger.mkv")), 2000 * kMiB);

    // The first result turns the listing on: the old sort is put aside and size, largest first,
    // takes its place.
    deliver(searchUpdate({bigger}, false, false, true));
    EXPECT_TRUE(pane.isLargeFiles());
    EXPECT_TRUE(pane.isSearching());
    EXPECT_EQ(pane.sortKey(), SortKey::size);
    EXPECT_FALSE(pane.sortAscending());
    EXPECT_FALSE(pane.searchIsRanked()) << "a largest-first listing is never ranked";
    deliver(searchUpdate({bigger, big}, false));
    // An empty finished update now clears the items without a notice, unlike in
    // NothingFoundGivesOnlyTheNotice, where no result had been shown before it.
    deliver(searchUpdate({}, true));
    EXPECT_TRUE(pane.items().isEmpty()) << "once shown, even an empty update is applied";
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_EQ(pane.sortKey(), SortKey::size);

    // Counted just before the end of the listing, so the check below sees exactly the one reload
    // that brings the folder's own items back.
    const int loads = pane.loads;
    pane.endSearch(false);
    runQueuedCalls();
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_FALSE(pane.isSearching());
    EXPECT_EQ(pane.sortKey(), SortKey::modified);
    EXPECT_TRUE(pane.sortAscending());
    EXPECT_EQ(pane.sortBeforeLargeFiles(), std::nullopt);
    EXPECT_EQ(pane.loads, loads + 1);
}

TEST_F(PaneLargeFiles, ATypedSearchReplacesTheListing)
{
    SearchPane pane(local(tree.dir(QStringLiteral("Videos"))));
    pane.setHasLargeFiles(true);
    pane.showLargeFiles();
    // A result has to arrive first, as the listing is not on until then and there would be nothing
    // to replace.
    deliver(searchUpdate({foundItem(tree(QStringLiteral("Videos/big.mkv")), 900 * kMiB)}));
    ASSERT_TRUE(pane.isLargeFiles());

    pane.setSearchQuery(QStringLiteral("trip"));
    pane.runSearch();
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    // The old run is cancelled and the sort restored, so the typed search starts from the folder's
    // own order and is the only run still live.
    EXPECT_TRUE(runs[0]->cancelFlag->isSet());
    EXPECT_EQ(liveRuns(), QList{runs.last()});
}

TEST_F(PaneLargeFiles, ResultsForAFolderLeftAreIgnored)
{
    const QUrl videos = local(tree.dir(QStringLiteral("Videos")));
    const QUrl music = local(tree.dir(QStringLiteral("Music")));
    SearchPane pane(videos);
    pane.setHasLargeFiles(true);
    pane.showLargeFiles();
    // Holds on to the run after the pane has left the folder, so that a late update can still be
    // sent from it.
    const std::shared_ptr<SearchRun> run = runs[0];
    pane.navigate(music);
    const SearchRun::Update found = searchUpdate({foundItem(tree(QStringLiteral("Videos/big.mkv")), 900 * kMiB)});
    // Queues the update as a run would, and the next line lets it arrive after the move to the
    // other folder.
    run->deliverLater(found);
    runQueuedCalls();
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_FALSE(pane.isSearching());

    // Even from a run that was not cancelled: the update names the folder it was started in.
    pane.applyLargeFilesUpdate(found, videos, videos);
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_TRUE(pane.items().isEmpty());
    // An empty update would normally bring the notice; for a folder already left it must stay
    // silent too.
    pane.applyLargeFilesUpdate(searchUpdate({}), videos, videos);
    EXPECT_TRUE(notices.shown.isEmpty());
}
