// The outline of a pane on real folder trees: which rows can unfold, the rows, unfolding and
// folding, child listings that fail, vanish or are superseded, deep unfolding within its
// budget, and the outline each folder keeps across visits, panes and view modes.

#include "LivePaneSupport.h"

#include "browser/LocationRelations.h"
#include "browser/OutlineMemory.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtTest/QSignalSpy>

#include <climits>

using namespace wf;
using namespace wf::test;

namespace {

/// A pane that counts the re-aims of its watcher.
class OutlinePane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    // The tests compare this with an earlier reading instead of a fixed total, so re-aims made
    // while loading do not matter.
    int watches = 0;

protected:
    // Does not call the base, so nothing on disk is watched in these tests. A change made there
    // reaches the pane only through an explicit load.
    void watchCurrentFolder() override { ++watches; }
};

/// Every folder listing started, in order, and folders whose listing is made to fail.
struct ListingLog {
    // Guards both members below, which the listing hook and the test body share.
    QMutex mutex;
    // One entry per listing, repeats and failures included, since the hook logs the path before it
    // looks at failing.
    QStringList started;
    QSet<QString> failing;

    // Returns a copy made under the lock, so a test can search and slice it while further listings
    // are logged.
    QStringList startedSoFar()
    {
        QMutexLocker lock(&mutex);
        return started;
    }
    // Affects listings started from now on; children a pane has already loaded stay. The path is
    // matched as plain text, and nothing takes it out again.
    void fail(const QString &path)
    {
        QMutexLocker lock(&mutex);
        failing.insert(path);
    }
};

// An outline row cut down to what the tests compare. isExpanded has three states: no value for a
// row without a triangle, false for folded, true for unfolded.
struct Row {
    QString name;
    int depth;
    std::optional<bool> isExpanded;
    friend bool operator==(const Row &, const Row &) = default;
    // Used by the test library when a comparison fails: an unfolded b at the top prints as b@0+, a
    // folded x one level down as x@1-, a plain file as a.txt@0.
    friend std::ostream &operator<<(std::ostream &out, const Row &row)
    {
        return out << row.name.toStdString() << "@" << row.depth << (row.isExpanded ? (*row.isExpanded ? "+" : "-") : "");
    }
};

// Asking for outlineRows() is what brings the rows up to date, so one test calls this only for the
// read and ignores the result.
std::vector<Row> rowsOf(BrowserState &pane)
{
    std::vector<Row> rows;
    for (const OutlineRow &row : pane.outlineRows())
        rows.push_back({row.item->name, row.depth, row.isExpanded});
    return rows;
}

// Joins the arguments with spaces into one sh command that runs in inFolder, which sh receives as
// $0. Nothing but the folder is quoted, so && works as an operator, and paths must hold no spaces
// or shell characters. A failed assertion leaves only this helper; the calling test goes on.
void make(const QStringList &arguments, const QString &inFolder)
{
    const ProcessResult result = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && ") + arguments.join(u' '), inFolder});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
}

/// The folders below `root` as `find -type d` prints them, `root` itself left out.
QSet<QUrl> foldersBelow(const QString &root)
{
    const ProcessResult result = run(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-type"), QStringLiteral("d")});
    QSet<QUrl> folders;
    // local() gives the lines the same URL form the pane uses, so the result can be compared with
    // expandedFolders() directly.
    for (const QString &line : QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        folders.insert(local(line));
    return folders;
}

class PaneOutline : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        // The memory is shared by all panes of the process, so an outline left by an earlier test
        // would otherwise still be there.
        OutlineMemory::shared().clear();
        // The lambda holds its own shared pointer to the log, so the log lives as long as the hook
        // does. Returning no value lets the real listing go ahead; returning an error makes it
        // fail with that error.
        FileItemReader::setListingFaultForTesting([log = log](const QString &path) -> std::optional<platform::PosixError> {
            QMutexLocker lock(&log->mutex);
            log->started << path;
            if (log->failing.contains(path))
                return platform::PosixError::fromErrno(EACCES);
            return std::nullopt;
        });
    }

    /// A pane in the list view that has listed `folder`.
    std::unique_ptr<OutlinePane> paneAt(const QString &folder, ViewMode mode = ViewMode::list)
    {
        // The view mode is set before the load, so the first listing already finishes in that mode
        // and treats a remembered outline accordingly.
        auto pane = std::make_unique<OutlinePane>(local(folder));
        pane->setViewMode(mode);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(loadAndWait(*pane));
        return pane;
    }

    /// Waits until no child listing runs and no deep unfold waits for one.
    static bool settle(BrowserState &pane)
    {
        // Both have to be empty: a deep unfold can still hold folders to visit at a moment when no
        // listing is running.
        return waitUntil([&] { return pane.outlineLoads().isEmpty() && pane.outlineDeep().isEmpty(); }, 20000);
    }

    /// The item of `url` among the listing and the loaded children.
    static FileItem itemAt(BrowserState &pane, const QUrl &url)
    {
        // Finds only what has been listed so far, so the parent of a nested row must be unfolded
        // and settled first.
        for (const FileItem &item : pane.items())
            if (item.url == url)
                return item;
        for (const QList<FileItem> &children : pane.outlineChildren())
            for (const FileItem &item : children)
                if (item.url == url)
                    return item;
        // Marks the test as failed but lets it run on with an empty item.
        ADD_FAILURE() << "not listed: " << url.toString().toStdString();
        return {};
    }

    // Nested folders have to be unfolded from the outside in, because the item is looked up among
    // children already loaded.
    static bool unfoldAndSettle(BrowserState &pane, const QUrl &url, bool deep = false)
    {
        pane.unfold(itemAt(pane, url), deep);
        return settle(pane);
    }

    TempTree tree;
    std::shared_ptr<ListingLog> log = std::make_shared<ListingLog>();
};

} // namespace

