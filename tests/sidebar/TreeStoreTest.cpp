/*
 * Exercises the store behind the sidebar's folder tree: which folders are unfolded, their listed
 * children, the probes that decide whether a folder can unfold, and the watches that keep unfolded
 * folders current. Listings and probes run on workers and their results reach the store later
 * through the event loop, so the tests wait with settle() or a condition before reading it. Where
 * timing matters, a hook holds the listing on its worker until the test lets it go. Folders are
 * used as keys in canonical form throughout.
 */
#include "sidebar/TreeStore.h"

#include "model/FileItem.h"
#include "model/FileItemReader.h"
#include "platform/Collation.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "remote/RemoteSessionRegistry.h"

#include "ListingCounter.h"
#include "support/TestSupport.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

using namespace wf;

namespace {

// The store's sets and maps are keyed by canonical URL, so a lookup with a raw URL could miss, for
// example when the temporary folder is reached through a symlink.
QUrl local(const QString &path) { return TreeStore::canonicalURL(platform::fileUrl(path)); }

QStringList paths(const QList<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls)
        result << platform::urlPath(url);
    return result;
}

/// Lets a finished listing's answer reach the store.
void settle(TreeStore &store)
{
    // Both sets must be empty, since a listing and a probe may run side by side. This is
    // meaningful only after the call that starts the work, because an idle store passes at once.
    EXPECT_TRUE(test::waitUntil([&] { return store.loading().isEmpty() && store.runningProbes().isEmpty(); }));
}

} // namespace

