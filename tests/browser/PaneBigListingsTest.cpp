// Big listings in a pane: what a load replaces is freed on the pool, never on the GUI thread,
// and a change reported while the folder is being listed lets that listing be shown.

#include "LivePaneSupport.h"

#include <QtCore/QSemaphore>

#include <atomic>

using namespace wf;
using namespace wf::test;

namespace {

constexpr char kGitBadges[] = "Wrenfold.settings.devtools.gitBadges";

/// Enough records for a replaced list to be freed on the pool.
constexpr int kBigFolder = 2500;

void fill(const TempTree &tree, const QString &folder, int files)
{
    tree.dir(folder);
    for (int i = 0; i < files; ++i)
        tree.file(folder + QStringLiteral("/f%1.txt").arg(i), QByteArray());
}

/// A pane that runs a check at the end of the turn that shows a listing (the git badge step,
/// switched on for it).
class EndOfTurnPane : public LivePane
{
public:
    using LivePane::LivePane;
    std::function<void()> atEndOfTurn;

protected:
    void startGitBadgeRefresh(const QUrl &) override
    {
        if (atEndOfTurn)
            atEndOfTurn();
    }
};

/// A pane whose test reports folder changes itself, as its watcher does.
class ReportingPane : public LivePane
{
public:
    using LivePane::LivePane;
    void report() { folderDidChange(); }
};

/// A big folder with a big subfolder, and a small folder beside it.
struct BigFolders {
    TempTree tree;
    QString big = tree.dir(QStringLiteral("big"));
    QString sub = big + QStringLiteral("/sub");
    QString small = tree.dir(QStringLiteral("small"));

    BigFolders()
    {
        fill(tree, QStringLiteral("big"), kBigFolder);
        fill(tree, QStringLiteral("big/sub"), kBigFolder);
        tree.file(QStringLiteral("small/one.txt"), QByteArray());
    }
};

/// Leaving the folder, or reloading it: the two ways a load replaces a big listing.
struct Replacement {
    const char *name;
    bool leaves;
};
constexpr Replacement kReplacements[] = {{"leaving for a small folder", true}, {"reloading", false}};

} // namespace

class PaneBigListings : public LivePaneTest
{
};

TEST_F(PaneBigListings, TheLoadKeepsNoReferenceToTheListingItReplaced)
{
    BigFolders folders;
    defaults.setBool(QLatin1String(kGitBadges), true);
    for (const Replacement &replacement : kReplacements) {
        SCOPED_TRACE(replacement.name);
        EndOfTurnPane pane(local(folders.big));
        ASSERT_TRUE(loadAndWait(pane));
        ASSERT_EQ(pane.items().size(), kBigFolder + 1);
        QList<FileItem> replaced = pane.items();
        // At the end of the turn that showed the new listing, once the pool has done what it
        // was handed, the test's copy is the only owner left: the last one would otherwise be
        // dropped on the GUI thread.
        std::optional<bool> onlyOwner;
        pane.atEndOfTurn = [&] {
            platform::ThreadPools::utility()->waitForDone();
            onlyOwner = replaced.isDetached();
        };
        if (replacement.leaves)
            pane.navigate(local(folders.small));
        else
            pane.load();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        ASSERT_TRUE(onlyOwner.has_value());
        EXPECT_TRUE(*onlyOwner);
    }
}

TEST_F(PaneBigListings, ReplacedMemosAndOutlineChildrenAreHandedToThePool)
{
    BigFolders folders;
    for (const Replacement &replacement : kReplacements) {
        SCOPED_TRACE(replacement.name);
        LivePane pane(local(folders.big));
        pane.setViewMode(ViewMode::list);
        ASSERT_TRUE(loadAndWait(pane));
        const FileItem *sub = pane.item(QStringLiteral("sub"));
        ASSERT_NE(sub, nullptr);
        const QUrl subURL = sub->url;
        pane.unfold(*sub, false);
        ASSERT_TRUE(waitUntil([&] { return pane.outlineChildren().value(subURL).size() == kBigFolder; }));

        // The test shares each list with the pane; once the pane lets go of one, the test's copy
        // is detached unless the pool still holds a reference, waiting behind the held threads.
        const DisplayedListing memo = pane.filteredItems();
        OutlineRows rows = pane.outlineRows();
        const QList<FileItem> children = pane.outlineChildren().value(subURL);
        ASSERT_EQ(rows.size(), 2 * kBigFolder + 1);
        HeldPool held(platform::ThreadPools::utility());
        if (replacement.leaves)
            pane.navigate(local(folders.small));
        else
            pane.load();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        // The memos are replaced when read; the children once the unfolded folder is listed
        // again (reload) or when the outline is cleared (leaving).
        pane.filteredItems();
        pane.outlineRows();
        if (!replacement.leaves) {
            ASSERT_TRUE(waitUntil([&] { return pane.outlineLoads().isEmpty(); }));
        }
        ASSERT_FALSE(pane.filteredItems().isSharedWith(memo));
        EXPECT_FALSE(memo.items().isDetached()) << "the displayed-listing memo was dropped on the GUI thread";
        EXPECT_FALSE(rows.isDetached()) << "the outline rows were dropped on the GUI thread";
        if (replacement.leaves) {
            EXPECT_FALSE(children.isDetached()) << "the outline children were dropped on the GUI thread";
        }

        // Nothing but the pool held them.
        held.release();
        EXPECT_TRUE(rows.isDetached());
        rows = {}; // the rows keep the listing their records live in
        EXPECT_TRUE(memo.items().isDetached());
        if (replacement.leaves) {
            EXPECT_TRUE(children.isDetached());
        }
    }
}

TEST_F(PaneBigListings, AChangeReportedWhileTheFolderIsListedIsShownByOneReloadAfterThatListing)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("watched"));
    tree.file(QStringLiteral("watched/a.txt"), QByteArray());
    ReportingPane pane(local(folder));
    ASSERT_TRUE(loadAndWait(pane));
    ASSERT_TRUE(pane.watcherSettled(1));
    int shown = 0;
    QObject::connect(&pane, &BrowserState::isLoadingChanged, &pane, [&] { shown += pane.isLoading() ? 0 : 1; });

    // The next listing of the folder waits until the test lets it go on.
    QSemaphore entered, gate;
    std::atomic<bool> holdNext = true;
    FileItemReader::setListingFaultForTesting([&](const QString &) -> std::optional<platform::PosixError> {
        if (holdNext.exchange(false)) {
            entered.release();
            gate.acquire();
        }
        return std::nullopt;
    });
    const int loadsBefore = pane.loads;
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return entered.available() == 1; }));

    // A steady trickle of changes: the watcher's own report and two more.
    change(QStringLiteral("touch"), {folder + QStringLiteral("/b.txt")});
    const int changesBefore = pane.changes;
    ASSERT_TRUE(waitUntil([&] { return pane.changes > changesBefore; }));
    pane.report();
    pane.report();
    settle(300);
    EXPECT_EQ(pane.loads, loadsBefore + 1) << "a report cancelled the running listing";
    EXPECT_TRUE(pane.isLoading());

    gate.release();
    // That listing is shown, then exactly one reload follows and is shown too.
    ASSERT_TRUE(waitUntil([&] { return shown == 2; }));
    settle(600);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(pane.loads, loadsBefore + 2);
    EXPECT_FALSE(pane.isLoading());
    EXPECT_EQ(pane.itemNames(), (QStringList{"a.txt", "b.txt"}));
}