// ---- Rows -------------------------------------------------------------------------------------

TEST_F(PaneOutline, RowsGetATriangleOnlyWhereTheyCanUnfold)
{
    if (!hasProgram(QStringLiteral("bsdtar")) || !hasProgram(QStringLiteral("gzip")))
        GTEST_SKIP() << "needs bsdtar and gzip";
    tree.file(QStringLiteral("r/a.txt"), "text");
    tree.dir(QStringLiteral("r/sub"));
    // Four kinds of row that are easily confused: a link to a folder and a single gzipped file get
    // no triangle, while a tar.gz archive and a folder with an archive's name do.
    tree.symlink(QStringLiteral("r/link"), tree("r/sub"));
    tree.dir(QStringLiteral("r/photos.zip/inside"));
    tree.file(QStringLiteral("src/payload.txt"), "payload");
    // -C makes bsdtar step into src first, so the archive holds payload.txt without its path.
    make({"bsdtar -czf", tree("r/backup.tar.gz"), "-C", tree("src"), "payload.txt"}, tree.path());
    // gzip replaces notes with notes.gz, and the result is moved into r. It is a compressed file
    // with no archive inside, which the name alone has to tell apart from backup.tar.gz.
    make({"cp payload.txt notes && gzip notes && mv notes.gz", tree("r/notes.gz")}, tree("src"));

    auto pane = paneAt(tree("r"));
    const std::vector<Row> rows = rowsOf(*pane);
    EXPECT_EQ(rows, (std::vector<Row>{{"a.txt", 0, std::nullopt},
                                      {"backup.tar.gz", 0, false},
                                      {"link", 0, std::nullopt},
                                      {"notes.gz", 0, std::nullopt},
                                      {"photos.zip", 0, false},
                                      {"sub", 0, false}}));
    // Unfolding what has no triangle does nothing.
    pane->unfold(itemAt(*pane, local(tree("r/link"))), false);
    pane->unfold(itemAt(*pane, local(tree("r/notes.gz"))), false);
    EXPECT_TRUE(pane->expandedFolders().isEmpty());
}

TEST_F(PaneOutline, AFolderNamedLikeAnArchiveIsListedAsAFolderAndAnArchiveFileAtItsRoot)
{
    if (!hasProgram(QStringLiteral("bsdtar")))
        GTEST_SKIP() << "needs bsdtar";
    tree.file(QStringLiteral("r/photos.zip/inside.jpg"), "jpg");
    tree.file(QStringLiteral("src/x.txt"), "x");
    make({"bsdtar -cf", tree("r/album.zip"), "--format zip -C", tree("src"), "x.txt"}, tree.path());
    // Set before the pane loads. It should affect both ways of listing: the folder is compared
    // with ls including hidden names, and the archive request must carry the flag.
    defaults.setBool(QStringLiteral("Wrenfold.settings.showHiddenFiles"), true);
    auto pane = paneAt(tree("r"));

    const QUrl folder = local(tree("r/photos.zip"));
    ASSERT_TRUE(unfoldAndSettle(*pane, folder));
    EXPECT_EQ(namesOf(pane->outlineChildren().value(folder)), lsNames(tree("r/photos.zip"), true));
    // The real folder must not go through the archive reader, whatever its name ends in.
    EXPECT_TRUE(fakes.archive.isEmpty());

    const QUrl archive = local(tree("r/album.zip"));
    ASSERT_TRUE(unfoldAndSettle(*pane, archive));
    ASSERT_EQ(fakes.archive.size(), 1);
    EXPECT_EQ(fakes.archive[0].first, ArchiveBrowser::entryURL(archive, QString()));
    EXPECT_TRUE(fakes.archive[0].second) << "the hidden-files setting goes with it";
    // This name comes from the fake reader, not from x.txt in the real file, so it shows that the
    // reader's answer became the children.
    EXPECT_EQ(namesOf(pane->outlineChildren().value(archive)), QStringList{"from-archive"});
}