TEST(TreeStoreKeys, CanonicalURLAndSameLocation)
{
    // Canonical form resolves dot segments, drops a trailing slash, turns an empty server path
    // into "/" and drops query and fragment. User and port stay, as they tell one server location
    // from another.
    EXPECT_EQ(TreeStore::canonicalURL(QUrl(QStringLiteral("file:///home/a/../b"))), platform::fileUrl(QStringLiteral("/home/b")));
    EXPECT_EQ(TreeStore::canonicalURL(QUrl(QStringLiteral("sftp://ann@h/home/x/"))), QUrl(QStringLiteral("sftp://ann@h/home/x")));
    EXPECT_EQ(TreeStore::canonicalURL(QUrl(QStringLiteral("sftp://h"))), QUrl(QStringLiteral("sftp://h/")));
    EXPECT_EQ(TreeStore::canonicalURL(QUrl(QStringLiteral("sftp://h:2222/a/./b?x#y"))), QUrl(QStringLiteral("sftp://h:2222/a/b")));

    struct Case {
        const char *a;
        const char *b;
        bool same;
    };
    // Locations are compared by their canonical text, not by what a server would make of them:
    // port 22 written out differs from no port, even though it is the sftp default, and letter
    // case in a path counts.
    const Case cases[] = {
        {"sftp://h/srv", "sftp://h:22/srv", false},
        {"file:///tmp/x/", "file:///tmp/x", true},
        {"sftp://h/srv/x/", "sftp://h/srv/./x", true},
        {"sftp://ann@h/srv", "sftp://bob@h/srv", false},
        {"sftp://h/srv", "ftp://h/srv", false},
        {"sftp://h/srv", "sftp://H2/srv", false},
        {"sftp://h/Srv", "sftp://h/srv", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(TreeStore::isSameLocation(QUrl(QString::fromUtf8(c.a)), QUrl(QString::fromUtf8(c.b))), c.same);
    }
}

TEST(TreeStoreExpansion, UnfoldListsOnceFoldKeepsAndFailuresAreEmpty)
{
    test::TempTree tree;
    tree.dir(QStringLiteral("top/one"));
    tree.dir(QStringLiteral("top/two"));
    tree.dir(QStringLiteral("locked"));
    test::ListingCounter listings;
    // The failure is set for this one path, so top still lists normally through the same counter.
    listings.fail(tree(QStringLiteral("locked")));
    TreeStore store;
    const QUrl top = local(tree(QStringLiteral("top")));

    EXPECT_FALSE(store.isExpandable(top)) << "a local folder nothing is known of offers nothing";
    // A remote folder is offered as unfoldable before anything is known of it, because finding out
    // would take a round trip to the server.
    EXPECT_TRUE(store.isExpandable(QUrl(QStringLiteral("sftp://h/never-listed"))));

    QSignalSpy expandedChanges(&store, &TreeStore::expandedChanged);
    // Holding the listing makes the loading state observable. Without it a fast worker could
    // finish before the checks below.
    listings.hold();
    store.toggleExpanded(top);
    EXPECT_TRUE(store.expanded().contains(top));
    EXPECT_TRUE(store.loading().contains(top));
    listings.release();
    settle(store);
    EXPECT_EQ(listings.count(), 1);
    EXPECT_EQ(paths(store.children().value(top)),
              (QStringList{platform::canonicalPath(tree(QStringLiteral("top/one"))), platform::canonicalPath(tree(QStringLiteral("top/two")))}));
    EXPECT_TRUE(store.hasChildren().value(top));
    EXPECT_TRUE(store.isExpandable(top));

    // Folding keeps the listing: unfolding again lists nothing.
    store.toggleExpanded(top);
    EXPECT_FALSE(store.expanded().contains(top));
    EXPECT_TRUE(store.children().contains(top));
    store.toggleExpanded(top);
    settle(store);
    EXPECT_EQ(listings.count(), 1);
    // Three toggles so far, unfold, fold, unfold, each announced once. The listing's own result
    // must not count as a change of the unfolded set.
    EXPECT_EQ(expandedChanges.count(), 3);
    // Children that are already known make this call do nothing, so the count stays at one.
    store.loadChildrenIfNeeded(top);
    EXPECT_EQ(listings.count(), 1);

    // A folder that cannot be listed is listed with no children; a reload tries again.
    const QUrl locked = local(tree(QStringLiteral("locked")));
    store.toggleExpanded(locked);
    settle(store);
    // value() returns an empty list for a missing key as well, so the contains() check that
    // follows is what proves the failed listing was recorded.
    EXPECT_EQ(store.children().value(locked), QList<QUrl>());
    EXPECT_TRUE(store.children().contains(locked));
    // The default of true makes a missing entry fail the check; only a stored false passes.
    EXPECT_FALSE(store.hasChildren().value(locked, true));
    EXPECT_FALSE(store.isExpandable(locked));
    // The reload is held so that the moment between forgetting the old children and receiving the
    // new ones can be seen.
    listings.hold();
    store.reload(top);
    EXPECT_FALSE(store.children().contains(top)) << "a reload forgets the children first";
    listings.release();
    settle(store);
    // One listing for the first unfold of top, one for locked, and one for the reload.
    EXPECT_EQ(listings.count(), 3);
    EXPECT_EQ(store.children().value(top).size(), 2);
}

TEST(TreeStoreExpansion, SavedUnfoldedSet)
{
    const QString key = QLatin1String(TreeStore::kExpandedKey);
    const QUrl home = local(platform::homeFolderPath());
    {
        platform::MemoryDefaultsStore defaults;
        TreeStore first(&defaults);
        EXPECT_EQ(first.expanded(), QSet<QUrl>{home}) << "a first launch opens the tree at home";
        EXPECT_EQ(defaults.value(key).toStringList(), QStringList{platform::urlPath(home)}) << "and writes it at once";

        // The set has no order of its own, so the saved list must be sorted to be the same each
        // time. The name with a blank checks that paths are stored as plain text, not
        // percent-encoded.
        first.setExpanded({local(QStringLiteral("/srv/b")), local(QStringLiteral("/srv/a")), local(QStringLiteral("/c/d")),
                           local(QStringLiteral("/srv/a b"))});
        EXPECT_EQ(defaults.value(key).toStringList(), (QStringList{"/c/d", "/srv/a", "/srv/a b", "/srv/b"}));

        // A second store on the same defaults stands for the next launch. It must take the saved
        // set as it is and not add home again.
        TreeStore second(&defaults);
        EXPECT_EQ(second.expanded(), (QSet<QUrl>{local("/srv/b"), local("/srv/a"), local("/c/d"), local("/srv/a b")}));
        for (const QUrl &url : second.expanded())
            EXPECT_TRUE(url.isLocalFile());
    }
    {
        // A value of another type counts as missing.
        platform::MemoryDefaultsStore defaults;
        defaults.setString(key, QStringLiteral("/srv"));
        TreeStore store(&defaults);
        EXPECT_EQ(store.expanded(), QSet<QUrl>{home});
    }
    {
        // Without defaults nothing is read or written, not even into the shared store.
        platform::MemoryDefaultsStore shared;
        platform::DefaultsStore::setShared(&shared);
        // The shared pointer refers to a local object, so it is reset on every way out of this
        // block, failed checks included. The guard is declared after the object and therefore runs
        // before it is destroyed.
        const auto restore = qScopeGuard([] { platform::DefaultsStore::setShared(nullptr); });
        TreeStore store;
        EXPECT_TRUE(store.expanded().isEmpty());
        // Both ways of changing the set are tried, since either could be the one that saves.
        store.setExpanded({local(QStringLiteral("/srv"))});
        store.toggleExpanded(local(QStringLiteral("/srv")));
        EXPECT_TRUE(shared.keys().isEmpty());
    }
}

TEST(TreeStoreExpansion, RevealUnfoldsFromTheRootToTheParent)
{
    test::TempTree tree;
    tree.dir(QStringLiteral("root/a/b/c"));
    test::ListingCounter listings;
    const QUrl root = local(tree(QStringLiteral("root")));
    const QUrl a = local(tree(QStringLiteral("root/a"))), b = local(tree(QStringLiteral("root/a/b")));
    {
        TreeStore store;
        // The target itself stays folded: revealing c needs only its parent b to be open, and then
        // each folder above that up to the root. Unfolding lists them too, hence three entries
        // among the children.
        store.reveal(local(tree(QStringLiteral("root/a/b/c"))), root);
        EXPECT_EQ(store.expanded(), (QSet<QUrl>{root, a, b}));
        settle(store);
        EXPECT_EQ(store.children().keys().size(), 3);
        EXPECT_EQ(paths(store.children().value(b)), QStringList{platform::canonicalPath(tree(QStringLiteral("root/a/b/c")))});
    }
    {
        TreeStore store;
        store.reveal(a, root);
        EXPECT_EQ(store.expanded(), QSet<QUrl>{root}) << "a child of the root unfolds only the root";
        settle(store);
    }
    {
        TreeStore store;
        // The arguments are the wrong way round on purpose: the walk up from root's parent would
        // never meet a, so the store must give up before it unfolds or lists anything.
        store.reveal(root, a);
        EXPECT_TRUE(store.expanded().isEmpty()) << "a target whose parent is above the root does nothing";
        EXPECT_TRUE(store.loading().isEmpty());
    }
}

TEST(TreeStoreListing, ChildrenAreWhatFindListsInCollationOrder)
{
    test::TempTree tree;
    // The names probe the order: "item 9" must come before "item 10", case must not separate Alpha
    // from beta, and an accented letter sorts with its base letter. The dot folder must not
    // appear.
    for (const char *name : {"beta", "Alpha", "item 10", "item 9", "Ünder", ".hidden"})
        tree.dir(QStringLiteral("top/") + QString::fromUtf8(name));
    tree.file(QStringLiteral("top/a file"));
    tree.symlink(QStringLiteral("top/link to beta"), tree(QStringLiteral("top/beta")));
    // This folder holds nothing but a link to a folder. Links are not followed, so it must count
    // as having no subfolder.
    tree.symlink(QStringLiteral("linked/only a link"), tree(QStringLiteral("top/beta")));
    tree.dir(QStringLiteral("hiddenOnly/.git"));
    tree.file(QStringLiteral("filesOnly/x"));

    // find gives an independent answer to which entries are real, visible folders: -type d leaves
    // out links to folders and the name test leaves out dot entries.
    const test::ProcessResult found = test::run(QStringLiteral("find"), {tree(QStringLiteral("top")), "-mindepth", "1", "-maxdepth", "1",
                                                                         "-type", "d", "!", "-name", ".*"});
    ASSERT_EQ(found.exitCode, 0);
    QStringList expected = QString::fromUtf8(found.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &path : expected)
        path = platform::canonicalPath(path);
    // Only the last component is compared, using the same collation the sidebar shows, because
    // find returns its entries in directory order.
    std::ranges::sort(expected, [](const QString &a, const QString &b) {
        return platform::localizedStandardCompare(platform::lastPathComponent(a), platform::lastPathComponent(b)) < 0;
    });
    // Guards the expectation itself: beta, Alpha, item 10, item 9 and Ünder remain of everything
    // made in top.
    ASSERT_EQ(expected.size(), 5);

    TreeStore store;
    const QUrl top = local(tree(QStringLiteral("top")));
    store.loadChildren(top);
    settle(store);
    EXPECT_EQ(paths(store.children().value(top)), expected);
    EXPECT_TRUE(store.remoteIcons().isEmpty());

    // The probe answers the same question without a listing, and stops at the first folder.
    struct Case {
        const char *folder;
        bool hasSubfolder;
    };
    // top is already listed, so its answer comes from its children. The others need a probe, and a
    // folder that does not exist must give the same answer as one without subfolders.
    const Case cases[] = {{"top", true}, {"linked", false}, {"hiddenOnly", false}, {"filesOnly", false}, {"missing", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(TreeStore::hasSubfolder(tree(QString::fromUtf8(c.folder))), c.hasSubfolder);
        const QUrl url = local(tree(QString::fromUtf8(c.folder)));
        store.probeIfNeeded(url);
        settle(store);
        // The default is the opposite of the expected answer, so a probe that stored nothing fails
        // here instead of passing by luck.
        EXPECT_EQ(store.hasChildren().value(url, !c.hasSubfolder), c.hasSubfolder);
        EXPECT_EQ(store.isExpandable(url), c.hasSubfolder);
    }
    // Nothing to probe for a remote folder or one whose children are known.
    QSignalSpy probes(&store, &TreeStore::runningProbesChanged);
    store.probeIfNeeded(QUrl(QStringLiteral("sftp://h/srv")));
    store.probeIfNeeded(top);
    EXPECT_EQ(probes.count(), 0);
}

TEST(TreeStoreListing, RemoteFoldersAreCanonicalWithTheirIcons)
{
    auto &registry = RemoteSessionRegistry::shared();
    // The registry is shared by the whole process, so the fake source must be removed at the end,
    // or it would answer in later tests.
    const auto restore = qScopeGuard([&] { registry.setListSourceForTesting({}); });
    const auto entry = [](const char *url, bool directory) {
        FileItem item;
        item.url = QUrl(QString::fromUtf8(url));
        item.name = platform::lastPathComponent(platform::urlPath(item.url));
        item.isDirectory = directory;
        item.isHidden = item.name.startsWith(QLatin1Char('.'));
        return item;
    };
    // The entries are untidy on purpose: a trailing slash, a "." segment, a plain file, a hidden
    // folder, and zeta ahead of alpha. The store has to clean, filter and sort them.
    registry.setListSourceForTesting([&](const QUrl &) {
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(QList<FileItem>{
            entry("sftp://ann@h/srv/zeta/", true), entry("sftp://ann@h/srv/./alpha", true),
            entry("sftp://ann@h/srv/notes.txt", false), entry("sftp://ann@h/srv/.cache", true)}));
    });
    TreeStore store;
    const QUrl srv(QStringLiteral("sftp://ann@h/srv"));
    store.loadChildren(srv);
    settle(store);
    const QList<QUrl> expected{QUrl(QStringLiteral("sftp://ann@h/srv/alpha")), QUrl(QStringLiteral("sftp://ann@h/srv/zeta"))};
    EXPECT_EQ(store.children().value(srv), expected);
    // Icons are kept for exactly the children shown, under the same canonical URLs. An entry for
    // notes.txt or .cache would be one nothing displays.
    EXPECT_EQ(QSet<QUrl>(store.remoteIcons().keyBegin(), store.remoteIcons().keyEnd()), QSet<QUrl>(expected.begin(), expected.end()));
    for (const IconImage &icon : store.remoteIcons())
        EXPECT_FALSE(icon.isNull());

    // A session that fails lists nothing.
    registry.setListSourceForTesting([](const QUrl &) {
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(std::unexpected(RemoteError::notConnected())));
    });
    // The failure must replace the two children from before. Keeping them would show folders of a
    // session that is no longer connected.
    store.reload(srv);
    settle(store);
    EXPECT_EQ(store.children().value(srv), QList<QUrl>());
    EXPECT_TRUE(store.children().contains(srv));
    EXPECT_FALSE(store.isExpandable(srv));
}

