// The sidebar's folder tree: its model over the window's tree store, the drops on its lines,
// the file-drop action, the menu and how it looks.

#include "sidebar/widgets/SidebarTree.h"

#include "app/AppState.h"

#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/FileItemReader.h"
#include "network/MountWatcher.h"
#include "operations/FileOperations.h"
#include "platform/Collation.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeRowDrop.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/TreeStore.h"
#include "sidebar/widgets/SidebarView.h"
#include "window/widgets/ContentView.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"

#include "ListingCounter.h"
#include "support/PrivateBus.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QMenu>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <QtTest/QSignalSpy>

namespace wf::test {
namespace {

using Edge = SidebarRowDrop::Edge;

// Builds the URLs that the tests compare with what the store and the model return. Passing them
// through the store's own canonical form makes == and contains() match; a plain file URL for the
// same folder might be spelled differently.
QUrl local(const QString &path)
{
    return TreeStore::canonicalURL(platform::fileUrl(path));
}

// Reads the children through the model, row by row from 0, so a comparison with an expected list
// checks their order as well as which folders are there. A folded folder has no rows and gives an
// empty list.
QList<QUrl> childURLs(const FolderTreeModel &model, const QModelIndex &parent)
{
    QList<QUrl> urls;
    for (int row = 0; row < model.rowCount(parent); ++row)
        urls << model.url(model.index(row, 0, parent));
    return urls;
}

class SidebarTreeTest : public PaneTest
{
protected:
    // The order matters: work still on the pools can queue calls for this thread, so the pools are
    // drained first, then the queue, and only then does the base class take down what those calls
    // may use.
    void TearDown() override
    {
        platform::ThreadPools::userInitiated()->waitForDone();
        platform::ThreadPools::utility()->waitForDone();
        runQueuedCalls();
        PaneTest::TearDown();
    }
    // Runs events until no listing and no probe is under way. A probe that has not started yet is
    // not counted as running, so a test that needs a probe's answer also waits for the folder to
    // turn up in hasChildren().
    void settle(TreeStore &store)
    {
        EXPECT_TRUE(waitUntil([&] { return store.loading().isEmpty() && store.runningProbes().isEmpty(); }));
    }
    TempTree tree;
};

// Uses find as an independent witness for which folders belong under the root, then follows one
// branch from folded, through loading, to listed, counting the listings on the way.
TEST_F(SidebarTreeTest, ModelShowsWhatFindListsAndLoadsLazily)
{
    // The names are picked for their order and their exclusions: by bytes "item 10" comes before
    // "item 9", and ".hidden" must stay out. The plain file and the link to a folder added below
    // must stay out too, which leaves five folders of the root's eight entries.
    for (const char *name : {"beta", "Alpha", "item 10", "item 9", ".hidden", "beta/inner", "empty"})
        tree.dir(QStringLiteral("top/") + QString::fromUtf8(name));
    tree.file(QStringLiteral("top/a file"));
    tree.symlink(QStringLiteral("top/link to beta"), tree(QStringLiteral("top/beta")));
    const QUrl top = local(tree(QStringLiteral("top")));

    ListingCounter listings;
    TreeStore store;
    FolderTreeModel model(store, {top});
    // The tester follows the model's signals and checks its indexes, parents and row counts again
    // after changes. In Warning mode a breach is logged as a warning and the test runs on.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(model.rowCount(root), 0) << "folded: nothing shown";
    model.loadRoots();
    store.toggleExpanded(top);
    settle(store);

    // The two depth limits keep "top" itself and "beta/inner" out of the result. Without being
    // told to follow links, find does not count the link to "beta" as a directory.
    const ProcessResult found = run(QStringLiteral("find"), {tree(QStringLiteral("top")), "-mindepth", "1", "-maxdepth", "1", "-type",
                                                            "d", "!", "-name", ".*"});
    // find prints entries in whatever order the directory yields them, so the paths are sorted by
    // their last component with the platform's collation before the order of the model's rows is
    // checked against them.
    QStringList expected = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    std::ranges::sort(expected, [](const QString &a, const QString &b) {
        return platform::localizedStandardCompare(platform::lastPathComponent(a), platform::lastPathComponent(b)) < 0;
    });
    QList<QUrl> expectedURLs;
    for (const QString &path : expected)
        expectedURLs << local(path);
    EXPECT_EQ(childURLs(model, root), expectedURLs);

    // Probes when shown: "beta" has a folder, "empty" none; the names line up either way.
    for (int row = 0; row < model.rowCount(root); ++row)
        model.ensureShown(model.index(row, 0, root));
    const QModelIndex beta = model.indexOf(local(tree(QStringLiteral("top/beta"))));
    const QModelIndex empty = model.indexOf(local(tree(QStringLiteral("top/empty"))));
    // Each probe starts once its row's icon is settled.
    EXPECT_TRUE(waitUntil([&] {
        return store.hasChildren().contains(model.url(beta)) && store.hasChildren().contains(model.url(empty)) && store.runningProbes().isEmpty();
    }));
    EXPECT_TRUE(beta.data(FolderTreeModel::HasSubfoldersRole).toBool());
    EXPECT_FALSE(empty.data(FolderTreeModel::HasSubfoldersRole).toBool());

    // Unfolding a folder never listed: the loading row, then its children.
    const int before = listings.count(tree(QStringLiteral("top/beta")));
    // The hold has to come before the unfolding, which starts the listing; otherwise the children
    // could arrive before the loading row is looked at. The count taken just before serves as a
    // baseline, so earlier reads of "beta" do not disturb the check for exactly one more.
    listings.hold();
    store.toggleExpanded(model.url(beta));
    ASSERT_EQ(model.rowCount(beta), 1);
    EXPECT_TRUE(model.isLoadingRow(model.index(0, 0, beta)));
    EXPECT_EQ(model.index(0, 0, beta).data().toString(), QStringLiteral("Loading…"));
    listings.release();
    settle(store);
    EXPECT_EQ(childURLs(model, beta), QList<QUrl>{local(tree(QStringLiteral("top/beta/inner")))});
    EXPECT_EQ(listings.count(tree(QStringLiteral("top/beta"))), before + 1);

    // Folding and unfolding again: the known children at once, no second listing.
    store.toggleExpanded(model.url(beta));
    EXPECT_EQ(model.rowCount(beta), 0);
    store.toggleExpanded(model.url(beta));
    EXPECT_EQ(childURLs(model, beta), QList<QUrl>{local(tree(QStringLiteral("top/beta/inner")))});
    settle(store);
    EXPECT_EQ(listings.count(tree(QStringLiteral("top/beta"))), before + 1);

    // An empty listing: nothing under the folder and no chevron.
    const QModelIndex inner = model.indexOf(local(tree(QStringLiteral("top/beta/inner"))));
    store.toggleExpanded(model.url(inner));
    settle(store);
    EXPECT_EQ(model.rowCount(inner), 0);
    EXPECT_FALSE(inner.data(FolderTreeModel::HasSubfoldersRole).toBool());
}

// Unfolded state that comes from the saved settings does not list a folder by itself. The listing
// starts when the row is shown, so saved folders that are out of sight cost nothing at start.
TEST_F(SidebarTreeTest, AFolderRestoredUnfoldedListsItselfOnceShown)
{
    tree.dir(QStringLiteral("top/saved/child"));
    const QUrl top = local(tree(QStringLiteral("top")));
    const QUrl saved = local(tree(QStringLiteral("top/saved")));
    // The paths are written before the store is built, because the assertion right after its
    // construction already expects the restored folders in expanded().
    defaults.set(QLatin1String(TreeStore::kExpandedKey), QStringList{platform::urlPath(top), platform::urlPath(saved)});
    TreeStore store(&defaults);
    ASSERT_TRUE(store.expanded().contains(saved));
    FolderTreeModel model(store, {top});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.loadRoots();
    settle(store);
    const QModelIndex row = model.indexOf(saved);
    ASSERT_TRUE(row.isValid());
    // loadRoots() has listed "top", which is why the row for "saved" exists, but "saved" itself is
    // unfolded without any rows: no children and no loading line either, until ensureShown() asks
    // for it.
    EXPECT_EQ(model.rowCount(row), 0) << "nothing known, nothing running";
    model.ensureShown(row);
    settle(store);
    EXPECT_EQ(childURLs(model, row), QList<QUrl>{local(tree(QStringLiteral("top/saved/child")))});
}

// Hover, drop target and icon belong to a folder's URL and not to a row number, so a listing that
// inserts, removes or reorders rows must not hand them to a neighbour.
TEST_F(SidebarTreeTest, RowsKeepTheirTintAndIconWhenAListingChanges)
{
    for (const char *name : {"a", "b", "c"})
        tree.dir(QStringLiteral("top/") + QLatin1String(name));
    const QUrl top = local(tree(QStringLiteral("top")));
    const QUrl c = local(tree(QStringLiteral("top/c")));
    TreeStore store;
    FolderTreeModel model(store, {top});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    store.toggleExpanded(top);
    settle(store);
    // Hover goes on the folder that survives and the drop target on the one about to be renamed,
    // so both outcomes are covered: a tint that must stay with its folder and one that must
    // vanish.
    model.setHoveredURL(c);
    model.setDropTargetURL(local(tree(QStringLiteral("top/b"))));
    model.ensureShown(model.indexOf(c));
    ASSERT_TRUE(waitUntil([&] { return model.icon(model.indexOf(c)).has_value(); }));
    // A copy of the icon is kept from before the reload. The comparison at the end runs without
    // another ensureShown(), so it shows that the model held on to the icon.
    const IconImage icon = *model.icon(model.indexOf(c));

    // "b" becomes "0": it sorts first now, and every row below moves.
    ASSERT_TRUE(QDir().rename(tree(QStringLiteral("top/b")), tree(QStringLiteral("top/0"))));
    store.reload(top);
    settle(store);
    // The rows go from a, b, c to 0, a, c. Row 1 held the drop target "b" and now holds "a"; a
    // tint tied to the row number would wrongly light "a", whereas the loop expects a tint on "c"
    // alone.
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(childURLs(model, root), (QList<QUrl>{local(tree(QStringLiteral("top/0"))), local(tree(QStringLiteral("top/a"))), c}));
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex index = model.index(row, 0, root);
        const auto tint = FolderTreeModel::Tint(index.data(FolderTreeModel::TintRole).toInt());
        EXPECT_EQ(tint, model.url(index) == c ? FolderTreeModel::Tint::hovered : FolderTreeModel::Tint::none)
            << qPrintable(model.url(index).path());
    }
    EXPECT_EQ(model.icon(model.indexOf(c)), icon);
}

// The titles are read without loading the roots or waiting for a listing, so a root's name does
// not depend on its contents. The second root shows that an ordinary folder keeps its own name.
TEST_F(SidebarTreeTest, TheHomeRootShowsTheLoginName)
{
    const QUrl home = local(platform::homeFolderPath());
    TreeStore store;
    FolderTreeModel model(store, {home, local(tree.dir(QStringLiteral("other")))});
    EXPECT_EQ(model.index(0, 0).data().toString(), platform::loginName());
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("other"));
}