TEST_F(PaneOutline, ChildrenFollowTheirRowInThePanesOrderUnfilteredAndTheRowsAreMemoised)
{
    tree.file(QStringLiteral("r/b/z.txt"), "1");
    tree.file(QStringLiteral("r/b/y.txt"), "22");
    tree.dir(QStringLiteral("r/b/x"));
    tree.file(QStringLiteral("r/a.txt"), "a");
    tree.file(QStringLiteral("r/c.txt"), "c");
    auto pane = paneAt(tree("r"));
    const QUrl b = local(tree("r/b"));

    // Unfolded before the children arrive: the row shows unfolded with nothing beneath.
    pane->unfold(itemAt(*pane, b), false);
    // Checked before any queued work runs, so the listing cannot have arrived yet.
    EXPECT_EQ(rowsOf(*pane), (std::vector<Row>{{"a.txt", 0, std::nullopt}, {"b", 0, true}, {"c.txt", 0, std::nullopt}}));
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(rowsOf(*pane), (std::vector<Row>{{"a.txt", 0, std::nullopt},
                                               {"b", 0, true},
                                               {"x", 1, false},
                                               {"y.txt", 1, std::nullopt},
                                               {"z.txt", 1, std::nullopt},
                                               {"c.txt", 0, std::nullopt}}));
    // The flat list of visible items must run in the same order as the rows, with the loaded
    // children in their places.
    const QStringList visible = [&] {
        QStringList names;
        for (const FileItem &item : pane->visibleItems())
            names << item.name;
        return names;
    }();
    EXPECT_EQ(visible, (QStringList{"a.txt", "b", "x", "y.txt", "z.txt", "c.txt"}));

    // A second read rebuilds nothing and says nothing.
    const int sorts = pane->outlineChildSorts();
    // The spies are attached after the rows were built, so they hear only what the second read
    // causes.
    QSignalSpy revision(pane.get(), &BrowserState::outlineRevisionChanged);
    QSignalSpy count(pane.get(), &BrowserState::visibleItemCountChanged);
    // An unchanged key together with an unchanged sort count shows that the rows came from the
    // memo.
    const std::optional<BrowserState::OutlineRowsKey> key = pane->outlineRowsKey();
    rowsOf(*pane);
    EXPECT_EQ(pane->outlineRowsKey(), key);
    EXPECT_EQ(pane->outlineChildSorts(), sorts);
    EXPECT_EQ(revision.count() + count.count(), 0);

    // Another order orders every level.
    pane->setSortAscending(false);
    // Not simply the old list backwards: each level is reversed on its own and b stays above its
    // children. A plain reversal would put x, y.txt and z.txt on the wrong side of b.
    EXPECT_EQ(rowsOf(*pane), (std::vector<Row>{{"c.txt", 0, std::nullopt},
                                               {"b", 0, true},
                                               {"z.txt", 1, std::nullopt},
                                               {"y.txt", 1, std::nullopt},
                                               {"x", 1, false},
                                               {"a.txt", 0, std::nullopt}}));
}

TEST_F(PaneOutline, WhereTheOutlineDoesNotApplyEveryItemIsAFlatRowAndUnfoldingDoesNothing)
{
    tree.dir(QStringLiteral("r/sub/inner"));
    tree.file(QStringLiteral("r/a.txt"), "a");
    struct Case {
        const char *name;
        std::function<void(BrowserState &)> setUp;
        bool shows;
    };
    // setUp runs on a list-view pane that has already loaded and restored sub. A search text of
    // blanks counts as none, so the outline stays.
    const Case cases[] = {
        {"the list view", [](BrowserState &) {}, true},
        {"a blank search text", [](BrowserState &p) { p.setSearchQuery(QStringLiteral("  \n ")); }, true},
        {"the grid view", [](BrowserState &p) { p.setViewMode(ViewMode::grid); }, false},
        {"the columns view", [](BrowserState &p) { p.setViewMode(ViewMode::columns); }, false},
        {"a search text", [](BrowserState &p) { p.setSearchQuery(QStringLiteral("s")); }, false},
        {"searching", [](BrowserState &p) { p.setIsSearching(true); }, false},
        {"grouped by kind", [](BrowserState &p) { p.setGroupByKind(true); }, false},
        {"a kind chip", [](BrowserState &p) { p.setKindFilter(KindFilter::folders); }, false},
    };
    const QUrl sub = local(tree("r/sub"));
    for (const Case &c : cases) {
        // Stored again for every case, because the deep fold further down empties the folder's
        // entry in the memory.
        OutlineMemory::shared().remember({sub}, {}, folderKey(local(tree("r"))));
        auto probe = paneAt(tree("r"));
        c.setUp(*probe);
        EXPECT_EQ(probe->canShowOutline(), c.shows) << c.name;
        if (c.shows) {
            EXPECT_EQ(probe->expandedFolders(), QSet<QUrl>{sub}) << c.name << ": restored";
            continue;
        }
        // Restored but hidden, not discarded.
        EXPECT_EQ(probe->expandedFolders(), QSet<QUrl>{sub}) << c.name;
        for (const Row &row : rowsOf(*probe)) {
            EXPECT_EQ(row.depth, 0) << c.name << " " << row;
            EXPECT_EQ(row.isExpanded, std::nullopt) << c.name << " " << row;
        }
        // Folding works even while the outline is hidden, and being deep it leaves nothing in
        // foldedAway. That gives the unfold below an empty set to start from.
        probe->fold(sub, true);
        // Read after the fold, so that only the unfold could move it.
        const int revision = probe->outlineRevision();
        probe->unfold(itemAt(*probe, sub), true);
        EXPECT_TRUE(probe->expandedFolders().isEmpty()) << c.name;
        EXPECT_TRUE(probe->outlineDeep().isEmpty()) << c.name;
        EXPECT_EQ(probe->outlineRevision(), revision) << c.name;
    }

    // Neither on Recents nor on the Tags pages.
    for (const char *page : {"/__wrenfold__/Recents", "/__wrenfold__/Tags", "/__wrenfold__/Tags/Red"}) {
        // Never loaded: the location alone has to rule the outline out. The list view is set so
        // that the view mode cannot be the reason.
        OutlinePane virtualPane(local(QLatin1String(page)));
        virtualPane.setViewMode(ViewMode::list);
        EXPECT_FALSE(virtualPane.canShowOutline()) << page;
    }
}

