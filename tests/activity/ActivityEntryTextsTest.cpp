// The one-line summaries of activity entries, their counts, who acted, and their chips, in
// en_US and de_DE.

#include "ActivityTextSupport.h"

#include "activity/ActivityEntryTexts.h"
#include "platform/ByteCountFormatter.h"

using namespace wf;
using namespace wf::test;

namespace {

class ActivityEntryTextsTest : public ActivityLocaleTest
{
};

QList<ActivityItem> files(int count, const QString &fromFolder, const QString &toFolder, bool folder = false)
{
    QList<ActivityItem> items;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        items.append(fileItem(fromFolder.isEmpty() ? QString() : fromFolder + u'/' + name,
                              toFolder.isEmpty() ? QString() : toFolder + u'/' + name, folder ? std::optional(true) : std::nullopt));
    }
    return items;
}

ActivityItem named(const QString &name)
{
    ActivityItem item;
    item.name = name;
    return item;
}

ActivityEntry withBytes(ActivityEntry entry, std::optional<qint64> bytes)
{
    entry.bytes = bytes;
    return entry;
}

/// The entry with each item marked cancelled, as a copy stopped before anything landed.
ActivityEntry cancelledEntry(ActivityEntry entry)
{
    for (ActivityItem &item : entry.items)
        item.cancelled = true;
    entry.status = entry.derivedStatus();
    return entry;
}

/// The entry with its last `left` items marked as the next start marks those a crash cut short,
/// the first of them `because`.
ActivityEntry cutShort(ActivityEntry entry, int left, const QString &because)
{
    for (qsizetype i = entry.items.size() - left; i < entry.items.size(); ++i) {
        entry.items[i].cancelled = true;
        entry.items[i].failed = i == entry.items.size() - left ? because : activityCutShortText();
    }
    entry.status = entry.derivedStatus();
    return entry;
}

ActivityEntry undoing(ActivityEntry entry)
{
    entry.undoes = 99;
    return entry;
}

ActivityEntry locks(QList<std::optional<QString>> afters)
{
    QList<ActivityItem> items;
    for (qsizetype i = 0; i < afters.size(); ++i) {
        ActivityItem item = fileItem({}, QStringLiteral("/srv/l%1").arg(i));
        item.after = afters.at(i);
        items.append(item);
    }
    return entryOf(ActivityKind::lock, items);
}