// Drives a line's drop handler directly with made-up drags, without a widget. A drag with files
// targets the line's folder, while a drag with text alone moves a whole sidebar section and marks
// an edge of the section.
TEST(TreeRowDrop, KindsEdgesAndWhatLeavingClears)
{
    // A format is set only when the case supplies it, so a text drag carries no URL list at all
    // and a link drag no explicit text.
    const auto drag = [](std::initializer_list<QUrl> urls, const QString &text) {
        auto data = std::make_unique<QMimeData>();
        if (urls.size())
            data->setUrls(QList<QUrl>(urls));
        if (!text.isEmpty())
            data->setText(text);
        return data;
    };
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/f"));
    std::optional<Edge> mark;
    QList<std::pair<QString, bool>> performed;
    QList<QList<QUrl>> files;
    bool targeted = false;
    // Builds a fresh handler for a line that starts the given distance below its section's top, in
    // a section 200 high. The callbacks write to the variables above, so what they report can be
    // read after the handler is gone. Without hooks the section part stays unset.
    const auto lineAt = [&](double top, bool hooks) {
        TreeRowDrop d;
        d.targeted = &targeted;
        d.topInSection = top;
        if (hooks)
            d.sectionDrop = SectionDropProxy{QStringLiteral("sidebarSection.browse"), [] { return 200.0; },
                                             [&mark](std::optional<Edge> e) { mark = e; },
                                             [&performed](const QString &id, bool after) { performed << std::pair(id, after); }};
        d.performFiles = [&files](const QList<QUrl> &urls) { files << urls; };
        return d;
    };
    // The two flags are separate because being a section drag is not enough to be accepted: text
    // over a line without section hooks is recognised as one and still refused. An unset "after"
    // also tells the loop to expect a file drop instead of a section move.
    struct Case {
        const char *name;
        std::unique_ptr<QMimeData> data;
        double top, y;
        bool hooks;
        bool valid, sectionDrag;
        std::optional<Edge> edge;
        std::optional<bool> after;
    };
    // The edge depends on the line's top plus y, measured against half of the section's 200. 50 +
    // 10 = 60 is above 100 and marks the top; 90 + 10 = 100 is exactly the middle and already
    // counts as the bottom; 150 + 10 = 160 is the bottom as well.
    Case cases[] = {
        {"files and text: a file drag", drag({file}, QStringLiteral("places")), 0, 10, true, true, false, std::nullopt, std::nullopt},
        {"text, upper half of the whole section", drag({}, QStringLiteral("tags")), 50, 10, true, true, true, Edge::top, false},
        {"text at the middle", drag({}, QStringLiteral("tags")), 90, 10, true, true, true, Edge::bottom, true},
        {"text below the middle", drag({}, QStringLiteral("tags")), 150, 10, true, true, true, Edge::bottom, true},
        {"web links only", drag({QUrl(QStringLiteral("https://example.com"))}, {}), 0, 10, true, false, false, std::nullopt, std::nullopt},
        {"text without section hooks", drag({}, QStringLiteral("tags")), 0, 10, false, false, true, std::nullopt, std::nullopt},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        mark.reset();
        performed.clear();
        files.clear();
        TreeRowDrop d = lineAt(c.top, c.hooks);
        EXPECT_EQ(TreeRowDrop::isSectionDrag(*c.data), c.sectionDrag);
        EXPECT_EQ(d.validate(*c.data), c.valid);
        if (!c.valid)
            continue;
        // Entering gives one kind of feedback or the other: a file drag lights the line through
        // "targeted", and a section drag sets the edge mark and leaves the line unlit.
        d.entered(*c.data, c.y);
        EXPECT_EQ(mark, c.edge);
        EXPECT_EQ(targeted, !c.sectionDrag);
        EXPECT_EQ(d.updated(*c.data, c.y), Qt::MoveAction) << "always a move";
        // Leaving before dropping is deliberate. It clears the light and the mark, and
        // performDrop() must still find the right action, so it has to work from the drag and y
        // and not from what entered() left behind.
        d.exited();
        EXPECT_FALSE(targeted);
        EXPECT_EQ(mark, std::nullopt);
        EXPECT_TRUE(d.performDrop(*c.data, c.y));
        if (c.after)
            EXPECT_EQ(performed, (QList<std::pair<QString, bool>>{{QStringLiteral("tags"), *c.after}}));
        else
            EXPECT_EQ(files, QList<QList<QUrl>>{QList<QUrl>{file}});
    }

    // While the app's own entry drag runs, only the entries count.
    ArchiveEntryPromise::setDragInProgress(true);
    const QUrl entry(QStringLiteral("wrenfold-archive:///tmp/a.zip#x.txt"));
    auto both = drag({file}, {});
    // The drag now carries both a plain file and an archive entry. Only the entry may reach
    // performFiles, or one drop would be handled as two different sources.
    ArchiveEntryPromise::writeEntryURLs(*both, {entry});
    files.clear();
    TreeRowDrop d = lineAt(0, true);
    EXPECT_TRUE(d.performDrop(*both, 5));
    EXPECT_EQ(files, QList<QList<QUrl>>{QList<QUrl>{entry}});
    // The flag is set through a static call and outlives this test, so it is cleared here; left
    // on, it would change how later tests' file drags are read.
    ArchiveEntryPromise::setDragInProgress(false);
}