TEST_F(PaneOutline, ARowFortyLevelsDownNeverShowsUnfolded)
{
    QString chain = QStringLiteral("r");
    // Makes 41 nested folders, all called d, at depths 0 to 40.
    for (int level = 1; level <= 41; ++level)
        chain += QStringLiteral("/d");
    tree.dir(chain);
    auto pane = paneAt(tree("r"));
    ASSERT_TRUE(unfoldAndSettle(*pane, local(tree("r/d")), true));
    EXPECT_EQ(pane->expandedFolders().size(), 41);

    const std::vector<Row> rows = rowsOf(*pane);
    ASSERT_EQ(rows.size(), 41u);
    for (int depth = 0; depth < 40; ++depth)
        EXPECT_EQ(rows[depth], (Row{"d", depth, true}));
    // The depth limit applies when the rows are built, not to the set: the folder at depth 40 is
    // in expandedFolders() like the other 40, yet its row shows as folded.
    EXPECT_EQ(rows[40], (Row{"d", 40, false}));
    EXPECT_TRUE(pane->expandedFolders().contains(local(tree(chain))));
}

// ---- Unfolding and folding --------------------------------------------------------------------

TEST_F(PaneOutline, FoldingRemembersWhatWasUnfoldedInsideAndADeepFoldForgetsIt)
{
    tree.dir(QStringLiteral("r/p/a/deeper"));
    tree.dir(QStringLiteral("r/p/b"));
    tree.file(QStringLiteral("r/p/a/x.txt"), "x");
    auto pane = paneAt(tree("r"));
    const QUrl p = local(tree("r/p")), a = local(tree("r/p/a")), b = local(tree("r/p/b"));
    // p comes first, since a and b can be looked up only once its children are loaded.
    ASSERT_TRUE(unfoldAndSettle(*pane, p));
    ASSERT_TRUE(unfoldAndSettle(*pane, a));
    ASSERT_TRUE(unfoldAndSettle(*pane, b));
    const QUrl x = local(tree("r/p/a/x.txt"));
    pane->setSelection({x});

    const int watches = pane->watches;
    const int revision = pane->outlineRevision();
    pane->fold(p, false);
    EXPECT_TRUE(pane->expandedFolders().isEmpty());
    // The children of a and b go together with those of p, so nothing stays loaded for rows that
    // no longer show.
    EXPECT_TRUE(pane->outlineChildren().isEmpty());
    // The entry is keyed by the folded row and lists what was unfolded beneath it, without p
    // itself.
    EXPECT_EQ(pane->foldedAway().value(p), (QSet<QUrl>{a, b}));
    EXPECT_EQ(pane->selection(), QSet<QUrl>{p}) << "the folded row stands in for the hidden child";
    // One step for the whole fold, although three folders closed.
    EXPECT_EQ(pane->outlineRevision(), revision + 1);
    EXPECT_EQ(pane->watches, watches + 1);
    // The memory is written at the fold itself, not only when the pane leaves the folder.
    EXPECT_EQ(OutlineMemory::shared().outline(folderKey(local(tree("r")))).foldedAway.value(p), (QSet<QUrl>{a, b}));

    // Unfolding again lists all three afresh.
    const qsizetype listed = log->startedSoFar().size();
    ASSERT_TRUE(unfoldAndSettle(*pane, p));
    EXPECT_EQ(pane->expandedFolders(), (QSet<QUrl>{p, a, b}));
    EXPECT_FALSE(pane->foldedAway().contains(p));
    // Sorted because the order in which the inner folders are listed is not part of the rule.
    QStringList again = log->startedSoFar().mid(listed);
    again.sort();
    EXPECT_EQ(again, (QStringList{tree("r/p"), tree("r/p/a"), tree("r/p/b")}));
    EXPECT_EQ(pane->outlineChildren().size(), 3);

    // A deep fold forgets them: unfolding shows the row alone.
    pane->fold(p, true);
    EXPECT_TRUE(pane->foldedAway().isEmpty());
    ASSERT_TRUE(unfoldAndSettle(*pane, p));
    EXPECT_EQ(pane->expandedFolders(), QSet<QUrl>{p});

    // Folding what is not unfolded changes nothing.
    const int before = pane->outlineRevision();
    // p is unfolded here but a is not, so there is nothing to fold and the revision must stand
    // still.
    pane->fold(a, false);
    EXPECT_EQ(pane->outlineRevision(), before);
}