TEST(TreeStoreListing, ASupersededListingWritesNothing)
{
    test::TempTree tree;
    tree.dir(QStringLiteral("top/child"));
    const QString topPath = platform::canonicalPath(tree(QStringLiteral("top")));
    // Each listing is held until its gate opens; the first then fails, which, applied, would
    // empty the folder and end its loading.
    std::atomic_int calls = 0;
    // One gate for each of the two listings. They are atomic because the test thread opens them
    // while workers read them.
    std::atomic_bool gates[2] = {false, false};
    FileItemReader::setListingFaultForTesting([&](const QString &) -> std::optional<platform::PosixError> {
        // The counter numbers the calls as they arrive, and only the first two wait. A further
        // listing would run straight through instead of indexing past the gates.
        const int call = calls++;
        while (call < 2 && !gates[call])
            QThread::msleep(5);
        if (call == 0)
            return platform::PosixError::fromErrno(EACCES);
        return std::nullopt;
    });
    // The gates are opened before the wait, otherwise a failed assertion would leave a worker
    // looping and waitForDone() would never return. The hook is removed only when no worker can
    // still be inside it, since it refers to locals of this test.
    const auto restore = qScopeGuard([&] {
        gates[0] = gates[1] = true;
        platform::ThreadPools::userInitiated()->waitForDone();
        FileItemReader::setListingFaultForTesting({});
    });

    TreeStore store;
    const QUrl top = local(topPath);
    store.loadChildren(top);
    // Waiting for the first call to arrive before reloading ties gate 0 to the older listing and
    // gate 1 to the newer.
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
    store.reload(top);
    ASSERT_TRUE(test::waitUntil([&] { return calls == 2; }));

    // The older one ends first: nothing changes, and the newer one still loads.
    gates[0] = true;
    // One active thread is still allowed, because the newer listing is held on its gate. The older
    // one has left the pool, so its result has at least been posted.
    ASSERT_TRUE(test::waitUntil([&] { return platform::ThreadPools::userInitiated()->activeThreadCount() <= 1; }));
    // The posted result is delivered now. Without this step the checks below could pass merely
    // because the old answer was still waiting in the queue.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.children().contains(top));
    EXPECT_TRUE(store.loading().contains(top));
    // The newer listing must still be registered as running. If the older one's end had cleared
    // the entry, the newer result could no longer be told from a stale one.
    EXPECT_EQ(store.runningListings(), QList<QUrl>{top});

    gates[1] = true;
    settle(store);
    EXPECT_EQ(paths(store.children().value(top)), QStringList{topPath + QStringLiteral("/child")});
    EXPECT_TRUE(store.runningListings().isEmpty());
}