// Follows one mixed drop through its order: archive entries in one batch, ordinary files in a
// second, then the reload of the pane and of the folder's line in the tree.
TEST_F(SidebarTreeTest, ALineDropCopiesEntriesThenTransfersFilesThenReloads)
{
    QStringList steps;
    setCopyArchiveEntriesForTesting([&steps](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *) {
        steps << QStringLiteral("entries %1 → %2").arg(urls.size()).arg(platform::lastPathComponent(folder.path()));
    });
    FileOperations::setTransferForTesting([&steps](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *,
                                                   FileTransferKind kind) {
        steps << QStringLiteral("transfer %1 → %2 %3")
                     .arg(urls.size())
                     .arg(platform::lastPathComponent(folder.path()))
                     .arg(kind == FileTransferKind::copy ? QStringLiteral("copy") : QStringLiteral("other"));
    });
    const QUrl folder = local(tree.dir(QStringLiteral("into")));
    BrowserState pane(local(tree.dir(QStringLiteral("elsewhere"))));
    TreeStore store;
    const int refresh = pane.refreshToken();
    QSignalSpy listed(&store, &TreeStore::loadingChanged);
    // Entries and files alternate on purpose. The result must still be two calls with two URLs
    // each, entries first, and not four calls in the order of the drop.
    const QList<QUrl> dropped{QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip#x.txt")), local(tree.file(QStringLiteral("one"))),
                              QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip#y.txt")), local(tree.file(QStringLiteral("two")))};
    SidebarTree::dropFiles(dropped, folder, &pane, store);
    EXPECT_TRUE(waitUntil([&] { return pane.refreshToken() != refresh; }));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("entries 2 → into"), QStringLiteral("transfer 2 → into copy")}));
    EXPECT_EQ(pane.refreshToken(), refresh + 1) << "the pane reloads once, though it shows another folder";
    EXPECT_GE(listed.count(), 1);
    // Either state proves the new listing: it may still be running or, since waitUntil() runs
    // events, may already have delivered its children.
    EXPECT_TRUE(store.loading().contains(folder) || store.children().contains(folder)) << "the folder is listed again";
    settle(store);
    setCopyArchiveEntriesForTesting({});
    FileOperations::setTransferForTesting({});
}

