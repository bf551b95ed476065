// A pane's history: steps and jumps through the stacks, going up (also out of an archive),
// moving the location without a load, loading when nothing was loaded, and backing out.

#include "PaneTestSupport.h"

#include "archives/ArchiveBrowser.h"
#include "model/locations/FolderOpenTracker.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

using namespace wf;
using namespace wf::test;

namespace {

// The names mirror the paths: AB lies in A, XY in X, and Root holds them all. Which entry gets
// selected after a move depends on these parent relations.
const QUrl A = local(QStringLiteral("/a"));
const QUrl AB = local(QStringLiteral("/a/b"));
const QUrl B = local(QStringLiteral("/b"));
const QUrl C = local(QStringLiteral("/c"));
const QUrl D = local(QStringLiteral("/d"));
const QUrl X = local(QStringLiteral("/x"));
const QUrl XY = local(QStringLiteral("/x/y"));
const QUrl Z = local(QStringLiteral("/z"));
const QUrl Root = local(QStringLiteral("/"));

// The path is the archive's own file path, followed by the path inside it, if any. setPath takes
// it decoded, so the # in "photos #1.zip" stays part of the path; parsed as a URL string, it would
// begin a fragment.
QUrl archiveEntry(const QString &path)
{
    QUrl url;
    url.setScheme(QLatin1String(kArchiveEntryScheme));
    url.setHost(QString());
    url.setPath(path);
    return url;
}

// Counts every load since the pane was made, not since the last step, which is why the expected
// numbers in a case add up.
int loads(const RecordingPane &pane)
{
    return pane.count(QStringLiteral("performLoad"));
}

} // namespace

using PaneHistory = PaneTest;