// The tree follows its folders' watch as the panes do: a folder made, or removed, in an unfolded
// folder after its listing shows without a restart; a folded one is not watched.
TEST(TreeStoreExpansion, FoldersMadeAfterTheListingShow)
{
    test::TempTree tree;
    tree.dir(QStringLiteral("top/one"));
    TreeStore store;
    const QUrl top = local(tree(QStringLiteral("top")));
    // Unfolding is what sets up the watch as well as the listing, so the later changes need no
    // further call on the store.
    store.toggleExpanded(top);
    ASSERT_TRUE(test::waitUntil([&] { return store.children().value(top).size() == 1; }, 20000));
    // The kernel's watch is set on a worker: on a busy machine it may come after the listing.
    ASSERT_TRUE(test::waitUntil([&] { return store.watchesForTesting().contains(top) && !store.isWatchSettingUpForTesting(); }, 20000));

    tree.dir(QStringLiteral("top/made later"));
    EXPECT_TRUE(test::waitUntil([&] { return store.children().value(top).size() == 2; }, 20000))
        << paths(store.children().value(top)).join(u',').toStdString();
    ASSERT_TRUE(QDir(tree(QStringLiteral("top/one"))).removeRecursively());
    // The exact list is compared, because a count of one would not show which of the two folders
    // was left.
    EXPECT_TRUE(test::waitUntil([&] {
        return paths(store.children().value(top)) == QStringList{platform::canonicalPath(tree(QStringLiteral("top/made later")))};
    }, 20000));

    // Folding drops the watch but, as the unfolding test shows, keeps the children.
    store.toggleExpanded(top);
    ASSERT_FALSE(store.expanded().contains(top));
    EXPECT_TRUE(test::waitUntil([&] { return !store.watchesForTesting().contains(top); }, 20000)) << "a folded folder is not watched";
}

