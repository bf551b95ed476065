// The selection actions that open, show or refuse: the refusal rules, open and its order of
// rules on real archives and folders, several items at once, renaming, Get Info, AirDrop and
// ejecting the shown volume.

#include "SelectionTestSupport.h"

#include "archives/ArchiveJobTracker.h"
#include "model/FileItemReader.h"
#include "model/locations/FolderOpenTracker.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/TrashFolders.h"

#include <QtCore/QDir>

using namespace wf;
using namespace wf::test;

namespace {

// Reads an item from the disk rather than making one up, so kind and type come from a real file. A
// failed read is recorded with its path and a default item is returned, because the ASSERT macros
// need a function that returns nothing; the test goes on from there.
FileItem readItem(const QString &path)
{
    const std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
    EXPECT_TRUE(item.has_value()) << path.toStdString();
    return item.value_or(FileItem());
}

// Puts the name in an account folder below the mail page path, for example "/acct/invoice.pdf".
// Just the URL is built and no file is made, so it suits tests that judge an item by its path.
QUrl mailAttachment(const QString &name)
{
    return platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath) + QStringLiteral("/acct/") + name);
}

} // namespace

// ---- The selection -----------------------------------------------------------------------------

class PaneSelectedItems : public SelectionTest
{
};

// The selection is set once, and what it acts on is then worked out from the rows shown: first
// with an unfolded folder, then with a filter.
TEST_F(PaneSelectedItems, FollowTheRowsShownIncludingUnfoldedChildren)
{
    const QUrl here = local(QStringLiteral("/data/docs"));
    const QUrl folder = local(QStringLiteral("/data/docs/b"));
    const QUrl child = local(QStringLiteral("/data/docs/b/inner.txt"));
    const QUrl a = local(QStringLiteral("/data/docs/a.txt"));
    const QUrl c = local(QStringLiteral("/data/docs/c.txt"));
    // The listing and the selection are both given out of display order, so the expected a, child,
    // c can come from neither. The child is selected although it is not in the listing; it becomes
    // a row through the list view, the unfolded folder and the children supplied below.
    auto pane = paneAt(here, {entryAt(c), entryAt(folder), entryAt(a)}, {c, child, a});
    pane->setViewMode(ViewMode::list);
    pane->setExpandedFolders({folder});
    pane->setOutlineChildren({{folder, {entryAt(child)}}});
    EXPECT_EQ(FileItem::urls(pane->selectedItems()), (QList<QUrl>{a, child, c}));

    // A selected row the filter hides is not acted on.
    pane->setSearchQuery(QStringLiteral("c."));
    // Of the three selected names just "c.txt" holds "c."; "a.txt" and "inner.txt" do not. The
    // selection was not changed in between, so the difference comes from the filter.
    EXPECT_EQ(FileItem::urls(pane->selectedItems()), QList<QUrl>{c});
}

// ---- Refusals ---------------------------------------------------------------------------------

class PaneSelectionRefusals : public SelectionTest
{
};