// Runs sequences of moves on one pane and compares its whole history state after each. For
// example, at D with back {A, AB, C} and forward {Z}, a jump back to A gives forward {Z, D, C,
// AB}, so single forward steps then visit AB, C and D. AB, the last entry passed, lies in A and is
// the one to select.
TEST_F(PaneHistory, StepsAndJumpsMoveBetweenTheStacks)
{
    enum class Op { back, forward, backTo, forwardTo, setLocationWithHistory, setLocationAlone, up };
    struct Step {
        Op op;
        QUrl target; ///< for the jumps and setLocation
        // Both stacks keep the newest entry last: from {A, B, A}, a jump to A takes the final A
        // and leaves {A, B}.
        QList<QUrl> back;
        QList<QUrl> forward;
        QUrl current;
        // Z means the step left the starting value alone, and no value means it was cleared.
        std::optional<QUrl> selectAfterLoad;
        // Single steps that move and going up end the search; jumps, setLocation and steps on an
        // empty stack keep it.
        bool searching;
        int loads; ///< loads started so far in the case
    };
    struct Case {
        const char *name;
        QList<QUrl> back;
        QList<QUrl> forward;
        QUrl current;
        std::vector<Step> steps;
    };
    // Every case starts searching, with Z as the entry to select and one item selected.
    const Case cases[] = {
        {"a jump back picks the newest equal entry, and forward returns",
         {A, B, A}, {}, C,
         {{Op::backTo, A, {A, B}, {C}, A, std::nullopt, true, 1},
          {Op::forward, {}, {A, B, A}, {}, C, std::nullopt, false, 2}}},
        {"a jump back over three entries retraces them forward in visiting order",
         {A, AB, C}, {Z}, D,
         {{Op::backTo, A, {}, {Z, D, C, AB}, A, AB, true, 1},
          {Op::forward, {}, {A}, {Z, D, C}, AB, AB, false, 2},
          {Op::forward, {}, {A, AB}, {Z, D}, C, AB, false, 3},
          {Op::forward, {}, {A, AB, C}, {Z}, D, AB, false, 4}}},
        {"a jump back selects the current folder when the target holds it",
         {XY, X}, {}, XY,
         {{Op::backTo, X, {XY}, {XY}, X, XY, true, 1}}},
        {"back into the folder that holds the one left selects it",
         {X}, {}, XY,
         {{Op::back, {}, {}, {XY}, X, XY, false, 1}}},
        {"back elsewhere clears the entry to select",
         {Z}, {}, XY,
         {{Op::back, {}, {}, {XY}, Z, std::nullopt, false, 1}}},
        {"forward never touches the entry to select",
         {}, {XY}, X,
         {{Op::forward, {}, {X}, {}, XY, Z, false, 1}}},
        {"back with an empty stack changes nothing, not even the search",
         {}, {A}, X,
         {{Op::back, {}, {}, {A}, X, Z, true, 0}}},
        {"forward with an empty stack changes nothing",
         {A}, {}, X,
         {{Op::forward, {}, {A}, {}, X, Z, true, 0}}},
        {"jumps to entries that are not on the stacks change nothing",
         {A}, {B}, X,
         {{Op::backTo, B, {A}, {B}, X, Z, true, 0},
          {Op::forwardTo, A, {A}, {B}, X, Z, true, 0}}},
        {"a jump forward mirrors a jump back and keeps the search",
         {Z}, {D, C, AB}, A,
         {{Op::forwardTo, D, {Z, A, AB, C}, {}, D, Z, true, 1}}},
        {"a jump forward picks the newest equal entry",
         {}, {A, B, A}, C,
         {{Op::forwardTo, A, {C}, {A, B}, A, Z, true, 1}}},
        {"setLocation with history records the place left, without a load",
         {A}, {Z}, X,
         {{Op::setLocationWithHistory, XY, {A, X}, {}, XY, Z, true, 0}}},
        {"setLocation alone moves only the location",
         {A}, {Z}, X,
         {{Op::setLocationAlone, XY, {A}, {Z}, XY, Z, true, 0},
          {Op::setLocationWithHistory, QUrl(QStringLiteral("file:///x/y/")), {A}, {Z}, XY, Z, true, 0}}},
        {"up navigates with history and selects where it came from",
         {A}, {Z}, XY,
         {{Op::up, {}, {A, XY}, {}, X, XY, false, 1},
          {Op::up, {}, {A, XY, X}, {}, Root, X, false, 2},
          {Op::up, {}, {A, XY, X}, {}, Root, X, false, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(c.current);
        pane.setBackStack(c.back);
        pane.setForwardStack(c.forward);
        // The search flag, the entry to select and the selection all start out set, so that "left
        // alone" and "cleared" give different results.
        pane.setIsSearching(true);
        pane.setSelectAfterLoad(Z);
        pane.setSelection({local(QStringLiteral("/picked"))});
        int stepIndex = 0;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(stepIndex++);
            const QUrl before = pane.currentURL();
            switch (step.op) {
            case Op::back: pane.goBack(); break;
            case Op::forward: pane.goForward(); break;
            // The overload with a target is the jump. A target that is not on the stack must leave
            // everything as it was.
            case Op::backTo: pane.goBack(step.target); break;
            case Op::forwardTo: pane.goForward(step.target); break;
            // With history, the place left goes on the back stack and the forward stack is
            // emptied. One case passes XY with a trailing slash while already at XY: that counts
            // as the same place, so nothing is recorded.
            case Op::setLocationWithHistory: pane.setLocation(step.target, true); break;
            case Op::setLocationAlone: pane.setLocation(step.target, false); break;
            // At Root there is nowhere higher, so the third step of that case expects the same
            // stacks and still two loads.
            case Op::up: pane.goUp(); break;
            }
            // A load starts from a queued call after the move has returned. Without this, the
            // count would lag behind the step.
            runQueuedCalls();
            EXPECT_EQ(pane.backStack(), step.back);
            EXPECT_EQ(pane.forwardStack(), step.forward);
            EXPECT_EQ(pane.currentURL(), step.current);
            EXPECT_EQ(pane.selectAfterLoad(), step.selectAfterLoad);
            EXPECT_EQ(pane.isSearching(), step.searching);
            EXPECT_EQ(loads(pane), step.loads);
            // The load count covers the whole case, so the location has to have changed in this
            // step as well. That skips going up at Root. It works as long as no case mixes
            // setLocation, which moves without loading, with steps that load.
            const bool loadedHere = loads(pane) > 0 && pane.currentURL() != before;
            if (loadedHere) {
                EXPECT_TRUE(pane.selection().isEmpty());
                EXPECT_TRUE(pane.awaitsFolderView());
            }
        }
    }
}

TEST_F(PaneHistory, OneStepMovesLeaveSearchAndLargeFilesButJumpsKeepThem)
{
    enum class Op { back, forward, backTo, forwardTo };
    struct Case {
        const char *name;
        Op op;
        // True when the move ends both the search and the large-files mode and brings back the
        // sort saved before it.
        bool leaves;
    };
    const Case cases[] = {
        {"one step back", Op::back, true},
        {"one step forward", Op::forward, true},
        {"a jump back through the menu", Op::backTo, false},
        {"a jump forward through the menu", Op::forwardTo, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(X);
        pane.setBackStack({A});
        pane.setForwardStack({B});
        pane.setIsSearching(true);
        pane.setIsLargeFiles(true);
        // The pair is key and ascending. Leaving must restore modified, descending; staying keeps
        // size, ascending, so both halves of the pair are checked.
        pane.setSortBeforeLargeFiles(std::pair{SortKey::modified, false});
        pane.setSortKey(SortKey::size);
        switch (c.op) {
        case Op::back: pane.goBack(); break;
        case Op::forward: pane.goForward(); break;
        case Op::backTo: pane.goBack(A); break;
        case Op::forwardTo: pane.goForward(B); break;
        }
        // No queued calls run before these checks, so the mode has to be left by the time the call
        // returns.
        EXPECT_EQ(pane.isSearching(), !c.leaves);
        EXPECT_EQ(pane.isLargeFiles(), !c.leaves);
        EXPECT_EQ(pane.sortKey(), c.leaves ? SortKey::modified : SortKey::size);
        EXPECT_EQ(pane.sortAscending(), !c.leaves);
        EXPECT_EQ(pane.sortBeforeLargeFiles().has_value(), !c.leaves);
        EXPECT_EQ(pane.count(QStringLiteral("resetSearchRun")), c.leaves ? 1 : 0);
        if (c.leaves) {
            // Holds the argument of each resetSearchRun call; the list also confirms that there
            // was exactly one.
            EXPECT_EQ(pane.resetKeepsOptions, QList<bool>{false}) << "the options panel closes";
        }
    }
}

TEST_F(PaneHistory, UpFromAnArchiveRootLandsBesideTheArchive)
{
    TempTree tree;
    // Two bytes are enough content, since the test compares locations and does not list the
    // archive. The space and # check that such names survive the way from archive URL to local
    // file URL.
    const QString archive = tree.file(QStringLiteral("Downloads/photos #1.zip"), "PK");
    const QUrl downloads = local(tree(QStringLiteral("Downloads")));
    struct Case {
        const char *name;
        QUrl start;
        QUrl current;
        QUrl selectAfterLoad;
    };
    // Going up changes scheme only at the root: archive/2024/beach leads to archive/2024, that to
    // the archive's root, and the root to the local Downloads folder. There the entry to select is
    // the archive's local file URL, the form in which that folder lists it.
    const Case cases[] = {
        {"from the root to the folder holding the archive, the archive selected",
         archiveEntry(archive), downloads, local(archive)},
        {"from a folder inside the archive, one level up inside it",
         archiveEntry(archive + QStringLiteral("/2024/beach")), archiveEntry(archive + QStringLiteral("/2024")),
         archiveEntry(archive + QStringLiteral("/2024/beach"))},
        {"from a first-level folder to the archive's root",
         archiveEntry(archive + QStringLiteral("/2024")), archiveEntry(archive), archiveEntry(archive + QStringLiteral("/2024"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(c.start);
        pane.goUp();
        runQueuedCalls();
        EXPECT_EQ(pane.currentURL(), c.current);
        EXPECT_EQ(pane.selectAfterLoad(), c.selectAfterLoad);
        EXPECT_EQ(pane.backStack(), QList<QUrl>{c.start});
        EXPECT_EQ(loads(pane), 1);
    }
    // These two must give no value, or going up from 2024 would leave the archive instead of
    // reaching its root.
    EXPECT_FALSE(ArchiveBrowser::parent(archiveEntry(archive + QStringLiteral("/2024"))).has_value())
        << "a folder inside an archive is no root";
    EXPECT_FALSE(ArchiveBrowser::parent(archiveEntry(tree(QStringLiteral("Downloads")))).has_value())
        << "a folder is no archive";
}

// Covers what backOut does when opening a folder failed: it takes the newest back entry, else the
// folder beside the archive, else home. With back {A, X} and XY failing, the pane lands in X with
// back {A}, and XY is selected because X holds it.
TEST_F(PaneHistory, BackingOutGoesBackThenBesideTheArchiveThenHome)
{
    TempTree tree;
    const QString archive = tree.file(QStringLiteral("Downloads/a.zip"), "PK");
    const QUrl root = archiveEntry(archive);
    const QUrl home = local(QDir::homePath());
    struct Case {
        const char *name;
        QUrl current;
        QList<QUrl> back;
        // When this differs from the pane's current location, the user has already gone elsewhere
        // and the failure must not move the pane.
        QUrl failed;
        QUrl destination; ///< empty: the pane stays
        QList<QUrl> backAfter;
        std::optional<QUrl> selectAfterLoad;
    };
    const Case cases[] = {
        {"the pane has moved on: only loading and the tracker end", X, {A}, XY, {}, {A}, Z},
        {"to the newest back entry, selecting the failed folder in its parent", XY, {A, X}, XY, X, {A}, XY},
        {"to the newest back entry elsewhere", XY, {A, Z}, XY, Z, {A}, std::nullopt},
        {"an archive's root with no history: beside the archive, the archive selected", root, {}, root,
         local(tree(QStringLiteral("Downloads"))), {}, local(archive)},
        {"no history outside an archive: home", XY, {}, XY, home, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(c.current);
        pane.setBackStack(c.back);
        pane.setForwardStack({B});
        pane.setIsSearching(true);
        pane.setSelectAfterLoad(Z);
        // Imitates the load that is still running when the failure comes in, so the case that
        // stays put can show that the flag is cleared.
        pane.setIsLoading(true);
        FolderOpenTracker &tracker = FolderOpenTracker::shared();
        tracker.begin(&pane, c.failed);
        // The tracker is shared by the process and may hold other entries, so the test compares
        // with the count taken after begin instead of with zero.
        const int pending = tracker.pendingCount();

        pane.backOut(c.failed);
        runQueuedCalls();
        EXPECT_EQ(tracker.pendingCount(), pending - 1) << "the tracker entry ends";
        EXPECT_EQ(pane.backStack(), c.backAfter);
        // The failed folder is not added either, so a forward step does not lead back into it.
        EXPECT_EQ(pane.forwardStack(), QList<QUrl>{B}) << "the forward history stays";
        EXPECT_TRUE(pane.isSearching()) << "the search state stays";
        EXPECT_EQ(pane.selectAfterLoad(), c.selectAfterLoad);
        if (c.destination.isEmpty()) {
            EXPECT_FALSE(pane.isLoading());
            EXPECT_EQ(pane.currentURL(), c.current);
            EXPECT_EQ(loads(pane), 0);
        } else {
            EXPECT_EQ(pane.currentURL(), c.destination);
            EXPECT_EQ(loads(pane), 1);
            EXPECT_TRUE(pane.awaitsFolderView());
        }
    }
}

TEST_F(PaneHistory, LoadIfNeededLoadsOnlyAPaneThatNeverLoaded)
{
    RecordingPane fresh(X);
    fresh.loadIfNeeded();
    // The second call comes before the queued load has run, so it must notice the pending task and
    // not just the still empty listing.
    fresh.loadIfNeeded();
    runQueuedCalls();
    EXPECT_EQ(loads(fresh), 1) << "the first call started a load task";

    RecordingPane listed(X);
    // One placeholder item is enough for the pane to count as loaded, though no load was ever run
    // on it.
    listed.setItems({FileItem::placeholderFor(XY)});
    listed.loadIfNeeded();
    runQueuedCalls();
    EXPECT_EQ(loads(listed), 0);
}