// ---- Completions --------------------------------------------------------------------------------

TEST_F(PaneOutline, AFailedChildListingFoldsTheRowBackSilently)
{
    tree.dir(QStringLiteral("r/p/a"));
    tree.dir(QStringLiteral("r/q"));
    auto pane = paneAt(tree("r"));
    const QUrl p = local(tree("r/p")), a = local(tree("r/p/a")), q = local(tree("r/q"));
    // q is the bystander: it has to keep its place and its children when p fails.
    ASSERT_TRUE(unfoldAndSettle(*pane, q));
    ASSERT_TRUE(unfoldAndSettle(*pane, p));
    ASSERT_TRUE(unfoldAndSettle(*pane, a));
    pane->fold(p, false);
    ASSERT_EQ(pane->foldedAway().value(p), QSet<QUrl>{a});

    // Set only after p was listed once and folded. The fold dropped its children, so the unfold
    // below must list p again and runs into the error.
    log->fail(tree("r/p"));
    const int revision = pane->outlineRevision();
    ASSERT_TRUE(unfoldAndSettle(*pane, p));
    EXPECT_EQ(pane->expandedFolders(), QSet<QUrl>{q}) << "the row and what was unfolded inside it leave";
    EXPECT_FALSE(pane->foldedAway().contains(p));
    // The unfold and the failure, and the listing of the inner folder when it came first.
    EXPECT_GE(pane->outlineRevision(), revision + 2);
    // A child's failure is not the pane's failure: the folder itself is still listed, so no error
    // may show.
    EXPECT_EQ(pane->loadError(), std::nullopt);
    EXPECT_TRUE(pane->outlineChildren().contains(q));
}

TEST_F(PaneOutline, AChildFolderRemovedOnDiskIsForgottenAndItsSelectionDroppedOnTheNextReload)
{
    tree.dir(QStringLiteral("r/p/a/deeper"));
    tree.file(QStringLiteral("r/p/keep.txt"), "k");
    auto pane = paneAt(tree("r"));
    const QUrl p = local(tree("r/p")), a = local(tree("r/p/a")), deeper = local(tree("r/p/a/deeper"));
    ASSERT_TRUE(unfoldAndSettle(*pane, p, true));
    ASSERT_EQ(pane->expandedFolders(), (QSet<QUrl>{p, a, deeper}));
    const QUrl keep = local(tree("r/p/keep.txt"));
    // One selected item will vanish and one will stay, so dropping the whole selection would fail
    // as well as keeping it all.
    pane->setSelection({a, keep});

    // The pane has no working watcher here, so it still holds a and deeper until the load below.
    ASSERT_TRUE(QDir(tree("r/p/a")).removeRecursively());
    ASSERT_TRUE(loadAndWait(*pane));
    ASSERT_TRUE(settle(*pane));
    // deeper has to go along with a, although only the listing of p can show that a is missing.
    EXPECT_EQ(pane->expandedFolders(), QSet<QUrl>{p});
    EXPECT_EQ(pane->selection(), QSet<QUrl>{keep});
    EXPECT_EQ(namesOf(pane->outlineChildren().value(p)), QStringList{"keep.txt"});
}