// Runs each action in each place, nine by six, on a fresh pane. A refusal must leave no trace
// beyond its beep: no signal, no service call and the same number of selected items.
TEST_F(PaneSelectionRefusals, EachActionRefusesWhereItMakesNoSenseWithOneBeepAndNoChange)
{
    // These values index both whereNames and itemAt, so a new place must be added at the same
    // position in all three and to the list in the inner loop.
    enum Where { protectedFolder, mailStorage, archiveEntry, inTrash, nothingSelected, searching };
    const char *whereNames[] = {"protected folder", "mail storage", "archive entry", "a file in a Trash", "nothing selected", "searching"};
    enum Outcome { acts, refusesWithBeep, refusesSilently };
    struct Row {
        const char *name;
        // The item's URL is passed for inline rename, which is told which row was clicked. The
        // other actions ignore it and work from the pane's selection.
        std::function<void(BrowserState &, const QUrl &item)> run;
        // A place that is not listed here is one where the action must act without a beep, so
        // leaving one out is a claim too.
        QList<Where> refusedBy;
        bool silent = false;
    };
    // Some gaps are deliberate expectations: a file in a Trash can still be renamed, duplicated or
    // deleted, and Get Info acts with nothing selected because it then describes the folder shown.
    const Row rows[] = {
        {"rename", [](BrowserState &p, const QUrl &) { p.renameSelection(); },
         {protectedFolder, mailStorage, archiveEntry, nothingSelected, searching}},
        {"inline rename", [](BrowserState &p, const QUrl &url) { p.beginInlineRename(url); },
         {protectedFolder, mailStorage, archiveEntry, nothingSelected, searching}, true},
        {"new folder with selection", [](BrowserState &p, const QUrl &) { p.newFolderWithSelection(); },
         {protectedFolder, mailStorage, archiveEntry, inTrash, nothingSelected}},
        {"duplicate", [](BrowserState &p, const QUrl &) { p.duplicateSelection(); },
         {protectedFolder, mailStorage, archiveEntry, nothingSelected}},
        {"move to Trash", [](BrowserState &p, const QUrl &) { p.moveSelectionToTrash(); },
         {protectedFolder, mailStorage, archiveEntry, nothingSelected}},
        {"delete immediately", [](BrowserState &p, const QUrl &) { p.deleteSelectionImmediately(); },
         {protectedFolder, mailStorage, archiveEntry, nothingSelected}},
        {"open", [](BrowserState &p, const QUrl &) { p.openSelection(); }, {nothingSelected}},
        {"Quick Look", [](BrowserState &p, const QUrl &) { p.quickLookSelection(); }, {nothingSelected}},
        {"Get Info", [](BrowserState &p, const QUrl &) { p.showInfoForSelection(); }, {mailStorage, archiveEntry}},
    };

    TempTree tree;
    const QUrl plain = platform::fileUrl(tree.file(QStringLiteral("plain.txt"), "text"));
    // One URL for each place, in the order of the enum. The home folder stands for a protected
    // one. The last two places share the plain file because they differ in the pane's state, not
    // in the item.
    const QUrl itemAt[] = {
        platform::fileUrl(QDir::homePath()),
        mailAttachment(QStringLiteral("invoice.pdf")),
        ArchiveBrowser::entryURL(platform::fileUrl(tree(QStringLiteral("bundle.zip"))), QStringLiteral("inside.txt")),
        platform::fileUrl(homeTrashURL().toLocalFile() + QStringLiteral("/old.txt")),
        plain,
        plain,
    };

    for (const Row &row : rows) {
        for (const Where where : {protectedFolder, mailStorage, archiveEntry, inTrash, nothingSelected, searching}) {
            const std::string name = std::string(row.name) + " / " + whereNames[where];
            const QUrl url = itemAt[where];
            // The item is listed in all six places; for "nothing selected" just the selection is
            // left empty, so the refusal cannot come from an empty folder.
            auto pane = paneAt(platform::fileUrl(tree.path()), {entryAt(url)}, where == nothingSelected ? QList<QUrl>{} : QList<QUrl>{url});
            if (where == searching) {
                pane->setIsSearching(true);
                pane->visibleItems();
            }
            calls.clear();
            platform::resetBeepCount();
            // For example, "rename" on a file in a Trash is not listed and so acts, on an archive
            // entry it refuses with a beep, and "inline rename" on that same entry refuses
            // silently.
            const Outcome expected = !row.refusedBy.contains(where) ? acts : row.silent ? refusesSilently : refusesWithBeep;

            // Made after the pane has its listing, selection and search state, so signals from
            // that setup are not taken for effects of the action.
            const EmittedSignals emitted(pane.get());
            row.run(*pane, url);
            // Waits for work the action put off, so that a late beep or service call is counted in
            // this case and not in the next.
            finishTasks();

            // An acting case is checked just for the absence of a beep. The checks below would not
            // hold for it, since it may well emit signals or call services.
            if (expected == acts) {
                EXPECT_EQ(platform::beepCount(), 0) << name;
                continue;
            }
            EXPECT_EQ(platform::beepCount(), expected == refusesWithBeep ? 1 : 0) << name;
            EXPECT_EQ(emitted.names(), QStringList()) << name;
            EXPECT_EQ(ops(), QStringList()) << name;
            EXPECT_EQ(pane->selection().size(), where == nothingSelected ? 0 : 1) << name;
        }
    }
    // The folders the acting new-folder cases made are real; nothing else was written.
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("New Folder With Items"))).isDir());
}