TEST_P(ActivityEntryTextsTest, SummariesByKindCountAndShape)
{
    const QString desktop = home("Desktop");
    const QString invoices = home("Documents/Invoices");
    const QString downloads = home("Downloads");
    QList<ActivityItem> sorted = files(2, downloads, home("Documents/A"));
    sorted += files(1, downloads, home("Documents/B"));
    QList<ActivityItem> sortedTwoSources = sorted;
    sortedTwoSources[0].from = home("Pictures/f0.txt");
    QList<ActivityItem> mixed = files(2, {}, desktop);
    mixed.append(fileItem({}, desktop + QStringLiteral("/Sub"), true));
    QList<ActivityItem> photos{fileItem({}, QStringLiteral("/srv/Pics/a.JPG")), fileItem({}, QStringLiteral("/srv/Pics/b.heic"))};
    QList<ActivityItem> notPhotos = photos;
    notPhotos.append(fileItem({}, QStringLiteral("/srv/Pics/c.mov")));
    const QString size = platform::formattedByteCount(1'200'000'000);

    struct Case {
        const char *name;
        ActivityEntry entry;
        QString expected;
    };
    const QList<Case> cases{
        {"move of one file", entryOf(ActivityKind::move, files(1, desktop, invoices), invoices),
         QStringLiteral("Moved “%1” to Documents \u203A Invoices").arg(iso(QStringLiteral("f0.txt")))},
        {"move of three files", entryOf(ActivityKind::move, files(3, invoices, desktop), desktop), QStringLiteral("Moved 3 files to Desktop")},
        {"move of two folders", entryOf(ActivityKind::move, files(2, invoices, desktop, true), desktop), QStringLiteral("Moved 2 folders to Desktop")},
        {"move of files and a folder", entryOf(ActivityKind::move, mixed, desktop), QStringLiteral("Moved 3 items to Desktop")},
        {"sorted from one folder", entryOf(ActivityKind::move, sorted), QStringLiteral("Sorted 3 files from Downloads into 2 folders")},
        {"sorted from two folders", entryOf(ActivityKind::move, sortedTwoSources), QStringLiteral("Sorted 3 files into 2 folders")},
        {"copy of one with its size", withBytes(entryOf(ActivityKind::copy, files(1, desktop, QStringLiteral("/media/ann/Backup/Photos")),
                                                        QStringLiteral("/media/ann/Backup/Photos")), 1'200'000'000),
         QStringLiteral("Copied “%1” (%2) to Backup \u203A Photos").arg(iso(QStringLiteral("f0.txt")), size)},
        {"copy of three, bytes 0", withBytes(entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices), 0),
         QStringLiteral("Copied 3 files to Documents \u203A Invoices")},
        {"copy of three, no bytes", entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices),
         QStringLiteral("Copied 3 files to Documents \u203A Invoices")},
        {"copy of three, 12 MB", withBytes(entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices), 12'000'000),
         QStringLiteral("Copied 3 files (%1) to Documents \u203A Invoices").arg(platform::formattedByteCount(12'000'000))},
        {"a cancelled copy of one claims nothing copied", cancelledEntry(withBytes(entryOf(ActivityKind::copy, files(1, desktop, invoices), invoices), 1'200'000'000)),
         QStringLiteral("Copy of “%1” cancelled").arg(iso(QStringLiteral("f0.txt")))},
        {"a cancelled copy of three", cancelledEntry(entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices)),
         QStringLiteral("Copy of 3 files cancelled")},
        {"a copy cut short by a crash", cutShort(entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices), 1, activityCutShortText()),
         QStringLiteral("Copy interrupted — 2 of 3 done")},
        {"a move cut short with an item in both places", cutShort(entryOf(ActivityKind::move, files(3, invoices, desktop), desktop), 2,
                                                                   activityInBothPlacesText()),
         QStringLiteral("Move interrupted — 1 of 3 done")},
        {"a copy cancelled by hand after two", cutShort(entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices), 1, QStringLiteral("Cancelled")),
         QStringLiteral("Copied 3 files to Documents \u203A Invoices")},
        {"trash of one", entryOf(ActivityKind::trash, files(1, desktop, {})), QStringLiteral("Moved “%1” to the Trash").arg(iso(QStringLiteral("f0.txt")))},
        {"trash of three", entryOf(ActivityKind::trash, files(3, desktop, {})), QStringLiteral("Moved 3 items to the Trash")},
        {"deleted for good, one", entryOf(ActivityKind::deleteForever, files(1, desktop, {})),
         QStringLiteral("Deleted “%1” for good").arg(iso(QStringLiteral("f0.txt")))},
        {"deleted for good, three", entryOf(ActivityKind::deleteForever, files(3, desktop, {})), QStringLiteral("Deleted 3 items for good")},
        {"the Trash emptied", entryOf(ActivityKind::emptyTrash, files(3, desktop, {})), QStringLiteral("Emptied the Trash \u00B7 3 items")},
        {"the Trash emptied of one", entryOf(ActivityKind::emptyTrash, files(1, desktop, {})), QStringLiteral("Emptied the Trash \u00B7 1 item")},
        {"put back one", entryOf(ActivityKind::putBack, files(1, {}, desktop)), QStringLiteral("Put back “%1” from the Trash").arg(iso(QStringLiteral("f0.txt")))},
        {"put back three", entryOf(ActivityKind::putBack, files(3, {}, desktop)), QStringLiteral("Put back 3 items from the Trash")},
        {"rename of one", entryOf(ActivityKind::rename, {fileItem(desktop + QStringLiteral("/old.txt"), desktop + QStringLiteral("/new.txt"))}),
         QStringLiteral("Renamed “%1” to “%2”").arg(iso(QStringLiteral("old.txt")), iso(QStringLiteral("new.txt")))},
        {"rename of one without from", entryOf(ActivityKind::rename, {fileItem({}, desktop + QStringLiteral("/new.txt"))}),
         QStringLiteral("Renamed “%1” to “%1”").arg(iso(QStringLiteral("new.txt")))},
        {"rename of three", entryOf(ActivityKind::rename, files(3, desktop, desktop), desktop), QStringLiteral("Renamed 3 files in Desktop")},
        {"batch rename of photos", entryOf(ActivityKind::batchRename, photos), QStringLiteral("Renamed 2 photos in srv \u203A Pics")},
        {"batch rename of files", entryOf(ActivityKind::batchRename, notPhotos), QStringLiteral("Renamed 3 files in srv \u203A Pics")},
        {"batch rename of one photo", entryOf(ActivityKind::batchRename, {photos.first()}), QStringLiteral("Renamed 1 photo in srv \u203A Pics")},
        {"duplicate of one", entryOf(ActivityKind::duplicate, files(1, {}, desktop)), QStringLiteral("Duplicated “%1”").arg(iso(QStringLiteral("f0.txt")))},
        {"duplicate of three", entryOf(ActivityKind::duplicate, files(3, {}, desktop)), QStringLiteral("Duplicated 3 items")},
        {"new folder", entryOf(ActivityKind::newFolder, files(1, {}, desktop, true)), QStringLiteral("Created the folder “%1”").arg(iso(QStringLiteral("f0.txt")))},
        {"three new folders", entryOf(ActivityKind::newFolder, files(3, {}, desktop, true)), QStringLiteral("Created 3 folders in Desktop")},
        {"new file", entryOf(ActivityKind::newFile, files(1, {}, desktop)), QStringLiteral("Created “%1”").arg(iso(QStringLiteral("f0.txt")))},
        {"alias", entryOf(ActivityKind::alias, files(1, {}, desktop)), QStringLiteral("Made an alias of “%1”").arg(iso(QStringLiteral("f0.txt")))},
        {"three aliases", entryOf(ActivityKind::alias, files(3, {}, desktop)), QStringLiteral("Made 3 aliases")},
        {"compress", entryOf(ActivityKind::compress, {fileItem(desktop + QStringLiteral("/a"), desktop + QStringLiteral("/Archive.zip")),
                                                      fileItem(desktop + QStringLiteral("/b"), desktop + QStringLiteral("/Archive.zip"))}),
         QStringLiteral("Compressed 2 items into “%1”").arg(iso(QStringLiteral("Archive.zip")))},
        {"compress of one", entryOf(ActivityKind::compress, {fileItem(desktop + QStringLiteral("/a"), desktop + QStringLiteral("/a.zip"))}),
         QStringLiteral("Compressed 1 item into “%1”").arg(iso(QStringLiteral("a.zip")))},
        {"extract", entryOf(ActivityKind::extract, {fileItem(desktop + QStringLiteral("/Photos.zip"), desktop + QStringLiteral("/Photos"))}),
         QStringLiteral("Extracted “%1”").arg(iso(QStringLiteral("Photos.zip")))},
        {"extract without from", entryOf(ActivityKind::extract, {fileItem({}, desktop + QStringLiteral("/Photos"))}),
         QStringLiteral("Extracted “%1”").arg(iso(QStringLiteral("Photos")))},
        {"tags of one", entryOf(ActivityKind::tags, files(1, {}, desktop)), QStringLiteral("Changed the tags of “%1”").arg(iso(QStringLiteral("f0.txt")))},
        {"tags of three", entryOf(ActivityKind::tags, files(3, {}, desktop)), QStringLiteral("Changed the tags of 3 items")},
        {"locked one", locks({QStringLiteral("locked")}), QStringLiteral("Locked “%1”").arg(iso(QStringLiteral("l0")))},
        {"locked three", locks({QStringLiteral("locked"), QStringLiteral("locked"), QStringLiteral("locked")}), QStringLiteral("Locked 3 items")},
        {"unlocked one", locks({QStringLiteral("unlocked")}), QStringLiteral("Unlocked “%1”").arg(iso(QStringLiteral("l0")))},
        {"unlocked three", locks({QStringLiteral("unlocked"), QStringLiteral("unlocked"), QStringLiteral("unlocked")}), QStringLiteral("Unlocked 3 items")},
        {"lock mixed", locks({QStringLiteral("locked"), QStringLiteral("unlocked")}), QStringLiteral("Changed the lock of 2 items")},
        {"lock of one without a state", locks({std::nullopt}), QStringLiteral("Changed the lock of 1 item")},
        {"upload", entryOf(ActivityKind::upload, files(3, desktop, QStringLiteral("sftp://nas/x")), QStringLiteral("sftp://nas/x")),
         QStringLiteral("Uploaded 3 files to nas")},
        {"upload of one", entryOf(ActivityKind::upload, files(1, desktop, QStringLiteral("sftp://nas/x")), QStringLiteral("sftp://nas/x")),
         QStringLiteral("Uploaded 1 file to nas")},
        {"download", entryOf(ActivityKind::download, files(3, QStringLiteral("sftp://nas/x"), desktop), desktop),
         QStringLiteral("Downloaded 3 files to Desktop")},
        {"server delete of one", entryOf(ActivityKind::serverDelete, files(1, QStringLiteral("sftp://nas.local/x"), {})),
         QStringLiteral("Deleted “%1” from the server “%2”").arg(iso(QStringLiteral("f0.txt")), iso(QStringLiteral("nas.local")))},
        {"server delete of three, by the place", entryOf(ActivityKind::serverDelete, {named(QStringLiteral("a")), named(QStringLiteral("b")), named(QStringLiteral("c"))},
                                                          QStringLiteral("ftp://files.example")),
         QStringLiteral("Deleted 3 files from the server “%1”").arg(iso(QStringLiteral("files.example")))},
        {"server rename", entryOf(ActivityKind::serverRename, files(1, {}, QStringLiteral("sftp://nas/x"))),
         QStringLiteral("Renamed “%1” on the server").arg(iso(QStringLiteral("f0.txt")))},
        {"server move", entryOf(ActivityKind::serverMove, files(3, QStringLiteral("sftp://nas/a"), QStringLiteral("sftp://nas/b"))),
         QStringLiteral("Moved 3 files on the server")},
        {"server new folder", entryOf(ActivityKind::serverNewFolder, files(1, {}, QStringLiteral("sftp://nas/x"), true)),
         QStringLiteral("Created the folder “%1” on the server").arg(iso(QStringLiteral("f0.txt")))},
        {"cloud download", entryOf(ActivityKind::cloudDownload, files(3, {}, desktop)), QStringLiteral("Downloaded 3 items from the cloud")},
        {"cloud download removed", entryOf(ActivityKind::cloudRemoveDownload, files(1, {}, desktop)),
         QStringLiteral("Removed the download of 1 item")},
        {"offload", entryOf(ActivityKind::offload, files(3, {}, QStringLiteral("/media/ann/Backup")), QStringLiteral("/media/ann/Backup")),
         QStringLiteral("Copied and verified 3 files to Backup")},
        {"device import", entryOf(ActivityKind::deviceImport, files(3, {}, home("Pictures")), home("Pictures")),
         QStringLiteral("Imported 3 photos to Pictures")},
        {"device delete", entryOf(ActivityKind::deviceDelete, files(1, QStringLiteral("mtp://phone/DCIM"), {})),
         QStringLiteral("Deleted 1 photo from the device")},
        {"share link", entryOf(ActivityKind::shareLink, files(1, desktop, {})), QStringLiteral("Shared “%1” as a link").arg(iso(QStringLiteral("f0.txt")))},
        {"revoke a link", entryOf(ActivityKind::revokeLink, files(1, desktop, {})), QStringLiteral("Stopped sharing “%1”").arg(iso(QStringLiteral("f0.txt")))},
        {"revoke three links", entryOf(ActivityKind::revokeLink, files(3, desktop, {})), QStringLiteral("Stopped sharing 3 links")},
        // Undo entries of moves and renames say what went back.
        {"undo of a move into one folder", undoing(entryOf(ActivityKind::move, files(4, desktop, invoices))),
         QStringLiteral("Moved 4 files back to Documents \u203A Invoices")},
        {"undo of a move into two folders", undoing(entryOf(ActivityKind::move, sorted)), QStringLiteral("Moved 3 files back to where they were")},
        {"undo of a move without destinations", undoing(entryOf(ActivityKind::move, files(1, desktop, {}))),
         QStringLiteral("Moved 1 file back to where it was")},
        {"undo of a rename", undoing(entryOf(ActivityKind::rename, {fileItem(desktop + QStringLiteral("/new"), desktop + QStringLiteral("/old"))})),
         QStringLiteral("Renamed back to “%1”").arg(iso(QStringLiteral("old")))},
        {"undo of a copy reads like a copy", undoing(entryOf(ActivityKind::copy, files(3, desktop, invoices), invoices)),
         QStringLiteral("Copied 3 files to Documents \u203A Invoices")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entry.summary(), c.expected);
    }
}