// Checks which commands a line's menu offers under three settings of the file manager command,
// then triggers two of them to see their effect.
TEST_F(SidebarTreeTest, MenuAndCopyPath)
{
    PrivateBus bus;
    const QUrl folder = local(tree.dir(QStringLiteral("top")));
    TreeStore store;
    SidebarTree view(store, nullptr, std::nullopt, {folder});
    const QModelIndex line = view.folderModel().index(0, 0);
    struct Case {
        const char *name;
        bool setting;
        bool holdName;
        QStringList titles;
    };
    // "Show in File Manager" needs two things: the setting on, and the file manager's bus name not
    // held by this process. The other titles stay the same in all three cases.
    const Case cases[] = {
        {"the setting off", false, false, {"Open", "Open in New Tab", "Expand", "", "Copy Path", "Get Info"}},
        {"on", true, false, {"Open", "Open in New Tab", "Expand", "", "Show in File Manager", "Copy Path", "Get Info"}},
        {"on while this process holds the file manager name", true, true,
         {"Open", "Open in New Tab", "Expand", "", "Copy Path", "Get Info"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (bus.address().isEmpty()) {
            // Without a bus the cases cannot run, so this counts as a failure and not as a skip.
            // The loop ends, but the checks after it need no bus and still run.
            ADD_FAILURE() << "no dbus-daemon to run a private bus";
            break;
        }
        defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), c.setting);
        QDBusConnection own = bus.connect(QStringLiteral("tree"));
        // The ownership check is pointed at the private bus, so that a real file manager on the
        // desktop's session bus has no say in the titles.
        FileManagerReveal::setConnectionForTesting(own);
        if (c.holdName) {
            ASSERT_TRUE(own.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
        }
        const std::unique_ptr<QMenu> menu = view.menuFor(line);
        ASSERT_NE(menu, nullptr);
        QStringList titles;
        for (const QAction *action : menu->actions())
            titles << action->text();
        EXPECT_EQ(titles, c.titles);
        if (c.holdName)
            own.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
        // The unconnected object replaces the test's connection before that one is closed, so
        // nothing keeps using it, and the name "tree" is free for the next case.
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        QDBusConnection::disconnectFromBus(QStringLiteral("tree"));
    }
    const std::unique_ptr<QMenu> menu = view.menuFor(line);
    // Counted from the end, because "Copy Path" is second to last whether or not "Show in File
    // Manager" stands before it. "Expand" is at index 2 from the front in either form of the menu.
    menu->actions().at(menu->actions().size() - 2)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), platform::urlPath(folder)) << "the plain path";
    menu->actions().at(2)->trigger();
    EXPECT_TRUE(store.expanded().contains(folder)) << "Expand unfolds";
    settle(store);
}