// AirDrop beeps with and without a selection, while Quick Look with a file chosen reaches its
// service with that file and the pane it came from.
TEST_F(PaneSelectionRefusals, OnlyAnEmptySelectionRefusesTheActionsThatShow)
{
    // AirDrop has no sending service on Linux: it beeps for a file too, once.
    TempTree tree;
    const QUrl file = platform::fileUrl(tree.file(QStringLiteral("a.txt")));
    auto empty = paneAt(platform::fileUrl(tree.path()), {entryAt(file)});
    empty->airDropSelection();
    EXPECT_EQ(platform::beepCount(), 1);

    auto chosen = paneAt(platform::fileUrl(tree.path()), {entryAt(file)}, {file});
    // Without this reset the second AirDrop would bring the count to 2, and its single beep could
    // not be told from the first.
    platform::resetBeepCount();
    chosen->airDropSelection();
    EXPECT_EQ(platform::beepCount(), 1);
    chosen->quickLookSelection();
    // The list holds Quick Look alone, which also shows that neither AirDrop call reached a
    // service. It is an ASSERT because the next lines index the first call.
    ASSERT_EQ(ops(), QStringList{QStringLiteral("quickLook")});
    EXPECT_EQ(calls[0].urls, QList<QUrl>{file});
    EXPECT_EQ(calls[0].pane, chosen.get());
}

// ---- Opening ----------------------------------------------------------------------------------

class PaneSelectionOpen : public SelectionTest
{
};

// One item for each rule goes through open on its own pane, and the outcome is read from the
// services called, where the pane went and the beeps. The lone .gz outside mail storage is
// followed separately, since its row must appear before the work runs.
TEST_F(PaneSelectionOpen, RulesApplyInOrderToRealItems)
{
    if (!hasProgram(QStringLiteral("bsdtar")) || !hasProgram(QStringLiteral("gzip")))
        GTEST_SKIP() << "bsdtar and gzip make the archives";
    TempTree tree;
    tree.file(QStringLiteral("src/readme.txt"), "hello");
    const QString tarball = tree(QStringLiteral("backup.tar.gz"));
    // Packing from inside "src" stores the entry as "readme.txt" with no folder before it, which
    // is the entry path used for the archive entry case below.
    ASSERT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("-czf"), tarball, QStringLiteral("-C"), tree(QStringLiteral("src")), QStringLiteral("readme.txt")}).exitCode, 0);
    tree.file(QStringLiteral("notes.txt"), "some notes");
    // gzip replaces the file with its compressed form, so "notes.txt" no longer exists and its
    // name is free for the extraction at the end.
    ASSERT_EQ(run(QStringLiteral("gzip"), {tree(QStringLiteral("notes.txt"))}).exitCode, 0);
    const QString loneGz = tree(QStringLiteral("notes.txt.gz"));
    const QString folder = tree.dir(QStringLiteral("Projects"));
    const QString text = tree.file(QStringLiteral("letter.txt"), "Dear");
    const QString mailRoot = tree.dir(QStringLiteral("Mail"));
    tree.file(QStringLiteral("Mail/V10/part.txt"), "attached");
    ASSERT_EQ(run(QStringLiteral("gzip"), {tree(QStringLiteral("Mail/V10/part.txt"))}).exitCode, 0);
    const QString mailGz = tree(QStringLiteral("Mail/V10/part.txt.gz"));
    // Makes the fixture's Mail folder the mail storage. "part.txt.gz" and "notes.txt.gz" are then
    // the same kind of file and differ by where they lie: the first beeps, the second is
    // extracted.
    const platform::FixedMailStore store(mailRoot, QString());
    platform::MailStore::setShared(&store);

    struct Case {
        const char *name;
        FileItem item;
        QStringList ops{};          ///< the services called
        std::optional<QUrl> goesTo{}; ///< where the pane navigated
        int beeps = 0;
    };
    const QUrl here = platform::fileUrl(tree.path());
    const QUrl serverFile = QUrl(QStringLiteral("sftp://me@host/home/me/a.txt"));
    const QUrl entry = ArchiveBrowser::entryURL(platform::fileUrl(tarball), QStringLiteral("readme.txt"));
    const Case cases[] = {
        {"a server item goes to the remote side", entryAt(serverFile), {QStringLiteral("remote.openIfRemote")}},
        {"an archive entry goes to the archive side", entryAt(entry), {QStringLiteral("openArchiveEntry")}},
        {"a .tar.gz is browsed", readItem(tarball), {}, ArchiveBrowser::entryURL(platform::fileUrl(tarball), QString())},
        {"a folder is navigated to", readItem(folder), {}, platform::fileUrl(folder)},
        {"a text file opens", readItem(text), {QStringLiteral("open")}},
        {"a lone .gz in mail storage beeps", readItem(mailGz), {}, std::nullopt, 1},
    };
    // The recorded remote service answers that it took the item, so the server case must end
    // there, with no navigation and no second service called.
    remoteOpenAnswer = true;
    for (const Case &c : cases) {
        auto pane = paneAt(here, {c.item});
        calls.clear();
        platform::resetBeepCount();
        pane->open(c.item);
        finishTasks();
        EXPECT_EQ(ops(), c.ops) << c.name;
        EXPECT_EQ(pane->currentURL(), c.goesTo.value_or(here)) << c.name;
        // A navigation leaves the starting folder as the single step back. Where no target is
        // given, the pane must still be at the start with an empty back stack.
        EXPECT_EQ(pane->backStack(), c.goesTo ? QList<QUrl>{here} : QList<QUrl>{}) << c.name;
        EXPECT_EQ(platform::beepCount(), c.beeps) << c.name;
        if (c.goesTo) {
            // The open shows as opening while its load has not finished.
            EXPECT_TRUE(waitUntil([&] { return FolderOpenTracker::shared().visible().contains(c.item.url); })) << c.name;
            // The tracker is shared by all panes, so this open is ended here and does not stay
            // visible into the next case.
            FolderOpenTracker::shared().finish(pane.get());
        }
    }

    // A lone .gz elsewhere is extracted beside itself, its row shown before the work starts.
    auto host = std::make_unique<RecordingHost>();
    const FileItem gz = readItem(loneGz);
    auto pane = paneAt(here, {gz}, {}, host.get());
    calls.clear();
    // Opened from the row itself, as the views do: the placeholder replaces the listing.
    pane->open(pane->items().first());
    // The name without its last extension, in the same folder: "notes.txt.gz" gives "notes.txt".
    // The checks up to finishTasks run before the pool is waited for, so they see the placeholder
    // row and the active job while no service has been called.
    const QUrl destination = platform::fileUrl(tree(QStringLiteral("notes.txt")));
    EXPECT_TRUE(std::any_of(pane->items().begin(), pane->items().end(), [&](const FileItem &i) { return i.url == destination; }));
    EXPECT_TRUE(ArchiveJobTracker::shared().active().contains(destination));
    EXPECT_EQ(ops(), QStringList());
    finishTasks();
    ASSERT_EQ(ops(), QStringList{QStringLiteral("extract")});
    EXPECT_EQ(calls[0].urls, QList<QUrl>{gz.url});
    EXPECT_EQ(calls[0].target, destination);
    EXPECT_EQ(calls[0].undo, &host->undo());
    EXPECT_EQ(calls[0].pane, pane.get());
    EXPECT_TRUE(calls[0].flag) << "the result is selected";
    // The job is still registered under its destination in a shared tracker, so the test ends it
    // by hand.
    ArchiveJobTracker::shared().end(destination);
}