TEST_P(ActivityEntryTextsTest, HostileNamesStayOnOneLineAndInTheirPlace)
{
    const QString hostile = QStringLiteral("in\nvoice\t\u202Egpj.exe") + QString(4000, u'x');
    const ActivityEntry entry = entryOf(ActivityKind::move, {fileItem(QStringLiteral("/srv/") + hostile, home("Desktop/") + hostile)},
                                        home("Desktop"));
    const QString summary = entry.summary();
    for (const QChar c : summary) {
        EXPECT_FALSE(c.category() == QChar::Other_Control) << "a control character is left: " << int(c.unicode());
        EXPECT_FALSE(c.unicode() >= 0x202A && c.unicode() <= 0x202E) << "an override is left";
    }
    EXPECT_TRUE(summary.contains(QChar(0x2068) + QStringLiteral("in\uFFFDvoice\uFFFD\uFFFDgpj.exe") + QString(4000, u'x') + QChar(0x2069)))
        << "the name is isolated";
    EXPECT_TRUE(summary.endsWith(QStringLiteral("” to Desktop")));
    EXPECT_EQ(entry.items.first().name, hostile) << "the entry itself is unchanged";
}

TEST_P(ActivityEntryTextsTest, CountTextsAndWho)
{
    EXPECT_EQ(activityCountText(files(3, {}, QStringLiteral("/srv"))), QStringLiteral("3 files"));
    EXPECT_EQ(activityCountText(files(1, {}, QStringLiteral("/srv"))), QStringLiteral("1 file"));
    EXPECT_EQ(activityCountText(files(1, {}, QStringLiteral("/srv"), true)), QStringLiteral("1 folder"));
    QList<ActivityItem> mixed = files(2, {}, QStringLiteral("/srv"));
    mixed.append(fileItem({}, QStringLiteral("/srv/d"), true));
    EXPECT_EQ(activityCountText(mixed), QStringLiteral("3 items"));
    EXPECT_EQ(activityCountText({}), QStringLiteral("0 files"));

    ActivityEntry entry = entryOf(ActivityKind::move, files(1, {}, QStringLiteral("/srv")));
    EXPECT_EQ(entry.who(), QStringLiteral("You"));
    entry.actor = ActivityActor::claude();
    EXPECT_EQ(entry.who(), QStringLiteral("Claude"));
    entry.actor = ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy\nDownloads"));
    EXPECT_EQ(entry.who(), QStringLiteral("Tidy\uFFFDDownloads"));
    entry.actor = ActivityActor::device(QStringLiteral("EOS Card"));
    EXPECT_EQ(entry.who(), QStringLiteral("EOS Card"));
}

