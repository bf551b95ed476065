// What a fresh listing does to the selection, the inline rename and the scroll target
// (followRenames), and how a pane claims the item a newly opened window must reveal
// (claimPendingReveal): as a table on the steps themselves, and through real loads.

#include "NewItemsSupport.h"

#include "sidebar/RecentsCache.h"

#include <QtTest/QSignalSpy>

using namespace wf;
using namespace wf::test;

namespace {

QList<FileItem> listingOf(const QStringList &paths)
{
    QList<FileItem> items;
    for (const QString &path : paths)
        items.append(itemAt(path));
    return items;
}

// Selections are compared as sets, so the order of the paths in a table row does not matter and a
// path written twice counts once.
QSet<QUrl> urlsOf(const QStringList &paths)
{
    QSet<QUrl> urls;
    for (const QString &path : paths)
        urls.insert(local(path));
    return urls;
}

// Lets a table row write nullptr for "no rename" or "no scroll target": it becomes an empty
// optional, while a path becomes the same kind of local URL that the pane is given.
std::optional<QUrl> maybe(const char *path)
{
    return path ? std::optional(local(QString::fromUtf8(path))) : std::nullopt;
}

} // namespace

// ---- followRenames ----------------------------------------------------------------------------

TEST_F(NewItemsTest, FollowRenamesKeepsListedEntriesAndFollowsOnlyVanishedOnesByName)
{
    // One listing arriving at a pane. The fields before the listing are the state it meets, those
    // ending in After the state expected once followRenames has run. The shown path need not be
    // the folder of the listed items, as the /w/pinned rows show.
    struct Case {
        const char *name;
        const char *shown;
        QStringList expanded;
        QStringList selection;
        const char *renaming;
        const char *reveal;
        QStringList listing;
        QStringList selectionAfter;
        const char *renamingAfter;
        const char *revealAfter;
    };
    // In the first row /w/old/a is no longer listed and the items all lie in the shown folder
    // /w/new, so the name a leads to /w/new/a. In the row with the vanished report.txt the items
    // lie in /w/one and /w/two, where an equal name does not prove that it is the same file: the
    // entry leaves the selection, while the rename and the scroll target keep their old URL.
    const Case cases[] = {
        {"shown folder renamed: everything follows by name", "/w/new",
         {}, {"/w/old/a", "/w/old/b"}, "/w/old/a", "/w/old/b",
         {"/w/new/a", "/w/new/b", "/w/new/c"},
         {"/w/new/a", "/w/new/b"}, "/w/new/a", "/w/new/b"},
        {"a deleted item leaves the selection", "/w/f",
         {}, {"/w/f/a", "/w/f/gone"}, nullptr, nullptr,
         {"/w/f/a", "/w/f/b"},
         {"/w/f/a"}, nullptr, nullptr},
        {"a child shown in the outline is kept, even when its name is listed", "/w/f",
         {"/w/f/sub"}, {"/w/f/sub/x", "/w/f/a"}, nullptr, nullptr,
         {"/w/f/sub", "/w/f/a", "/w/f/x"},
         {"/w/f/sub/x", "/w/f/a"}, nullptr, nullptr},
        {"two same-named items across folders: the chosen one stays", "/w/pinned",
         {}, {"/w/one/report.txt"}, "/w/one/report.txt", "/w/one/report.txt",
         {"/w/one/report.txt", "/w/two/report.txt"},
         {"/w/one/report.txt"}, "/w/one/report.txt", "/w/one/report.txt"},
        {"a vanished item in a listing across folders drops out, never onto a same-named file", "/w/pinned",
         {}, {"/w/old/report.txt", "/w/one/notes.txt"}, "/w/old/report.txt", "/w/old/report.txt",
         {"/w/one/report.txt", "/w/two/report.txt"},
         {}, "/w/old/report.txt", "/w/old/report.txt"},
        {"a rename whose name is no longer listed stays as it was", "/w/f",
         {}, {"/w/f/a"}, "/w/f/renamed-away", "/w/f/renamed-away",
         {"/w/f/a"},
         {"/w/f/a"}, "/w/f/renamed-away", "/w/f/renamed-away"},
        {"a rename alone still follows the renamed folder", "/w/new",
         {}, {}, "/w/old/new item", "/w/old/new item",
         {"/w/new/new item"},
         {}, "/w/new/new item", "/w/new/new item"},
        {"no selection and no rename: the scroll target is left alone", "/w/new",
         {}, {}, nullptr, "/w/old/a",
         {"/w/new/a"},
         {}, nullptr, "/w/old/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane for each row, so that no selection, rename or unfolded folder is carried over
        // from the row before.
        StepsPane pane(local(QString::fromUtf8(c.shown)));
        pane.setExpandedFolders(urlsOf(c.expanded));
        pane.setSelection(urlsOf(c.selection));
        pane.setRenamingURL(maybe(c.renaming));
        pane.setRevealTarget(maybe(c.reveal));
        // Created after setSelection, so the signal of that setup is not counted.
        QSignalSpy selectionChanges(&pane, &BrowserState::selectionChanged);

        pane.followRenames(listingOf(c.listing));

        EXPECT_EQ(pane.selection(), urlsOf(c.selectionAfter));
        EXPECT_EQ(pane.renamingURL(), maybe(c.renamingAfter));
        EXPECT_EQ(pane.revealTarget(), maybe(c.revealAfter));
        // The first row replaces both selected URLs and still counts one signal, because the new
        // selection is written as a whole. The last row moves from empty to empty and must count
        // none.
        EXPECT_EQ(selectionChanges.count(), urlsOf(c.selection) == urlsOf(c.selectionAfter) ? 0 : 1)
            << "the selection is written only when it changed";
    }
}

TEST_F(NewItemsTest, InsideUnfoldedFolderComparesParentsByFolderKey)
{
    StepsPane pane(local(QStringLiteral("/w/f")));
    EXPECT_FALSE(pane.isInsideUnfoldedFolder(local(QStringLiteral("/w/f/sub/x"))));
    pane.setExpandedFolders({QUrl(QStringLiteral("file:///w/f/sub/"))});
    EXPECT_TRUE(pane.isInsideUnfoldedFolder(local(QStringLiteral("/w/f/sub/x"))));
    // The direct parent decides: /w/f/sub/deeper is not unfolded, even though the folder around it
    // is.
    EXPECT_FALSE(pane.isInsideUnfoldedFolder(local(QStringLiteral("/w/f/sub/deeper/x"))));
    // The unfolded folder is itself an item of /w/f, so it does not count as lying inside an
    // unfolded folder.
    EXPECT_FALSE(pane.isInsideUnfoldedFolder(local(QStringLiteral("/w/f/sub"))));
}

TEST_F(NewItemsTest, ReloadAfterTheShownFolderWasRenamedFollowsTheSelectionByName)
{
    TempTree tree;
    tree.file(QStringLiteral("old/a.txt"));
    tree.file(QStringLiteral("old/b.txt"));
    LivePane pane(local(tree(QStringLiteral("old"))));
    ASSERT_TRUE(loadAndWait(pane));
    pane.setSelection({local(tree(QStringLiteral("old/a.txt"))), local(tree(QStringLiteral("old/b.txt")))});
    pane.setRenamingURL(local(tree(QStringLiteral("old/a.txt"))));

    // Another application deletes one file and renames the folder.
    change(QStringLiteral("rm"), {tree(QStringLiteral("old/b.txt"))});
    // The move comes after the deletion, so the new folder holds a.txt alone. The name b.txt leads
    // nowhere there and must leave the selection.
    change(QStringLiteral("mv"), {tree(QStringLiteral("old")), tree(QStringLiteral("new"))});
    // The reload finds the folder gone from its path and shows it where it is now.
    pane.reload();
    // Both conditions are needed: the location can change before the new listing is in place, and
    // a pane that is not loading may simply not have noticed the move yet.
    ASSERT_TRUE(waitUntil([&] { return pane.currentURL() == local(tree(QStringLiteral("new"))) && !pane.isLoading(); }));

    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(tree(QStringLiteral("new/a.txt")))});
    EXPECT_EQ(pane.renamingURL(), local(tree(QStringLiteral("new/a.txt"))));
}