TEST_F(PaneSelectionOpen, AnArchiveWhoseNameLeavesNoNameIsNotExtractedIntoItsFolder)
{
    // "..gz" without its extension is "..": extracting there would write over the folder
    // holding the archive.
    TempTree tree;
    const FileItem odd = readItem(tree.file(QStringLiteral("..gz"), "x"));
    auto pane = paneAt(platform::fileUrl(tree.path()), {odd});
    // Kept to show that the refusal comes before any placeholder row is added to the listing.
    const QList<FileItem> before = pane->items();
    pane->open(odd);
    finishTasks();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(ops(), QStringList());
    EXPECT_EQ(pane->items(), before);
}

// The same selection is opened twice, with and without a window. With one, each folder gets a tab
// and the pane stays put; without one, the pane visits the folders in turn. The file goes to the
// open service both times.
TEST_F(PaneSelectionOpen, SeveralItemsOpenTheirFoldersInTabsOrInThePaneWithoutAWindow)
{
    TempTree tree;
    const FileItem first = readItem(tree.dir(QStringLiteral("a-folder")));
    const FileItem second = readItem(tree.dir(QStringLiteral("b-folder")));
    const FileItem file = readItem(tree.file(QStringLiteral("c.txt")));
    const QUrl here = platform::fileUrl(tree.path());
    // Selected in the reverse of display order: the display order counts.
    const QList<QUrl> selected{file.url, second.url, first.url};

    RecordingHost host;
    auto windowed = paneAt(here, {second, file, first}, selected, &host);
    windowed->openSelection();
    finishTasks(); // a file opens once the pool has read that it is on the disk
    EXPECT_EQ(host.addedTabs, (QList<QUrl>{first.url, second.url})) << "the last folder's tab ends in front";
    EXPECT_EQ(ops(), QStringList{QStringLiteral("open")});
    EXPECT_EQ(calls[0].urls, QList<QUrl>{file.url});
    EXPECT_EQ(windowed->currentURL(), here);

    calls.clear();
    auto detached = paneAt(here, {second, file, first}, selected);
    detached->openSelection();
    finishTasks();
    EXPECT_EQ(detached->currentURL(), second.url);
    // The pane went to "a-folder" and then to "b-folder", so it ends in the second with the start
    // and the first behind it.
    EXPECT_EQ(detached->backStack(), (QList<QUrl>{here, first.url}));
    EXPECT_EQ(ops(), QStringList{QStringLiteral("open")});
    FolderOpenTracker::shared().finish(detached.get());
}

