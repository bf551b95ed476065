// The selection actions that change files: New Folder with Selection in a real folder,
// duplicates, the routes of Move to Trash and of deleting, drops onto a folder, and panes that
// close while such work waits.

#include "SelectionTestSupport.h"

#include "operations/TrashFolders.h"
#include "support/RecordingIslandNotices.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <QCoro/QCoroTask>

using namespace wf;
using namespace wf::test;

namespace {

QList<FileItem> entriesAt(const QList<QUrl> &urls)
{
    QList<FileItem> items;
    for (const QUrl &url : urls)
        items << entryAt(url);
    return items;
}

} // namespace

// ---- New Folder with Selection ----------------------------------------------------------------

class PaneSelectionNewFolderWithSelection : public SelectionTest
{
};

TEST_F(PaneSelectionNewFolderWithSelection, MovesTheSelectionIntoAFreeNameAsOneUndoStep)
{
    TempTree tree;
    tree.dir(QStringLiteral("New Folder With Items"));
    const QUrl a = platform::fileUrl(tree.file(QStringLiteral("a.txt")));
    const QUrl b = platform::fileUrl(tree.file(QStringLiteral("b.txt")));
    RecordingHost host;
    auto pane = paneAt(platform::fileUrl(tree.path()), entriesAt({b, a}), {a, b}, &host);
    // The move registers its undo over two turns, as a queued transfer does.
    whileTransferring = [&](const QList<QUrl> &, const QUrl &, platform::UndoManager *undo) {
        undo->registerUndo(&host, [] {});
        runQueuedCalls();
        undo->registerUndo(&host, [] {});
    };
    const int refreshes = pane->refreshToken();

    pane->newFolderWithSelection();
    finishTasks();

    const QUrl made = platform::fileUrl(tree(QStringLiteral("New Folder With Items 2")));
    EXPECT_TRUE(QFileInfo(made.toLocalFile()).isDir());
    ASSERT_EQ(ops(), QStringList{QStringLiteral("transfer")});
    EXPECT_EQ(calls[0].urls, (QList<QUrl>{a, b}));
    EXPECT_EQ(calls[0].target, made);
    EXPECT_EQ(calls[0].kind, FileTransferKind::copy);
    EXPECT_TRUE(calls[0].insideGrouping);
    EXPECT_EQ(calls[0].undo, &host.undo());
    EXPECT_EQ(host.undo().undoCount(), 1);
    EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("New Folder with Selection"));
    EXPECT_EQ(host.undo().groupingLevel(), 0);
    EXPECT_EQ(pane->selection(), QSet<QUrl>{made});
    EXPECT_EQ(pane->renamingURL(), made);
    EXPECT_TRUE(pane->renamingFreshlyCreated());
    EXPECT_EQ(pane->refreshToken(), refreshes + 1);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(PaneSelectionNewFolderWithSelection, AFolderThatCannotBeMadeBeepsAndOpensNoUndoGroup)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.file(QStringLiteral("a.txt")));
    RecordingHost host;
    // The shown folder has gone: nothing can be created in it.
    auto pane = paneAt(platform::fileUrl(tree(QStringLiteral("gone"))), entriesAt({a}), {a}, &host);
    pane->newFolderWithSelection();
    finishTasks();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(ops(), QStringList());
    EXPECT_EQ(host.undo().groupingLevel(), 0);
    EXPECT_EQ(pane->selection(), QSet<QUrl>{a});
}

TEST_F(PaneSelectionNewFolderWithSelection, APaneClosedDuringTheMoveLetsTheMoveAndItsUndoStepFinish)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.file(QStringLiteral("a.txt")));
    RecordingHost host;
    auto pane = paneAt(platform::fileUrl(tree.path()), entriesAt({a}), {a}, &host);
    whileTransferring = [&](const QList<QUrl> &, const QUrl &, platform::UndoManager *undo) {
        undo->registerUndo(&host, [] {});
        pane.reset();
    };
    pane->newFolderWithSelection();
    finishTasks();
    EXPECT_EQ(pane, nullptr);
    EXPECT_EQ(ops(), QStringList{QStringLiteral("transfer")});
    EXPECT_EQ(host.undo().groupingLevel(), 0);
    EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("New Folder with Selection"));
}