TEST_F(NewItemsTest, ReloadOfRecentsKeepsTheChosenOfTwoSameNamedFiles)
{
    TempTree tree;
    const QString chosen = tree.file(QStringLiteral("one/report.txt"), "mine");
    const QString other = tree.file(QStringLiteral("two/report.txt"), "someone else's");
    // Both files stand in one listing under the same name, so the full URL is all that tells them
    // apart.
    fakes.answerRecents = {itemAt(chosen), itemAt(other)};
    LivePane pane(RecentsCache::pageURL());
    ASSERT_TRUE(loadAndWait(pane));
    pane.setSelection({local(chosen)});

    // This second load is the one under test, as the first had no selection to carry over. The
    // chosen file is still listed under its own URL, so it has to stay selected without any
    // matching by name.
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(chosen)}) << "the next Trash must act on the file chosen";
}

// ---- claimPendingReveal -------------------------------------------------------------------------

TEST_F(NewItemsTest, PendingRevealIsClaimedThroughASymlinkedFolderAndRaisesItsWindow)
{
    TempTree tree;
    tree.file(QStringLiteral("real/photo.jpg"));
    change(QStringLiteral("ln"), {QStringLiteral("-s"), tree(QStringLiteral("real")), tree(QStringLiteral("link"))});
    RecordingHost elsewhere;
    RecordingHost window;
    // The pane lists its item as link/photo.jpg, while the pending item below is written as
    // real/photo.jpg. The two folders are found to be the same only once the link is resolved.
    LivePane pane(local(tree(QStringLiteral("link"))));
    // The window to raise is found through the panes its host reports, so this list is filled
    // before the load that claims the item.
    window.panes = {&pane};
    pane.setHost(&window);
    WindowRegistry::shared().registerWindow(nullptr, &elsewhere); // the first window does not hold the pane
    WindowRegistry::shared().registerWindow(nullptr, &window);
    WindowOpenerBridge::shared().setPendingReveal(local(tree(QStringLiteral("real/photo.jpg"))));

    ASSERT_TRUE(loadAndWait(pane));

    // Selection and scroll target take the URL as listed, through the link. The pending spelling
    // under real/ would match no item of this pane.
    const QUrl listed = local(tree(QStringLiteral("link/photo.jpg")));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{listed});
    EXPECT_EQ(pane.revealTarget(), listed);
    // A claim empties the shared slot, so a later load cannot claim the same item again.
    EXPECT_FALSE(WindowOpenerBridge::shared().pendingReveal());
    EXPECT_EQ(window.raises, 1);
    EXPECT_EQ(elsewhere.raises, 0);
}