// Brings the special kinds of line into one picture: Documents is current because the pane shows
// it, Pictures is hovered, Videos is the drop target, and Music is unfolded and still loading.
TEST_F(SidebarTreeTest, TheTreeDrawsTheCurrentHoveredTargetedAndLoadingLines)
{
    for (const char *name : {"Documents", "Music", "Pictures", "Videos"})
        tree.dir(QStringLiteral("top/") + QLatin1String(name));
    tree.dir(QStringLiteral("top/Music/Albums"));
    const QUrl top = local(tree(QStringLiteral("top")));
    TreeStore store;
    BrowserState pane(local(tree(QStringLiteral("top/Documents"))));
    SidebarTree view(store, &pane, std::nullopt, {top});
    view.resize(240, 200);
    store.toggleExpanded(top);
    settle(store);
    QCoreApplication::processEvents();
    FolderTreeModel &model = view.folderModel();
    // The height asked for is the number of shown rows times a line and its gap; at this point
    // that means five rows, the root and its four folders.
    EXPECT_EQ(view.sizeHint().height(), model.shownRowCount() * (SidebarTree::kLineHeight + SidebarTree::kGap));
    model.setHoveredURL(local(tree(QStringLiteral("top/Pictures"))));
    model.setDropTargetURL(local(tree(QStringLiteral("top/Videos"))));
    EXPECT_EQ(FolderTreeModel::Tint(model.indexOf(local(tree(QStringLiteral("top/Documents")))).data(FolderTreeModel::TintRole).toInt()),
              FolderTreeModel::Tint::current);
    // A folder whose listing is held until the picture is taken: the loading line stays.
    QSemaphore release;
    // The semaphore starts empty, so the thread that lists Music blocks here until the test
    // releases it. Returning no error lets the listing then go on as usual. The hook refers to a
    // local, so it is removed once the tree has settled.
    FileItemReader::setListingFaultForTesting([&release](const QString &path) -> std::optional<platform::PosixError> {
        if (path.endsWith(u"/Music"))
            release.acquire();
        return std::nullopt;
    });
    store.toggleExpanded(local(tree(QStringLiteral("top/Music"))));
    QCoreApplication::processEvents();
    // The loading line has made the tree taller, so the size is taken again from the hint;
    // otherwise the last lines would fall outside the picture.
    view.resize(240, view.sizeHint().height());
    (void)view.grab(); // the first drawing asks for the icons and the probes
    // Videos is the last line. Music's probe has to answer while its listing is still held, so the
    // two must not wait for each other.
    EXPECT_TRUE(waitUntil([&] {
        return model.icon(model.indexOf(local(tree(QStringLiteral("top/Videos"))))).has_value()
               && store.hasChildren().contains(local(tree(QStringLiteral("top/Music")))) && store.runningProbes().isEmpty();
    }));
    const QImage image = view.grab().toImage();
    // The picture is kept for a person to look at when the variable names a folder. No check reads
    // its pixels; the assertions below go by the model.
    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        image.save(out + QStringLiteral("/tree.png"));
    EXPECT_EQ(model.shownRowCount(), 6) << "the root, four folders and the loading line";
    EXPECT_TRUE(model.isLoadingRow(model.index(0, 0, model.indexOf(local(tree(QStringLiteral("top/Music")))))));
    // One release matches the one blocked listing. It must come before settle(), which would
    // otherwise wait for a listing that cannot end.
    release.release();
    settle(store);
    EXPECT_EQ(model.shownRowCount(), 6) << "the loading line gave way to the one child";
    FileItemReader::setListingFaultForTesting({});
}

