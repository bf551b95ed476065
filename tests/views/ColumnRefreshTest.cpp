/*
 * Checks how the chain of columns follows changes made around it: renamed or deleted folders, the
 * pane's new listings and selection, cloud arrivals, drops and reloads that fail. Where the disk
 * is changed, that happens before the pane or the view is told, because the reloads read the disk.
 * The tests then wait for a count of finished loads or run queued calls before they look at column
 * URLs, items and selections. The view's `loads` records the requested listings in order, and its
 * gate holds listings back until a test releases them.
 */
#include "ColumnsTestSupport.h"

using namespace wf;
using namespace wf::test;

namespace {

class ColumnRefresh : public ColumnsTest
{
protected:
    /// Renames a folder of the tree with mv and tells the pane, as the app's rename does.
    void renameFolder(const QString &from, const QString &to)
    {
        // A failed assertion leaves only this helper, so the pane is not told of a rename that did
        // not happen.
        ASSERT_EQ(run(QStringLiteral("mv"), {tree(from), tree(to)}).exitCode, 0);
        // The fresh identifier makes each announcement distinct, even one between the same two
        // names.
        pane->setLastFolderRename(BrowserState::FolderRename{at(from), at(to), QUuid::createUuid()});
    }

    QSet<QUrl> selected(int column) const { return view->columns()[column].selectedURLs; }
};

} // namespace

TEST_F(ColumnRefresh, ARenameRewritesTheColumnsAtAndUnderItAndReloadsThemWithTheParent)
{
    select(QStringLiteral("a"), 0);
    select(QStringLiteral("a/b"), 1);
    select(QStringLiteral("a/b/b.txt"), 2);
    // Taken before the rename, so the wait below counts only the loads it causes: the parent and
    // the two moved columns.
    const int before = view->finishedLoads;

    renameFolder(QStringLiteral("a"), QStringLiteral("renamed"));
    ASSERT_TRUE(waitUntil([&] { return view->finishedLoads == before + 3; }));

    EXPECT_EQ(urls(), (QList<QUrl>{at(""), at("renamed"), at("renamed/b")}));
    // The reloads run from the parent down, in the order of the columns.
    EXPECT_EQ(view->loads.mid(view->loads.size() - 3), (QList<QUrl>{at(""), at("renamed"), at("renamed/b")}));
    EXPECT_EQ(selected(0), QSet<QUrl>{at("renamed")});
    EXPECT_EQ(selected(1), QSet<QUrl>{at("renamed/b")});
    // b.txt has no column of its own, yet its URL lies under the renamed folder and has to be
    // rewritten too, or the selection would match no row.
    EXPECT_EQ(selected(2), QSet<QUrl>{at("renamed/b/b.txt")});
    // The reloads read the disk: the parent lists the new name, the moved columns their files.
    EXPECT_TRUE(shownNames(view->columns()[0]).contains(QStringLiteral("renamed")));
    EXPECT_FALSE(shownNames(view->columns()[0]).contains(QStringLiteral("a")));
    EXPECT_EQ(view->columns()[2].shown.constLast().url, at("renamed/b/b.txt"));
}

TEST_F(ColumnRefresh, ThePanesNewListingTrimsTheChainWhenTheNextFolderIsGone)
{
    openChain();
    select(QStringLiteral("a/b/c/deep.txt"), 3);
    // Makes sure a preview is open first; otherwise its absence at the end would prove nothing.
    ASSERT_TRUE(view->previewItem());
    ASSERT_EQ(run(QStringLiteral("rm"), {QStringLiteral("-rf"), tree("a")}).exitCode, 0);

    // Only the root is listed again. The missing `a` in that listing must close the three columns
    // below it, together with the preview and the selection that led there.
    ASSERT_TRUE(navigateAndWait(*pane, at("")));
    runQueuedCalls();

    EXPECT_EQ(urls(), QList<QUrl>{at("")});
    EXPECT_FALSE(view->previewItem());
    EXPECT_FALSE(shownNames(view->columns()[0]).contains(QStringLiteral("a")));
    EXPECT_TRUE(selected(0).isEmpty());
}

TEST_F(ColumnRefresh, TheLastColumnAdoptsThePanesSelectionOnlyWhenItShowsAllOfIt)
{
    tree.file(QStringLiteral("script.py"), "print()\n");
    ASSERT_TRUE(loadAndWait(*pane));
    runQueuedCalls();
    // Hides script.py from the column while the pane still lists it, which lets the pane select
    // something the column cannot show.
    view->setActiveColumnFilter(KindFilter::documents);
    ASSERT_FALSE(shownNames(view->columns()[0]).contains(QStringLiteral("script.py")));

    struct Case {
        const char *name;
        QSet<QUrl> paneSelection;
        QSet<QUrl> columnSelection; ///< before the pane lists again
        QSet<QUrl> expected;
    } const cases[] = {
        {"all shown", {at("file.txt"), at("other.txt")}, {at("file.txt")}, {at("file.txt"), at("other.txt")}},
        {"one filtered out", {at("file.txt"), at("script.py")}, {at("other.txt"), at("gone.txt")}, {at("other.txt")}},
    };
    for (const Case &c : cases) {
        // The column gets its selection first and the pane's is set afterwards, so the two differ
        // when the listing arrives. In the second case script.py is hidden, so the column refuses
        // the pane's selection and keeps its own, less gone.txt, which is not in the listing.
        view->selectionChanged(c.columnSelection, 0, false);
        pane->setSelection(c.paneSelection);
        view->paneItemsChanged(pane->items());
        EXPECT_EQ(selected(0), c.expected) << c.name;
    }
}