TEST_F(PaneOutline, OnlyTheNewestListingOfARowWritesAndNoneAfterAFoldOrThePanesEnd)
{
    const QUrl folder(QStringLiteral("sftp://host/srv"));
    const QUrl sub(QStringLiteral("sftp://host/srv/sub"));
    FileItem subItem = FileItem::placeholderFor(sub);
    ASSERT_TRUE(subItem.isDirectory);
    QList<Pending<RemoteSessionRegistry::Listing>> pending;
    // The folder itself is answered at once. Any other request is kept open in pending, in order
    // of arrival, so the test decides when and in which order the answers come.
    fakes.answerRemote = [&](const QUrl &url) {
        if (url == folder)
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(QList<FileItem>{subItem}));
        pending.append(Pending<RemoteSessionRegistry::Listing>());
        return pending.last().future();
    };
    const auto answer = [](Pending<RemoteSessionRegistry::Listing> &reply, const char *name) {
        reply.answer(QList<FileItem>{FileItem::placeholderFor(QUrl(QStringLiteral("sftp://host/srv/sub/") + QLatin1String(name)))});
    };

    auto pane = std::make_unique<OutlinePane>(folder);
    pane->setViewMode(ViewMode::list);
    ASSERT_TRUE(loadAndWait(*pane));
    pane->unfold(subItem, false);
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 1; }));
    // A reload lists the unfolded row again; the first listing is superseded.
    pane->reload();
    // Waiting for the second request alone would not be enough; the pane's own listing has to be
    // over too.
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 2 && !pane->isLoading(); }));
    // Answered in reverse: the newer request first, then the superseded one. If the last answer to
    // arrive won, the children would be "old".
    answer(pending[1], "new");
    ASSERT_TRUE(settle(*pane));
    answer(pending[0], "old");
    runQueuedCalls();
    EXPECT_EQ(namesOf(pane->outlineChildren().value(sub)), QStringList{"new"});

    // Folded while its listing runs: the answer is dropped.
    pane->fold(sub, true);
    pane->unfold(subItem, false);
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 3; }));
    pane->fold(sub, true);
    // Taken after the fold, so a late answer that wrote anything would show up as a further step.
    const int revision = pane->outlineRevision();
    answer(pending[2], "late");
    runQueuedCalls();
    EXPECT_TRUE(pane->outlineChildren().isEmpty());
    EXPECT_EQ(pane->outlineRevision(), revision);

    // A pane freed while its listing runs is not touched.
    pane->unfold(subItem, false);
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 4; }));
    // Destroys the pane while request four is open. Delivering the answer afterwards must not
    // reach the freed object, so the test only has to get through the last call.
    pane.reset();
    answer(pending[3], "orphan");
    runQueuedCalls();
}

// ---- Deep unfolding ---------------------------------------------------------------------------