// ---- Renaming ---------------------------------------------------------------------------------

class PaneSelectionRename : public SelectionTest
{
};

// The selection's size and the presence of a window decide between the inline field, the batch
// sheet and a beep. The batch gets its items in display order, a before b, though they were
// selected the other way round.
TEST_F(PaneSelectionRename, OneInlineSeveralInTheBatchSheet)
{
    const QUrl here = local(QStringLiteral("/data/docs"));
    const QUrl a = local(QStringLiteral("/data/docs/a.txt"));
    const QUrl b = local(QStringLiteral("/data/docs/b.txt"));
    struct Case {
        const char *name;
        QList<QUrl> selected;
        bool withHost;
        std::optional<QUrl> inline_;
        QList<QUrl> batch; ///< empty: no batch request
        int beeps;
    };
    const Case cases[] = {
        {"one item", {a}, true, a, {}, 0},
        {"several with a window", {b, a}, true, std::nullopt, {a, b}, 0},
        {"several without a window", {b, a}, false, std::nullopt, {}, 1},
        {"none", {}, true, std::nullopt, {}, 1},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        auto pane = paneAt(here, {entryAt(b), entryAt(a)}, c.selected, c.withHost ? &host : nullptr);
        platform::resetBeepCount();
        pane->renameSelection();
        EXPECT_EQ(pane->renamingURL(), c.inline_) << c.name;
        EXPECT_EQ(platform::beepCount(), c.beeps) << c.name;
        ASSERT_EQ(host.batchRenames.size(), c.batch.isEmpty() ? 0 : 1) << c.name;
        if (!c.batch.isEmpty()) {
            EXPECT_EQ(host.batchRenames[0].urls, c.batch) << c.name;
            EXPECT_EQ(host.batchRenames[0].state, pane.get()) << c.name;
            EXPECT_FALSE(host.batchRenames[0].id.isNull()) << c.name;
        }
    }
}