TEST_P(ActivityEntryTextsTest, ChipsAndTheirTitles)
{
    using Kind = ActivityChip::Kind;
    const auto withItems = [](ActivityKind kind, int done, int failed, int cancelled) {
        QList<ActivityItem> items = files(done + failed + cancelled, QStringLiteral("/src"), QStringLiteral("/dst"));
        for (int i = 0; i < failed; ++i)
            items[done + i].failed = QStringLiteral("No space");
        for (int i = 0; i < cancelled; ++i) {
            items[done + failed + i].cancelled = true;
            items[done + failed + i].failed = QStringLiteral("Cancelled");
        }
        return entryOf(kind, items);
    };
    ActivityEntry undoneWithFailures = withItems(ActivityKind::copy, 1, 2, 0);
    undoneWithFailures.status = ActivityStatus::undone;
    ActivityEntry undoneBy = withItems(ActivityKind::copy, 1, 0, 0);
    undoneBy.undoneBy = 7;
    const ActivityEntry moved = entryOf(ActivityKind::move, {fileItem(QStringLiteral("/src/a.pdf"), QStringLiteral("/dst/a.pdf"))});
    struct Case {
        const char *name;
        ActivityEntry entry;
        std::optional<ActivityAvailability> availability;
        std::optional<QUrl> now;
        std::optional<ActivityChip> chip;
        QString title;
    };
    const QList<Case> cases{
        {"undone, even with failures", undoneWithFailures, ActivityAvailability::undoable, std::nullopt, ActivityChip{.kind = Kind::undone},
         QStringLiteral("Undone")},
        {"undone by a later entry", undoneBy, std::nullopt, std::nullopt, ActivityChip{.kind = Kind::undone}, QStringLiteral("Undone")},
        {"2 of 4 failed, one cancelled", withItems(ActivityKind::copy, 2, 2, 1), std::nullopt, std::nullopt,
         ActivityChip{.kind = Kind::failed, .count = 2, .all = false, .of = 4}, QStringLiteral("2 of 4 failed")},
        {"all three failed", withItems(ActivityKind::copy, 0, 3, 0), std::nullopt, std::nullopt,
         ActivityChip{.kind = Kind::failed, .count = 3, .all = true, .of = 3}, QStringLiteral("3 files failed")},
        {"the one file failed", withItems(ActivityKind::copy, 0, 1, 0), std::nullopt, std::nullopt,
         ActivityChip{.kind = Kind::failed, .count = 1, .all = true, .of = 1}, QStringLiteral("1 file failed")},
        {"cancelled", withItems(ActivityKind::copy, 2, 0, 1), ActivityAvailability::undoable, std::nullopt,
         ActivityChip{.kind = Kind::cancelled}, QStringLiteral("Cancelled")},
        {"a copy cut short by a crash", cutShort(withItems(ActivityKind::copy, 3, 0, 0), 1, activityCutShortText()), ActivityAvailability::undoable,
         std::nullopt, ActivityChip{.kind = Kind::interrupted}, QStringLiteral("Interrupted")},
        {"a move cut short in both places", cutShort(withItems(ActivityKind::move, 3, 0, 0), 1, activityInBothPlacesText()),
         ActivityAvailability::undoable, std::nullopt, ActivityChip{.kind = Kind::interrupted}, QStringLiteral("Interrupted")},
        {"a Move to Trash cut short", [&] {
             ActivityEntry trash = withItems(ActivityKind::trash, 2, 0, 1);
             trash.items.last().failed.reset();
             return trash;
         }(), ActivityAvailability::undoable, std::nullopt, ActivityChip{.kind = Kind::interrupted}, QStringLiteral("Interrupted")},
        {"an undo cut short", undoing(withItems(ActivityKind::move, 2, 0, 1)), ActivityAvailability::undoable, std::nullopt,
         ActivityChip{.kind = Kind::interrupted}, QStringLiteral("Interrupted")},
        {"an emptied Trash can't be undone", withItems(ActivityKind::emptyTrash, 2, 0, 0), ActivityAvailability::irreversible, std::nullopt,
         ActivityChip{.kind = Kind::cantUndo}, QStringLiteral("Can’t be undone")},
        {"an irreversible copy shows nothing", withItems(ActivityKind::copy, 2, 0, 0), ActivityAvailability::irreversible, std::nullopt,
         std::nullopt, QString()},
        {"renamed where it lies", moved, ActivityAvailability::moved, platform::fileUrl(QStringLiteral("/dst/b.pdf")),
         ActivityChip{.kind = Kind::renamed, .name = QStringLiteral("b.pdf")}, QStringLiteral("Now named “%1”").arg(iso(QStringLiteral("b.pdf")))},
        {"moved to another folder", moved, ActivityAvailability::moved, platform::fileUrl(QStringLiteral("/elsewhere/a.pdf")),
         ActivityChip{.kind = Kind::moved}, QStringLiteral("Moved since")},
        {"moved, not known where", moved, ActivityAvailability::moved, std::nullopt, ActivityChip{.kind = Kind::moved},
         QStringLiteral("Moved since")},
        {"gone", moved, ActivityAvailability::gone, std::nullopt, ActivityChip{.kind = Kind::gone}, QStringLiteral("No longer exists")},
        {"changed", moved, ActivityAvailability::changed, std::nullopt, ActivityChip{.kind = Kind::changed}, QStringLiteral("Changed since")},
        {"undoable", moved, ActivityAvailability::undoable, std::nullopt, std::nullopt, QString()},
        {"nothing done", moved, ActivityAvailability::nothingDone, std::nullopt, std::nullopt, QString()},
        {"not known yet", moved, std::nullopt, std::nullopt, std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ActivityChip> chip = c.entry.chip(c.availability, c.now);
        EXPECT_EQ(chip, c.chip);
        if (chip) {
            EXPECT_EQ(chip->title(), c.title);
        }
    }
    EXPECT_EQ((ActivityChip{.kind = Kind::problems, .count = 1}).title(), QStringLiteral("1 problem"));
    EXPECT_EQ((ActivityChip{.kind = Kind::problems, .count = 4}).title(), QStringLiteral("4 problems"));
}

TEST_P(ActivityEntryTextsTest, FoldersOfAnEntry)
{
    const ActivityEntry spread = entryOf(ActivityKind::move, {fileItem(QStringLiteral("/a/x"), QStringLiteral("/b/x")),
                                                              fileItem(QStringLiteral("/a/y"), QStringLiteral("/c/y"))});
    EXPECT_TRUE(spread.movesIntoSeveralFolders());
    EXPECT_EQ(spread.symbol(), QStringLiteral("arrow.triangle.branch"));
    EXPECT_EQ(spread.oneSourceFolder(), QStringLiteral("/a"));
    EXPECT_EQ(spread.oneDestinationFolder(), std::nullopt);
    ActivityEntry placed = spread;
    placed.place = QStringLiteral("/b");
    EXPECT_EQ(placed.oneDestinationFolder(), QStringLiteral("/b")) << "the place stands in for several folders";
    ActivityEntry copy = spread;
    copy.kind = ActivityKind::copy;
    EXPECT_FALSE(copy.movesIntoSeveralFolders()) << "only moves spread";
    EXPECT_TRUE(undoing(spread).symbol() == QStringLiteral("arrow.uturn.backward"));
    EXPECT_FALSE(entryOf(ActivityKind::batchRename, {}).isAllPhotos());

    // One server item among local ones: no files to show, whatever the rest.
    ActivityEntry upload = entryOf(ActivityKind::move, {fileItem(QStringLiteral("/a/x"), QStringLiteral("/b/x"))});
    EXPECT_FALSE(upload.hasNonLocalItems());
    EXPECT_TRUE(upload.canShowFiles(std::nullopt));
    upload.items.append(fileItem(QStringLiteral("/a/y"), QStringLiteral("sftp://nas/y")));
    EXPECT_TRUE(upload.hasNonLocalItems());
    EXPECT_FALSE(upload.canShowFiles(ActivityAvailability::undoable));
}

WF_ACTIVITY_LOCALES(ActivityEntryTextsTest);

} // namespace