TEST_F(ColumnRefresh, AListedURLSpelledDifferentlyStillFindsItsColumn)
{
    tree.file(QStringLiteral("new.txt"));
    const FileItemReader::Listing fresh = FileItemReader::listFolderNow(at(""), false, false);
    ASSERT_TRUE(fresh);
    // A trailing slash and a “/./” name the same folder, but as plain strings they differ from the
    // column's URL.
    for (const QString &spelling : {tree.path() + QStringLiteral("/"), tree.path() + QStringLiteral("/./")}) {
        // Emptied each time, so that new.txt can only come from the listing matched under this
        // spelling.
        view->setItems({}, 0);
        pane->setListedURL(QUrl::fromLocalFile(spelling));
        view->paneItemsChanged(*fresh);
        EXPECT_TRUE(shownNames(view->columns()[0]).contains(QStringLiteral("new.txt"))) << qPrintable(spelling);
    }
}

TEST_F(ColumnRefresh, CloudArrivalsReplaceOnlyItemsWithTheSameURL)
{
    // Starts from the pane's items and makes three differences: other.txt is missing, file.txt has
    // a new cloud state and stranger.txt is new. Only the second may reach the column, because an
    // arrival updates rows and neither adds nor removes them.
    QList<FileItem> arrived = pane->items();
    const auto gone = std::find_if(arrived.begin(), arrived.end(), [&](const FileItem &item) { return item.url == at("other.txt"); });
    ASSERT_NE(gone, arrived.end());
    arrived.erase(gone);
    for (FileItem &item : arrived) {
        if (item.url == at("file.txt"))
            item.isCloudEvicted = false;
    }
    arrived.append(itemAt(tree("stranger.txt")));
    pane->setItems(arrived);
    view->cloudItemsArrived();

    const QList<FileItem> &column = view->columns()[0].items;
    const auto named = [&](const char *name) {
        return std::find_if(column.cbegin(), column.cend(), [&](const FileItem &item) { return item.name == QLatin1String(name); });
    };
    ASSERT_NE(named("file.txt"), column.cend());
    EXPECT_EQ(named("file.txt")->isCloudEvicted, std::optional<bool>(false));
    EXPECT_NE(named("other.txt"), column.cend()); // kept until the next reload
    EXPECT_EQ(named("stranger.txt"), column.cend());
}

TEST_F(ColumnRefresh, ADropReloadsTheChangedFoldersColumnsOneAfterAnother)
{
    openChain();
    // From here on listings are held until released, which makes their order visible.
    view->gated = true;
    const qsizetype loadsBefore = view->loads.size();

    // An empty answer means that no folder changed.
    view->dropAnswer = {};
    view->dropIntoColumn({at("file.txt")}, at("a/b"), false);
    runQueuedCalls();
    EXPECT_EQ(view->drops, QList<QUrl>{at("a/b")});
    EXPECT_EQ(view->loads.size(), loadsBefore); // refused: nothing reloads

    ASSERT_EQ(run(QStringLiteral("touch"), {tree("a/b/dropped.txt"), tree("dropped.txt")}).exitCode, 0);
    // The answer names a/b first, yet the root is listed first: the order comes from the columns
    // and not from the answer.
    view->dropAnswer = {at("a/b"), at("")};
    view->dropIntoColumn({at("z/z.txt")}, at("a/b"), false);
    ASSERT_TRUE(waitUntil([&] { return view->held.size() == 1; }));
    EXPECT_EQ(view->loads.mid(loadsBefore), QList<QUrl>{at("")});
    view->release(at(""));
    // The second listing starts only once the first has arrived.
    ASSERT_TRUE(waitUntil([&] { return view->held.size() == 1 && view->held[0].first == at("a/b"); }));
    // The root's column already shows the new file while the listing of a/b is still held, so each
    // result is applied as it arrives.
    EXPECT_TRUE(shownNames(view->columns()[0]).contains(QStringLiteral("dropped.txt")));
    view->release(at("a/b"));
    ASSERT_TRUE(waitUntil([&] { return shownNames(view->columns()[2]).contains(QStringLiteral("dropped.txt")); }));
    EXPECT_EQ(view->loads.mid(loadsBefore), (QList<QUrl>{at(""), at("a/b")}));
    EXPECT_EQ(urls().size(), 4);
}