// Each refused click leaves no renaming row and no beep, since the user may just have been
// clicking.
TEST_F(PaneSelectionRename, ASlowSecondClickRenamesOnlyTheOneSelectedItem)
{
    const QUrl a = local(QStringLiteral("/data/docs/a.txt"));
    const QUrl b = local(QStringLiteral("/data/docs/b.txt"));
    auto pane = paneAt(local(QStringLiteral("/data/docs")), {entryAt(a), entryAt(b)}, {a, b});
    pane->beginInlineRename(a);
    EXPECT_EQ(pane->renamingURL(), std::nullopt) << "two selected";
    pane->setSelection({b});
    pane->beginInlineRename(a);
    EXPECT_EQ(pane->renamingURL(), std::nullopt) << "another selected";
    pane->beginInlineRename(b);
    EXPECT_EQ(pane->renamingURL(), b);
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- Get Info ---------------------------------------------------------------------------------

class PaneSelectionGetInfo : public SelectionTest
{
};

// Thirteen items are selected: twelve files and one mail attachment. The first ten files must be
// shown, f00 to f09; had the attachment used up a place, f09 would be missing.
TEST_F(PaneSelectionGetInfo, AtMostTenPanelsAndTheFolderWithNothingSelected)
{
    TempTree tree;
    const QUrl here = platform::fileUrl(tree.path());
    QList<FileItem> items;
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i) {
        // The number is padded to two digits so that order by name equals order by number;
        // unpadded, "f10" would sort before "f2".
        urls << platform::fileUrl(tree(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
        items << entryAt(urls.last());
    }
    // Items that cannot be shown are skipped, not counted.
    items.prepend(entryAt(mailAttachment(QStringLiteral("a.pdf"))));
    auto pane = paneAt(here, items, QList<QUrl>(urls) << items.first().url);
    pane->showInfoForSelection();
    QList<QUrl> shown;
    for (const ServiceCall &call : std::as_const(calls))
        shown << call.urls;
    EXPECT_EQ(shown, urls.first(10));

    calls.clear();
    auto none = paneAt(here, items);
    none->showInfoForSelection();
    finishTasks();
    ASSERT_EQ(ops(), QStringList{QStringLiteral("getInfo")});
    EXPECT_EQ(calls[0].urls, QList<QUrl>{here});
    // The count was not reset in between, so this covers the first half too: neither the skipped
    // attachment nor the two files past the limit beeped.
    EXPECT_EQ(platform::beepCount(), 0);

    // A folder that is gone cannot be described.
    calls.clear();
    auto gone = paneAt(platform::fileUrl(tree(QStringLiteral("gone"))), {});
    gone->showInfoForSelection();
    finishTasks();
    EXPECT_EQ(ops(), QStringList());
    EXPECT_EQ(platform::beepCount(), 1);
}

// ---- Eject ------------------------------------------------------------------------------------

class PaneSelectionEject : public SelectionTest
{
};

// Builds a small sysfs tree and a mount table, so that finding the volume and its disk needs no
// real hardware. A recorded call means an eject was tried; a beep means it was refused or failed.
TEST_F(PaneSelectionEject, EjectsRemovableVolumesOnlyAndBeepsWhenItFails)
{
    TempTree tree;
    // sysfs as the kernel lays it out: an internal SATA disk on 8:1, a USB stick on 8:17.
    const auto disk = [&](const QString &device, const QString &number, const QString &partition) {
        // Both disks say 0 here, so this flag cannot tell them apart. What differs is the device
        // path, which for the stick runs through "usb2".
        tree.file(QStringLiteral("sys/devices/") + device + QStringLiteral("/removable"), "0\n");
        tree.dir(QStringLiteral("sys/devices/") + device + u'/' + partition);
        // The link is relative to its own folder: from "sys/dev/block", two steps up lead to
        // "sys", and from there down to the partition.
        tree.symlink(QStringLiteral("sys/dev/block/") + number, QStringLiteral("../../devices/") + device + u'/' + partition);
    };
    disk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), QStringLiteral("8:1"), QStringLiteral("sda1"));
    disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/block/sdb"), QStringLiteral("8:17"), QStringLiteral("sdb1"));
    BrowserState::setSysRootForTesting(tree(QStringLiteral("sys")));
    const QString usb = tree.dir(QStringLiteral("media/STICK"));
    const QString share = tree.dir(QStringLiteral("share"));
    // The third field of each line is the device number that names a link under "sys/dev/block":
    // 8:17 leads to the stick and 8:1 to the internal disk. The share's 0:40 has no link there.
    const MountTable table(tree.file(QStringLiteral("mountinfo"),
                                     "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "40 1 8:17 / " + usb.toUtf8() + " rw - vfat /dev/sdb1 rw\n"
                                     "41 1 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(const_cast<MountTable *>(&table));

    struct Case {
        const char *name;
        QUrl shown;
        bool ejectFails;
        // The volume's mount point, not the folder shown: from "media/STICK/DCIM" the eject must
        // be asked for "media/STICK".
        std::optional<QUrl> ejected;
        int beeps;
    };
    const Case cases[] = {
        {"a folder on the internal disk", platform::fileUrl(tree.path()), false, std::nullopt, 1},
        {"a folder on a USB stick", platform::fileUrl(tree.dir(QStringLiteral("media/STICK/DCIM"))), false, platform::fileUrl(usb), 0},
        {"the stick itself, the eject failing", platform::fileUrl(usb), true, platform::fileUrl(usb), 1},
        {"a network share", platform::fileUrl(share), false, std::nullopt, 1},
        {"a server folder", QUrl(QStringLiteral("sftp://host/home")), false, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        auto pane = paneAt(c.shown, {});
        calls.clear();
        platform::resetBeepCount();
        ejectAnswer = c.ejectFails ? std::expected<void, QString>(std::unexpected(QStringLiteral("busy"))) : std::expected<void, QString>();
        pane->ejectCurrentVolume();
        finishTasks();
        // A failing eject still counts as one call, so the stick's failing case expects both the
        // call and a beep, while the refused cases expect a beep alone.
        ASSERT_EQ(calls.size(), c.ejected ? 1 : 0) << c.name;
        if (c.ejected) {
            EXPECT_EQ(calls[0].target, *c.ejected) << c.name;
        }
        EXPECT_EQ(platform::beepCount(), c.beeps) << c.name;
    }
}