// The watch is aimed before the listing reads: a folder made after the read and before its
// result is applied shows, where a watch set once the children are known would miss it.
TEST(TreeStoreExpansion, AFolderMadeWhileTheListingRunsShows)
{
    test::TempTree tree;
    tree.dir(QStringLiteral("top/one"));
    const QUrl top = local(tree(QStringLiteral("top")));
    // The hook blocks every listing until this turns true, which holds the store between aiming
    // the watch and reading the folder.
    std::atomic_bool open = false;
    FileItemReader::setListingFaultForTesting([&](const QString &) -> std::optional<platform::PosixError> {
        while (!open)
            QThread::msleep(5);
        return std::nullopt;
    });
    // The guard is declared before the store and so runs after the store is gone. It opens the
    // gate first, since waiting for a blocked worker would hang the test.
    const auto restore = qScopeGuard([&] {
        open = true;
        platform::ThreadPools::userInitiated()->waitForDone();
        FileItemReader::setListingFaultForTesting({});
    });

    TreeStore store;
    store.toggleExpanded(top);
    ASSERT_TRUE(test::waitUntil([&] { return store.watchesForTesting().contains(top) && !store.isWatchSettingUpForTesting(); }, 20000))
        << "the listing is held, yet its folder is watched";
    // Shows that the listing is still held here, so the watch cannot have come from a finished
    // one.
    ASSERT_TRUE(store.runningListings().contains(top));
    // The listing reads on its worker while the GUI thread takes no event: its result waits.
    open = true;
    // waitForDone() blocks this thread without running its event loop. When it returns, the folder
    // has been read with only "one" in it, and that result is not yet applied.
    platform::ThreadPools::userInitiated()->waitForDone();
    // The folder is made after the read, so the pending result lacks it. Only the watch can bring
    // the count to two, and its notice must survive the arrival of the older result.
    tree.dir(QStringLiteral("top/made while listing"));
    EXPECT_TRUE(test::waitUntil([&] { return store.children().value(top).size() == 2; }, 20000))
        << paths(store.children().value(top)).join(u',').toStdString();
}