TEST_F(PaneOutline, ADeepUnfoldVisitsAtMostItsBudgetLevelByLevelInSortOrderAndANewRequestResetsIt)
{
    // 3 + 30 + 270 = 303 folders below each of two roots.
    const ProcessResult bash = run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && mkdir -p big/t{0..2}/m{0..9}/l{0..8} other/t{0..2}/m{0..9}/l{0..8}"), tree.path()});
    // bash runs directly instead of through make(), because brace ranges such as t{0..2} are not
    // part of plain sh.
    ASSERT_EQ(bash.exitCode, 0);
    ASSERT_EQ(foldersBelow(tree("big")).size(), 303);

    auto pane = paneAt(tree.path());
    const QUrl big = local(tree("big"));
    const int watchesBefore = pane->watches;
    ASSERT_TRUE(unfoldAndSettle(*pane, big, true));

    const QSet<QUrl> below = foldersBelow(tree("big"));
    QSet<QUrl> unfolded = pane->expandedFolders();
    // The folder the user unfolded is in the set but does not use up budget: the count below is
    // taken without it.
    ASSERT_TRUE(unfolded.remove(big));
    EXPECT_EQ(unfolded.size(), BrowserState::kDeepUnfoldBudget);
    EXPECT_TRUE(below.contains(unfolded)) << "nothing outside the tree";
    EXPECT_EQ(pane->outlineDeepBudget(), 0);

    const QStringList started = log->startedSoFar();
    for (const QUrl &folder : std::as_const(unfolded)) {
        const QUrl parent = parentLocation(folder);
        // An unfolded folder under a folded parent would be a row that can never show.
        EXPECT_TRUE(parent == big || unfolded.contains(parent)) << folder.toString().toStdString();
        // Reached only once its parent's listing was there.
        EXPECT_LT(started.indexOf(parent.toLocalFile()), started.indexOf(folder.toLocalFile())) << folder.toString().toStdString();
    }
    // Siblings in sort order: what was unfolded of a folder's subfolders is a first part of them.
    for (const QUrl &parent : pane->expandedFolders()) {
        QStringList names = QDir(parent.toLocalFile()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Set at the first sibling that is not unfolded; from then on none may be. With m0 and m1
        // unfolded and m2 not, an unfolded m3 fails. The names differ in a single digit, so
        // sorting by name here gives the order the pane uses.
        bool gap = false;
        for (const QString &name : names) {
            const bool isUnfolded = unfolded.contains(local(parent.toLocalFile() + QLatin1Char('/') + name));
            EXPECT_FALSE(gap && isUnfolded) << parent.toString().toStdString() << " " << name.toStdString();
            gap = gap || !isUnfolded;
        }
    }
    // The deep steps of a turn share their re-aims: far fewer than the folders unfolded.
    EXPECT_LT(pane->watches - watchesBefore, 100);

    const QUrl other = local(tree("other"));
    // The first request ended with a budget of 0, so without a reset nothing below other would
    // unfold.
    ASSERT_TRUE(unfoldAndSettle(*pane, other, true));
    int underOther = 0;
    for (const QUrl &folder : pane->expandedFolders())
        underOther += liesInside(folder, other) ? 1 : 0;
    // As with big, other itself is not part of the count.
    EXPECT_EQ(underOther, BrowserState::kDeepUnfoldBudget);
}

TEST_F(PaneOutline, DeepStepsOfOneTurnReAimTheWatcherOnce)
{
    tree.dir(QStringLiteral("r/p/a/a1"));
    tree.dir(QStringLiteral("r/p/b/b1"));
    tree.dir(QStringLiteral("r/p/c"));
    auto pane = paneAt(tree("r"));
    const QUrl p = local(tree("r/p"));
    ASSERT_TRUE(unfoldAndSettle(*pane, p));
    ASSERT_TRUE(unfoldAndSettle(*pane, local(tree("r/p/a"))));
    ASSERT_TRUE(unfoldAndSettle(*pane, local(tree("r/p/b"))));
    // Lets re-aims queued by the three unfolds run first, so they are not added to the one counted
    // below.
    runQueuedCalls();

    // a and b have their children already: a1 and b1 unfold in this very call, in two deep
    // steps, and c as well.
    const int watches = pane->watches;
    pane->unfold(itemAt(*pane, p), true);
    // The request is only noted here. The watcher moves once the queue runs, by which time both
    // deep steps have added their folders.
    EXPECT_TRUE(pane->outlineWatchPending());
    EXPECT_EQ(pane->watches, watches);
    runQueuedCalls();
    EXPECT_FALSE(pane->outlineWatchPending());
    EXPECT_EQ(pane->watches, watches + 1);
    ASSERT_TRUE(settle(*pane));
    // p, a, b, c, a1 and b1.
    EXPECT_EQ(pane->expandedFolders().size(), 6);
}

// ---- Memory -------------------------------------------------------------------------------------

TEST_F(PaneOutline, ArrivingAtAFolderInAnyPaneRestoresItsOutlineButNotAVanishedChild)
{
    tree.dir(QStringLiteral("r/a/inner"));
    tree.dir(QStringLiteral("r/b"));
    tree.dir(QStringLiteral("elsewhere"));
    const QUrl a = local(tree("r/a")), inner = local(tree("r/a/inner")), b = local(tree("r/b"));
    {
        // This pane is gone before the second one is made, so the second can only get the outline
        // from the shared memory.
        auto first = paneAt(tree("r"));
        ASSERT_TRUE(unfoldAndSettle(*first, a));
        ASSERT_TRUE(unfoldAndSettle(*first, inner));
        ASSERT_TRUE(unfoldAndSettle(*first, b));
        // Leaving clears the outline and saves nothing more.
        ASSERT_TRUE(navigateAndWait(*first, local(tree("elsewhere"))));
        // Only the pane's own copy is cleared; the memory keeps the entry, which the return to r
        // below depends on.
        EXPECT_TRUE(first->expandedFolders().isEmpty());
        EXPECT_TRUE(first->outlineChildren().isEmpty());
        ASSERT_TRUE(navigateAndWait(*first, local(tree("r"))));
        ASSERT_TRUE(settle(*first));
        EXPECT_EQ(first->expandedFolders(), (QSet<QUrl>{a, inner, b}));
        // The children are not remembered, only which folders were unfolded, so all three had to
        // be listed again.
        EXPECT_EQ(first->outlineChildren().size(), 3);
    }
    // Removed while no pane shows r, so the memory still names b, and the second pane has to drop
    // it on arrival.
    ASSERT_TRUE(QDir(tree("r/b")).removeRecursively());
    auto second = paneAt(tree("r"));
    ASSERT_TRUE(settle(*second));
    EXPECT_EQ(second->expandedFolders(), (QSet<QUrl>{a, inner}));
    EXPECT_EQ(namesOf(second->outlineChildren().value(inner)), QStringList{});
    EXPECT_EQ(namesOf(second->outlineChildren().value(a)), QStringList{"inner"});
}

TEST_F(PaneOutline, SwitchingToTheListViewListsTheRestoredFoldersThatHaveNoChildren)
{
    tree.dir(QStringLiteral("r/a/x"));
    const QUrl a = local(tree("r/a"));
    {
        auto first = paneAt(tree("r"));
        ASSERT_TRUE(unfoldAndSettle(*first, a));
    }
    auto grid = paneAt(tree("r"), ViewMode::grid);
    runQueuedCalls();
    // The grid takes over the unfolded set without listing anything, so the outline is ready if
    // the view changes.
    EXPECT_EQ(grid->expandedFolders(), QSet<QUrl>{a});
    EXPECT_TRUE(grid->outlineLoads().isEmpty()) << "the grid lists no children";
    EXPECT_TRUE(grid->outlineChildren().isEmpty());
    const int watches = grid->watches;
    // The switch alone has to start the missing listings; no reload follows.
    grid->setViewMode(ViewMode::list);
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(namesOf(grid->outlineChildren().value(a)), QStringList{"x"});
    // The restored folder now needs watching as well, so the watcher must be aimed again.
    EXPECT_GT(grid->watches, watches);
}

TEST_F(PaneOutline, AReloadListsEveryUnfoldedFolderAgainAndAFailedLoadClearsTheOutline)
{
    tree.dir(QStringLiteral("r/a/b"));
    tree.dir(QStringLiteral("r/c"));
    auto pane = paneAt(tree("r"));
    ASSERT_TRUE(unfoldAndSettle(*pane, local(tree("r/a")), true));
    ASSERT_TRUE(unfoldAndSettle(*pane, local(tree("r/c"))));
    const qsizetype before = log->startedSoFar().size();
    ASSERT_TRUE(loadAndWait(*pane));
    ASSERT_TRUE(settle(*pane));
    QStringList again = log->startedSoFar().mid(before);
    again.sort();
    // The folder itself and its three unfolded folders, one listing each. Sorted, since their
    // order is not fixed.
    EXPECT_EQ(again, (QStringList{tree("r"), tree("r/a"), tree("r/a/b"), tree("r/c")}));
    EXPECT_EQ(pane->expandedFolders().size(), 3);

    log->fail(tree("r"));
    // A load that ends in an error counts as finished too, so the wait still succeeds; the error
    // is checked next.
    ASSERT_TRUE(loadAndWait(*pane));
    ASSERT_TRUE(waitUntil([&] { return pane->loadError().has_value(); }));
    EXPECT_TRUE(pane->expandedFolders().isEmpty());
    EXPECT_TRUE(pane->outlineChildren().isEmpty());
    EXPECT_TRUE(pane->outlineLoads().isEmpty());
    // The memory keeps the folder's outline for a later visit.
    EXPECT_EQ(OutlineMemory::shared().outline(folderKey(local(tree("r")))).unfolded.size(), 3);
}

TEST_F(PaneOutline, NothingLeftUnfoldedForgetsTheFolderInTheMemory)
{
    tree.dir(QStringLiteral("r/a"));
    auto pane = paneAt(tree("r"));
    const QUrl a = local(tree("r/a"));
    ASSERT_TRUE(unfoldAndSettle(*pane, a));
    const QString key = folderKey(local(tree("r")));
    EXPECT_TRUE(OutlineMemory::shared().order().contains(key));
    // A deep fold, so a leaves neither an unfolded nor a folded-away entry behind and nothing is
    // left worth keeping for r.
    pane->fold(a, true);
    EXPECT_FALSE(OutlineMemory::shared().order().contains(key));
}

TEST_F(PaneOutline, TheOutlineCounterWrapsFromTheLargestIntToTheSmallest)
{
    tree.dir(QStringLiteral("r/a"));
    auto pane = paneAt(tree("r"));
    // Puts the counter one step before the overflow. Adding one to the largest int is undefined in
    // C++, so the step must wrap explicitly to give the smallest.
    pane->setOutlineRevisionForTesting(INT_MAX);
    pane->unfold(itemAt(*pane, local(tree("r/a"))), false);
    // Read straight after the unfold, which steps once by itself. The listing has had no chance to
    // add a second step.
    EXPECT_EQ(pane->outlineRevision(), INT_MIN);
}

// ---- With the pane's own watcher ------------------------------------------------------------------

class PaneOutlineWatched : public LivePaneTest
{
};

TEST_F(PaneOutlineWatched, AChangeInsideAnUnfoldedFolderShowsAmongItsChildren)
{
    TempTree tree;
    tree.file(QStringLiteral("r/sub/old.txt"), "o");
    LivePane pane(local(tree("r")));
    pane.setViewMode(ViewMode::list);
    ASSERT_TRUE(loadAndWait(pane));
    const QUrl sub = local(tree("r/sub"));
    pane.unfold(*pane.item(QStringLiteral("sub")), false);
    ASSERT_TRUE(waitUntil([&] { return pane.outlineChildren().contains(sub); }));
    // The watcher has to cover both folders before the file is made; a change made earlier could
    // go unseen.
    ASSERT_TRUE(pane.watcherSettled(2)) << "the listed folder and the unfolded one";

    change(QStringLiteral("touch"), {tree("r/sub/new.txt")});
    // No reload is asked for here: the new name can only arrive through the watcher.
    ASSERT_TRUE(waitUntil([&] { return namesOf(pane.outlineChildren().value(sub)).contains(QStringLiteral("new.txt")); }));
    EXPECT_EQ(namesOf(pane.outlineChildren().value(sub)), lsNames(tree("r/sub"), false));

    // Folded, it is no longer watched.
    pane.fold(sub, false);
    // Only the pane's own folder is left to watch.
    EXPECT_TRUE(pane.watcherSettled(1));
}