TEST_F(ColumnRefresh, RecentsRefreshesItsOnlyColumnWhenItsLoadEnds)
{
    fakes.answerRecents = {itemAt(tree("file.txt")), itemAt(tree("a"))};
    // Marked as a directory so that selecting it in the second case opens another column.
    fakes.answerRecents[1].isDirectory = true;
    ASSERT_TRUE(navigateAndWait(*pane, RecentsCache::pageURL()));
    runQueuedCalls();
    ASSERT_EQ(urls(), QList<QUrl>{RecentsCache::pageURL()});

    struct Case {
        const char *name;
        bool twoColumns;
        bool refreshed;
    } const cases[] = {{"one column", false, true}, {"two columns", true, false}};
    for (const Case &c : cases) {
        if (c.twoColumns) {
            select(QStringLiteral("a"), 0);
            // Puts the pane back on Recents, so the load below is again one of Recents and the
            // second column is what differs.
            pane->setCurrentURL(RecentsCache::pageURL());
        }
        // The item is named after the case, so finding it in the column shows that this very load
        // was taken over.
        fakes.answerRecents.append(itemAt(tree(QString::fromLatin1(c.name))));
        ASSERT_TRUE(loadAndWait(*pane));
        runQueuedCalls();
        EXPECT_EQ(shownNames(view->columns()[0]).contains(QString::fromLatin1(c.name)), c.refreshed) << c.name;
    }
}

TEST_F(ColumnRefresh, AFailedReloadKeepsAGoodListingUnlessTheFolderMoved)
{
    select(QStringLiteral("a"), 0);
    select(QStringLiteral("a/note.txt"), 1);
    const QStringList before = shownNames(view->columns()[1]);
    // The fault refers to this variable, so assigning it another path later moves the failure
    // there without installing a new fault.
    QString failing = platform::canonicalPath(tree("a"));
    FileItemReader::setListingFaultForTesting([&failing](const QString &path) -> std::optional<platform::PosixError> {
        if (path == failing)
            return platform::PosixError::fromErrno(EIO);
        return std::nullopt;
    });

    // A drop's reload of the same folder fails: the column keeps what it had.
    int finished = view->finishedLoads;
    view->reloadColumns({at("a")});
    ASSERT_TRUE(waitUntil([&] { return view->finishedLoads == finished + 1; }));
    EXPECT_EQ(shownNames(view->columns()[1]), before);
    EXPECT_EQ(selected(1), QSet<QUrl>{at("a/note.txt")});
    EXPECT_FALSE(view->columns()[1].loadError);

    // After a rename the old listing names the old place: the failure shows instead.
    failing = platform::canonicalPath(tree("moved"));
    finished = view->finishedLoads;
    renameFolder(QStringLiteral("a"), QStringLiteral("moved"));
    // Two loads end: the parent's, which succeeds, and the moved folder's, which fails.
    ASSERT_TRUE(waitUntil([&] { return view->finishedLoads == finished + 2; }));
    EXPECT_EQ(view->columns()[1].url, at("moved"));
    EXPECT_TRUE(view->columns()[1].items.isEmpty());
    EXPECT_EQ(view->columns()[1].loadError, platform::PosixError::fromErrno(EIO).description);
    // The fault is static and refers to a local variable, so it is removed before the test ends.
    FileItemReader::setListingFaultForTesting({});
}

TEST_F(ColumnRefresh, TwoRenamesInOneTurnAreBothFollowed)
{
    select(QStringLiteral("a"), 0);
    select(QStringLiteral("a/b"), 1);
    ASSERT_EQ(run(QStringLiteral("mv"), {tree("a"), tree("first")}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("mv"), {tree("first"), tree("second")}).exitCode, 0);
    // No events run between the two announcements, and the second starts from the name the first
    // one introduced. Keeping only the latest would leave the columns at `a`, which the second
    // rename does not mention.
    pane->setLastFolderRename(BrowserState::FolderRename{at("a"), at("first"), QUuid::createUuid()});
    pane->setLastFolderRename(BrowserState::FolderRename{at("first"), at("second"), QUuid::createUuid()});

    // Waiting for the URLs alone would be too early: they can be rewritten before the last
    // column's items have been listed.
    ASSERT_TRUE(waitUntil([&] { return urls() == QList<QUrl>{at(""), at("second"), at("second/b")} && !view->columns()[2].items.isEmpty(); }));
    EXPECT_EQ(selected(0), QSet<QUrl>{at("second")});
    EXPECT_EQ(selected(1), QSet<QUrl>{at("second/b")});
    // The first rename's reloads name a place that no column shows any more: dropped.
    EXPECT_FALSE(view->columns()[1].loadError);
    EXPECT_EQ(shownNames(view->columns()[1]), (QStringList{"b", "x", "note.txt"}));
}