// ---- Duplicate --------------------------------------------------------------------------------

class PaneSelectionDuplicate : public SelectionTest
{
};

TEST_F(PaneSelectionDuplicate, AwaitsEachCopyThenSelectsTheCopiesAndBeepsOnlyWhenNoneWasMade)
{
    const QUrl here = local(QStringLiteral("/data/docs"));
    const QUrl elsewhere = local(QStringLiteral("/data/music"));
    const QUrl a = local(QStringLiteral("/data/docs/a.txt"));
    const QUrl b = local(QStringLiteral("/data/docs/b.txt"));
    const QSet<QUrl> bothCopies{local(QStringLiteral("/data/docs/a.txt copy")), local(QStringLiteral("/data/docs/b.txt copy"))};
    struct Case {
        const char *name;
        QSet<QUrl> failing;
        bool movesOn; ///< the person goes elsewhere before the copies are made
        QSet<QUrl> selectedAfter;
        int beeps;
        int reloads;
    };
    const Case cases[] = {
        {"both copied", {}, false, bothCopies, 0, 1},
        {"one failing is skipped", {a}, false, {local(QStringLiteral("/data/docs/b.txt copy"))}, 0, 1},
        {"all failing", {a, b}, false, {a, b}, 1, 1},
        {"the pane went elsewhere meanwhile: copied, nothing selected there", {}, true, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        auto pane = paneAt(here, entriesAt({a, b}), {a, b}, &host);
        calls.clear();
        platform::resetBeepCount();
        duplicateFailures = c.failing;
        const int refreshes = pane->refreshToken();
        pane->duplicateSelection();
        EXPECT_TRUE(calls.isEmpty()) << "nothing is copied inside the command";
        if (c.movesOn)
            pane->navigate(elsewhere);
        finishTasks();
        EXPECT_EQ(ops(), (QStringList{QStringLiteral("duplicate"), QStringLiteral("duplicate")}));
        EXPECT_EQ(calls.value(0).undo, &host.undo());
        // Each duplicate is awaited in turn on the GUI thread; the copy itself runs on the pool.
        EXPECT_TRUE(calls.value(0).onGuiThread);
        EXPECT_TRUE(calls.value(1).onGuiThread);
        EXPECT_EQ(pane->selection(), c.selectedAfter);
        EXPECT_EQ(platform::beepCount(), c.beeps);
        EXPECT_EQ(pane->refreshToken(), refreshes + c.reloads);
    }
}

// ---- Move to Trash and deleting ---------------------------------------------------------------

class PaneSelectionTrash : public SelectionTest
{
};

TEST_F(PaneSelectionTrash, RoutesByWhereTheItemsLie)
{
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("share"));
    const MountTable table(tree.file(QStringLiteral("mountinfo"),
                                     "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "41 1 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(const_cast<MountTable *>(&table));
    const QString trash = homeTrashURL().toLocalFile();

    struct Case {
        const char *name;
        QUrl shown;
        QList<QUrl> items;
        QStringList ops;
        bool reloads;
        bool confirmed = false; ///< what the remote deletion was told
    };
    const QUrl phone(QStringLiteral("wrenfold-device://phone-1/DCIM"));
    const QUrl server(QStringLiteral("sftp://me@host/home/me"));
    const QStringList deletesForGood{QStringLiteral("confirmDeletion"), QStringLiteral("deleteImmediately"), QStringLiteral("recentsRemove")};
    const Case cases[] = {
        {"photos on a phone", phone, {QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM/IMG_1.JPG"))},
         {QStringLiteral("deleteDevicePhotos")}, false},
        {"a server folder asks on the remote side", server, {QUrl(QStringLiteral("sftp://me@host/home/me/a.txt"))},
         {QStringLiteral("remote.deleteItems")}, false},
        {"items all in the Trash", local(trash), {local(trash + QStringLiteral("/x.txt")), local(trash + QStringLiteral("/y.txt"))},
         deletesForGood, true},
        {"an item on a network share", platform::fileUrl(share),
         {local(tree.path() + QStringLiteral("/b.txt")), local(share + QStringLiteral("/a.txt"))}, deletesForGood, true},
        {"ordinary items", platform::fileUrl(tree.path()),
         {local(tree.path() + QStringLiteral("/a.txt")), local(trash + QStringLiteral("/x.txt"))},
         {QStringLiteral("moveToTrash"), QStringLiteral("recentsRemove")}, true},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        auto pane = paneAt(c.shown, entriesAt(c.items), c.items, &host);
        calls.clear();
        const int refreshes = pane->refreshToken();
        pane->moveSelectionToTrash();
        finishTasks();
        EXPECT_EQ(ops(), c.ops) << c.name;
        for (const ServiceCall &call : std::as_const(calls))
            EXPECT_EQ(QSet<QUrl>(call.urls.begin(), call.urls.end()), QSet<QUrl>(c.items.begin(), c.items.end())) << c.name << " " << call.op.toStdString();
        if (const ServiceCall *remote = find(QStringLiteral("remote.deleteItems"))) {
            EXPECT_FALSE(remote->flag) << c.name;
            EXPECT_EQ(remote->pane, pane.get()) << c.name;
        }
        if (const ServiceCall *trashing = find(QStringLiteral("moveToTrash"))) {
            EXPECT_EQ(trashing->name, QStringLiteral("Move to Trash")) << c.name;
            EXPECT_EQ(trashing->undo, &host.undo()) << c.name;
            EXPECT_TRUE(trashing->insideGrouping) << c.name;
        }
        EXPECT_EQ(pane->refreshToken(), refreshes + (c.reloads ? 1 : 0)) << c.name;
        EXPECT_EQ(platform::beepCount(), 0) << c.name;
    }
}

TEST_F(PaneSelectionTrash, AHomeOnAShareKeepsItsTrash)
{
    TempTree tree;
    // The home Trash lies on an NFS share: items there are trashed; another share has none.
    const QString data = platform::deletingLastPathComponent(platform::deletingLastPathComponent(homeTrashURL().toLocalFile()));
    const QString share = tree.dir(QStringLiteral("share"));
    const MountTable table(tree.file(QStringLiteral("mountinfo"),
                                     "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "40 1 0:39 / " + data.toUtf8() + " rw - nfs4 server:/home rw\n"
                                     "41 1 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(const_cast<MountTable *>(&table));
    const struct Case {
        const char *name;
        QUrl shown;
        QList<QUrl> items;
        QStringList ops;
    } cases[] = {
        {"on the home Trash's share", local(data + QStringLiteral("/docs")), {local(data + QStringLiteral("/docs/a.txt"))},
         {QStringLiteral("moveToTrash"), QStringLiteral("recentsRemove")}},
        {"on another share", local(share), {local(share + QStringLiteral("/a.txt"))},
         {QStringLiteral("confirmDeletion"), QStringLiteral("deleteImmediately"), QStringLiteral("recentsRemove")}},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        auto pane = paneAt(c.shown, entriesAt(c.items), c.items, &host);
        calls.clear();
        pane->moveSelectionToTrash();
        finishTasks();
        EXPECT_EQ(ops(), c.ops) << c.name;
    }
}

TEST_F(PaneSelectionTrash, DeletingForGoodNeedsAYes)
{
    const QUrl server(QStringLiteral("sftp://me@host/home/me"));
    const QUrl remoteFile(QStringLiteral("sftp://me@host/home/me/a.txt"));
    const QUrl here = local(QStringLiteral("/data/docs"));
    const QUrl file = local(QStringLiteral("/data/docs/a.txt"));
    struct Case {
        const char *name;
        QUrl shown;
        QUrl item;
        bool answer;
        QStringList ops;
        bool reloads;
    };
    const Case cases[] = {
        {"no", here, file, false, {QStringLiteral("confirmDeletion")}, false},
        {"yes", here, file, true,
         {QStringLiteral("confirmDeletion"), QStringLiteral("deleteImmediately"), QStringLiteral("recentsRemove")}, true},
        {"yes on a server: the remote side deletes without asking again", server, remoteFile, true,
         {QStringLiteral("confirmDeletion"), QStringLiteral("remote.deleteItems")}, false},
    };
    for (const Case &c : cases) {
        auto pane = paneAt(c.shown, {entryAt(c.item)}, {c.item});
        calls.clear();
        confirmAnswer = c.answer;
        const int refreshes = pane->refreshToken();
        pane->deleteSelectionImmediately();
        finishTasks();
        EXPECT_EQ(ops(), c.ops) << c.name;
        if (const ServiceCall *remote = find(QStringLiteral("remote.deleteItems"))) {
            EXPECT_TRUE(remote->flag) << c.name;
        }
        EXPECT_EQ(pane->refreshToken(), refreshes + (c.reloads ? 1 : 0)) << c.name;
    }
}

TEST_F(PaneSelectionTrash, APaneClosedWhileItsTrashTaskWaitsIsNotTouched)
{
    const QUrl here = local(QStringLiteral("/data/docs"));
    const QUrl file = local(QStringLiteral("/data/docs/a.txt"));

    // Closed while the Trash works: the Trash and the Recents list still hear of it.
    auto pane = paneAt(here, {entryAt(file)}, {file});
    whileTrashing = [&] { pane.reset(); };
    pane->moveSelectionToTrash();
    finishTasks();
    EXPECT_EQ(pane, nullptr);
    EXPECT_EQ(ops(), (QStringList{QStringLiteral("moveToTrash"), QStringLiteral("recentsRemove")}));

    // Closed before the task began, and while the deletion's question was open.
    calls.clear();
    whileTrashing = {};
    auto early = paneAt(here, {entryAt(file)}, {file});
    early->moveSelectionToTrash();
    early.reset();
    finishTasks();
    EXPECT_EQ(ops(), (QStringList{QStringLiteral("moveToTrash"), QStringLiteral("recentsRemove")}));

    calls.clear();
    auto asking = paneAt(here, {entryAt(file)}, {file});
    FileOperations::setConfirmDeletionForTesting([&](const QList<QUrl> &) {
        asking.reset();
        return true;
    });
    asking->deleteSelectionImmediately();
    finishTasks();
    EXPECT_EQ(asking, nullptr);
    EXPECT_EQ(ops(), (QStringList{QStringLiteral("deleteImmediately"), QStringLiteral("recentsRemove")}));
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- Drops ------------------------------------------------------------------------------------

class PaneSelectionDrop : public SelectionTest
{
};

TEST_F(PaneSelectionDrop, ReturnsTheFoldersWhoseContentsChanged)
{
    const QUrl target = local(QStringLiteral("/data/target"));
    const QUrl entry = ArchiveBrowser::entryURL(local(QStringLiteral("/data/in/pack.zip")), QStringLiteral("doc.txt"));
    const QUrl a = local(QStringLiteral("/data/one/a.txt"));
    const QUrl b = local(QStringLiteral("/data/two/b.txt"));
    const QUrl remote(QStringLiteral("sftp://me@host/home/me/r.txt"));
    struct Case {
        const char *name;
        QList<QUrl> dropped;
        QUrl onto;
        bool forceCopy;
        QStringList ops;
        QSet<QUrl> changed;
        bool reloads;
        int beeps = 0;
        int notices = 0;
    };
    const QUrl elsewhere = QUrl::fromEncoded("file://tmp/x.txt");
    const Case cases[] = {
        {"archive entries and files", {a, entry, b}, target, false,
         {QStringLiteral("copyArchiveEntries"), QStringLiteral("transfer")},
         {target, local(QStringLiteral("/data/one")), local(QStringLiteral("/data/two"))}, true},
        {"archive entries and files, copied", {a, entry, b}, target, true,
         {QStringLiteral("copyArchiveEntries"), QStringLiteral("copy")}, {target}, true},
        {"archive entries alone", {entry}, target, false, {QStringLiteral("copyArchiveEntries")}, {target}, true},
        {"a server file fetched, a local one moved", {remote, a}, target, false,
         {QStringLiteral("remote.transfer"), QStringLiteral("transfer")}, {target, local(QStringLiteral("/data/one"))}, true},
        {"a server file alone", {remote}, target, false, {QStringLiteral("remote.transfer")}, {target}, false},
        {"onto a server folder", {a, b}, QUrl(QStringLiteral("sftp://me@host/home/me")), false,
         {QStringLiteral("remote.transfer")}, {}, false},
        {"onto a folder inside an archive", {a}, ArchiveBrowser::entryURL(local(QStringLiteral("/data/in/pack.zip")), QStringLiteral("docs")),
         false, {}, {}, false, 1},
        // Not /tmp/x.txt: x.txt on a computer called "tmp".
        {"a file of another computer left out, ours moved", {elsewhere, a}, target, false, {QStringLiteral("transfer")},
         {target, local(QStringLiteral("/data/one"))}, true, 0, 1},
        {"only a file of another computer", {elsewhere}, target, false, {}, {}, false, 0, 1},
        // Addresses of this computer that name no file on it: refused by name before any transfer.
        {"a file URL with a NUL left out, ours moved", {QUrl::fromEncoded("file:///data/one/a%00.png"), a}, target, false,
         {QStringLiteral("transfer")}, {target, local(QStringLiteral("/data/one"))}, true, 0, 1},
        {"only a file URL with a port", {QUrl::fromEncoded("file://localhost:80/data/one/a.txt")}, target, false, {}, {}, false, 0, 1},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        auto pane = paneAt(target, {}, {}, &host);
        calls.clear();
        platform::resetBeepCount();
        const int refreshes = pane->refreshToken();
        test::RecordingIslandNotices notices;
        IslandNotices::setShared(&notices);
        const QSet<QUrl> changed = QCoro::waitFor(pane->dropItems(c.dropped, c.onto, c.forceCopy));
        finishTasks();
        IslandNotices::setShared(nullptr);
        EXPECT_EQ(notices.shown.size(), c.notices) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(ops(), c.ops) << c.name;
        EXPECT_EQ(pane->refreshToken(), refreshes + (c.reloads ? 1 : 0)) << c.name;
        EXPECT_EQ(platform::beepCount(), c.beeps) << c.name;
        QList<QUrl> localSources;
        for (const QUrl &url : c.dropped) {
            if (platform::localPath(url))
                localSources << url;
        }
        for (const QString &op : {QStringLiteral("transfer"), QStringLiteral("copy")}) {
            if (const ServiceCall *moved = find(op)) {
                EXPECT_EQ(moved->urls, localSources) << c.name;
                EXPECT_EQ(moved->target, c.onto) << c.name;
                EXPECT_EQ(moved->kind, op == QLatin1String("transfer") ? std::optional(FileTransferKind::move) : std::nullopt) << c.name;
                EXPECT_TRUE(moved->insideGrouping) << c.name;
                EXPECT_EQ(moved->undo, &host.undo()) << c.name;
            }
        }
        if (const ServiceCall *entries = find(QStringLiteral("copyArchiveEntries"))) {
            EXPECT_EQ(entries->urls, QList<QUrl>{entry}) << c.name;
            EXPECT_EQ(entries->undo, &host.undo()) << c.name;
        }
    }
}

TEST_F(PaneSelectionDrop, APaneClosedDuringTheDropStillGetsItsAnswer)
{
    const QUrl target = local(QStringLiteral("/data/target"));
    const QUrl a = local(QStringLiteral("/data/one/a.txt"));
    auto pane = paneAt(target, {});
    whileTransferring = [&](const QList<QUrl> &, const QUrl &, platform::UndoManager *) { pane.reset(); };
    QCoro::Task<QSet<QUrl>> dropping = pane->dropItems({a}, target, false);
    const QSet<QUrl> changed = QCoro::waitFor(std::move(dropping));
    EXPECT_EQ(pane, nullptr);
    EXPECT_EQ(changed, (QSet<QUrl>{target, local(QStringLiteral("/data/one"))}));
}