TEST_F(NewItemsTest, PendingRevealWaitsForThePaneOfItsFolder)
{
    TempTree tree;
    tree.file(QStringLiteral("real/photo.jpg"));
    tree.file(QStringLiteral("other/photo.jpg"));
    tree.file(QStringLiteral("share/real/photo.jpg"));
    // The relative target is read from the folder of the link, so share/link leads to share/real.
    change(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("real"), tree(QStringLiteral("share/link"))});
    // The second entry puts share on a cifs mount, while real and other stay on the local root.
    // The row about the link depends on this.
    useMountInfo(tree, "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                       "40 1 0:50 / " + tree(QStringLiteral("share")).toUtf8() + " rw - cifs //nas/share rw\n");

    struct Case {
        const char *name;
        QString reveal;
        QString shown;
        QStringList listing;
    };
    // Each row misses a different condition: the name matches but not the folder, the folder
    // matches but the name is not listed, or the folder would match only after resolving a link.
    const Case cases[] = {
        {"another folder holding the same name", tree(QStringLiteral("real/photo.jpg")), tree(QStringLiteral("other")),
         {tree(QStringLiteral("other/photo.jpg"))}},
        {"the right folder, the name not listed yet", tree(QStringLiteral("real/photo.jpg")), tree(QStringLiteral("real")),
         {tree(QStringLiteral("real/other.jpg"))}},
        // Resolving links there could hang on a dead share: the paths are compared as written.
        {"a link on a network mount is not resolved", tree(QStringLiteral("share/real/photo.jpg")),
         tree(QStringLiteral("share/link")), {tree(QStringLiteral("share/link/photo.jpg"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost window;
        StepsPane pane(local(c.shown));
        window.panes = {&pane};
        WindowRegistry::shared().registerWindow(nullptr, &window);
        WindowOpenerBridge::shared().setPendingReveal(local(c.reveal));

        // Called directly with a made-up listing, so no real load takes part in the result.
        pane.claimPendingReveal(listingOf(c.listing));

        // An item that is not claimed stays pending for the pane it belongs to, and the pane that
        // passed it over is left unchanged.
        EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), local(c.reveal));
        EXPECT_TRUE(pane.selection().isEmpty());
        EXPECT_FALSE(pane.revealTarget());
        EXPECT_EQ(window.raises, 0);
    }

    // The same paths off the network mount are resolved and claimed.
    StepsPane pane(local(tree(QStringLiteral("share/link"))));
    WindowOpenerBridge::shared().setPendingReveal(local(tree(QStringLiteral("share/real/photo.jpg"))));
    // Taking away the cifs entry is what turns the refusal into a claim: folder, pending item and
    // listing are those of the last row. It has to happen before claimPendingReveal, which decides
    // there whether the link may be resolved.
    useMountInfo(tree, "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    pane.claimPendingReveal(listingOf({tree(QStringLiteral("share/link/photo.jpg"))}));
    EXPECT_FALSE(WindowOpenerBridge::shared().pendingReveal());
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(tree(QStringLiteral("share/link/photo.jpg")))});
}