// Closes windows at different moments of the icon lookups, which run on pool threads and report
// back to this one. A result that arrives after its tree has gone must find nothing to call into.
TEST_F(SidebarTreeTest, AWindowClosedWhileItsTreeIconsAreMadeLeavesNothingBehind)
{
    const QString home = platform::homeFolderPath();
    constexpr int kFolders = 24;
    for (int i = 0; i < kFolders; ++i)
        QDir(home).mkpath(QStringLiteral("folder %1").arg(i));
    // Icons are made only once let through and are never kept, so that every window asks again
    // and its lookups are still on the pool when it goes.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> asked{0}, made{0};
    FileIcons::clearAll();
    // Runs on pool threads, which is why the counters are atomic and the gate has a lock. "asked"
    // rises before the wait and "made" after the icon exists, so the test can tell lookups under
    // way from finished ones.
    setFileIconMakerForTesting([&](const QUrl &url, bool resolve, std::optional<bool> isDirectory) {
        ++asked;
        {
            std::unique_lock lock(mutex);
            // The predicate covers spurious wake-ups and a gate that is already open. The limit of
            // 30 seconds keeps a stuck test from blocking the pool for good; after it the icon is
            // made anyway.
            opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        }
        FileIcons::MadeIcon icon = FileIcons::makeIcon(url, resolve, isDirectory);
        icon.cacheable = false;
        ++made;
        return icon;
    });
    const auto letThrough = [&](bool value) {
        {
            // The flag changes under the same lock that the waiting threads hold while checking
            // it, so none can miss the change between its check and its sleep.
            const std::lock_guard lock(mutex);
            open = value;
        }
        opened.notify_all();
    };
    // Runs on early returns from failed assertions too. The gate opens first, since waiting for
    // the pool with it shut would last until the lookups time out. The maker is removed only after
    // the pool is idle, because it refers to this function's locals.
    const auto restore = qScopeGuard([&] {
        letThrough(true);
        platform::ThreadPools::userInitiated()->waitForDone();
        setFileIconMakerForTesting({});
        FileIcons::clearAll();
    });

    // Odd rounds add a mount, and the remainder by three picks the moment of closing. Together
    // they give six combinations, each run three times in 18 rounds: round 0 closes early without
    // a mount, round 3 does so with one.
    for (int round = 0; round < 18; ++round) {
        SCOPED_TRACE(round);
        // The gate is shut before the window exists, so none of its lookups can finish before the
        // chosen moment.
        letThrough(false);
        const int before = made;
        // The pane lists a folder of its own: listing home would cache the lines' icons.
        FileIcons::clearAll();
        // A browser window's order: its state first, then the content that shows it (the docked
        // and the floating sidebar, each with its folder tree).
        auto window = std::make_unique<QWidget>();
        // Both objects get the window as their parent, so resetting the window below is the only
        // deletion the test makes itself.
        auto *state = new AppState(platform::fileUrl(tree.dir(QStringLiteral("elsewhere"))), window.get());
        auto *content = new ContentView(state, window.get());
        SidebarView *sidebar = content->sidebar();
        window->resize(1200, 1400);
        content->resize(1200, 1400);
        window->show();
        // The sidebar makes its sections again whenever the places it lists change (a volume
        // mounted anywhere on the machine, another test's included): the tree is asked for
        // afresh at every turn, never kept across one.
        const auto folders = [&] { return sidebar->tree(); };
        // Waits until the home root has its rows and the layout has given the tree its full
        // height, then draws it. The count is a minimum because home may hold other folders as
        // well. A tree drawn too short would not ask for the icons of the lines cut off.
        const auto drawn = [&] {
            EXPECT_TRUE(waitUntil([&] {
                const SidebarTree *now = folders();
                return now && now->folderModel().rowCount(now->folderModel().index(0, 0)) >= kFolders;
            }));
            // The drawing asks for the lines' icons, once the layout gives the tree its height.
            EXPECT_TRUE(waitUntil([&] { return folders() && folders()->height() >= folders()->sizeHint().height(); }));
            (void)folders()->grab();
        };
        drawn();
        if (round % 2 == 1) {
            // A mount while the icons are asked for: the tree goes with its lookups on the pool.
            const SidebarTree *shown = folders();
            platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount),
                                                        QVariant::fromValue(platform::fileUrl(QStringLiteral("/media/stick"))));
            ASSERT_TRUE(waitUntil([&] { return folders() && folders() != shown; })) << "the sidebar made its sections again";
            drawn();
        }
        // "before" was read from "made" but serves for "asked" too: a finished lookup has raised
        // both, and a round ends with the pool idle. Any excess means that this window's lookups
        // have begun.
        ASSERT_TRUE(waitUntil([&] { return asked - before > 0; }));
        switch (round % 3) {
        case 0: // closed while the icons are being made
            window.reset();
            letThrough(true);
            break;
        case 1: // closed while the icons are being handed back: the two race
            letThrough(true);
            window.reset();
            break;
        default: // closed while the made icons wait on the GUI thread's queue
            letThrough(true);
            // This wait blocks the GUI thread, so the finished icons stay in its queue and cannot
            // be delivered until the window has already gone.
            platform::ThreadPools::userInitiated()->waitForDone();
            window.reset();
            break;
        }
        platform::ThreadPools::userInitiated()->waitForDone();
        // A minimum, because a round with a mount draws two trees and the second asks for its
        // icons again.
        EXPECT_GE(made - before, kFolders) << "every line's icon went through the pool";
        platform::ThreadPools::utility()->waitForDone();
        // Delivers whatever the lookups queued for this thread, now that the window is gone. A
        // leftover call into the deleted tree would show up here, in the round that caused it.
        runQueuedCalls();
    }
}

} // namespace
} // namespace wf::test
