#include "activity/ActivityEntry.h"
#include "activity/ActivityEntryTexts.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityStep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/ContentTypes.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "ui/ControlColors.h"
#include "ui/SystemColorsExtra.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

#include <algorithm>
#include <cerrno>

namespace wf {

namespace {

class EntryTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityEntry)
};

constexpr char kContext[] = "ActivityEntry";

QString counted(const char *key, const char *singular, qint64 count)
{
    return platform::countedText(kContext, key, singular, count);
}

/// A name as a sentence shows it.
QString shown(const QString &name)
{
    return activityIsolated(platform::displayText(name));
}

QString parentOf(const QString &path)
{
    return platform::deletingLastPathComponent(path);
}

/// The distinct parents of the items' `to` (or `from`) paths, in order of first appearance.
QStringList parents(const QList<ActivityItem> &items, std::optional<QString> ActivityItem::*which, bool localOnly = false)
{
    QStringList folders;
    for (const ActivityItem &item : items) {
        const std::optional<QString> &path = item.*which;
        if (!path || (localOnly && !path->startsWith(QLatin1Char('/'))))
            continue;
        const QString parent = parentOf(*path);
        if (!folders.contains(parent))
            folders.append(parent);
    }
    return folders;
}

QString lastComponent(const QString &path)
{
    return platform::lastPathComponent(path);
}

QString sizePart(const ActivityEntry &entry)
{
    if (!entry.bytes || *entry.bytes < 1)
        return {};
    return QStringLiteral(" (") + platform::formattedByteCount(*entry.bytes) + QLatin1Char(')');
}

/// Why an undo's failed items stayed where they were: the one failure they share (a full disk
/// named by its folder), else a general text.
QString undoFailureText(const ActivityEntry &entry)
{
    std::optional<QString> shared;
    std::optional<QString> folder;
    for (const ActivityItem &item : entry.items) {
        if (!item.failed || item.cancelled)
            continue;
        if (shared && *shared != *item.failed)
            //: Activity: why the files an undo left stayed where they are, when they failed for several reasons
            return EntryTexts::tr("Some files couldn’t be moved back");
        shared = *item.failed;
        if (!folder && item.to)
            folder = parentOf(*item.to);
    }
    if (!folder)
        folder = entry.place;
    if (shared && folder && *shared == platform::PosixError::fromErrno(ENOSPC).description)
        //: Activity: an undo stopped by a full disk; the placeholder is the folder the files were going back to
        return EntryTexts::tr("No space left on “%1”").arg(shown(lastComponent(*folder)));
    return shared.value_or(EntryTexts::tr("Some files couldn’t be moved back"));
}

QString undoSummary(const ActivityEntry &entry, const QString &name)
{
    const qint64 count = entry.items.size();
    if (const int failed = entry.failedItems(); failed > 0) {
        const QLocale locale;
        //: Activity: an undo that ended part-way: how many items came back of how many, then why the others did not
        return EntryTexts::tr("Put back %1 of %2 — %3")
            .arg(locale.toString(count - failed - entry.cancelledItems()), locale.toString(count), undoFailureText(entry));
    }
    if (const int cancelled = entry.cancelledItems(); cancelled > 0) {
        const QLocale locale;
        //: Activity: an undo cut short (the app ended while it ran): how many items came back of how many
        return EntryTexts::tr("Undo interrupted — %1 of %2 put back").arg(locale.toString(count - cancelled), locale.toString(count));
    }
    if (entry.kind == ActivityKind::rename)
        //: Activity: an undo of a rename
        return EntryTexts::tr("Renamed back to “%1”").arg(name);
    if (parents(entry.items, &ActivityItem::to).size() == 1) {
        std::optional<QString> folder;
        if (!entry.items.isEmpty() && entry.items.first().to)
            folder = parentOf(*entry.items.first().to);
        //: Activity: an undo that put files back in one folder; plural-aware
        return counted("Moved %n files back to %1", "Moved 1 file back to %1", count).arg(activityPlaceText(folder));
    }
    //: Activity: an undo that put files back in several folders; plural-aware
    return counted("Moved %n files back to where they were", "Moved 1 file back to where it was", count);
}

/// How many items of a copy or move a crash cut short.
QString lockSummary(const ActivityEntry &entry, const QString &name)
{
    const qint64 count = entry.items.size();
    const auto every = [&entry](const char *state) {
        return std::ranges::all_of(entry.items, [state](const ActivityItem &item) { return item.after == QLatin1String(state); });
    };
    if (every("locked")) {
        if (count == 1)
            //: Activity: one item locked
            return EntryTexts::tr("Locked “%1”").arg(name);
        //: Activity: several items locked; plural-aware
        return counted("Locked %n items", "Locked 1 item", count);
    }
    if (every("unlocked")) {
        if (count == 1)
            //: Activity: one item unlocked
            return EntryTexts::tr("Unlocked “%1”").arg(name);
        //: Activity: several items unlocked; plural-aware
        return counted("Unlocked %n items", "Unlocked 1 item", count);
    }
    //: Activity: items locked or unlocked; plural-aware
    return counted("Changed the lock of %n items", "Changed the lock of 1 item", count);
}

} // namespace

QString activityCountText(const QList<ActivityItem> &items)
{
    const qint64 n = items.size();
    const qint64 folders = std::ranges::count_if(items, [](const ActivityItem &item) { return item.folder.value_or(false); });
    if (n >= 1 && folders == n)
        //: Activity count of folders; plural-aware
        return counted("%n folders", "1 folder", n);
    if (folders >= 1)
        //: Activity count of files and folders together; plural-aware
        return counted("%n items", "1 item", n);
    //: Activity count of files; plural-aware
    return counted("%n files", "1 file", n);
}

const QSet<ActivityKind> &activityCantUndoKinds()
{
    static const QSet<ActivityKind> kinds{ActivityKind::deleteForever, ActivityKind::emptyTrash,  ActivityKind::serverDelete,
                                          ActivityKind::serverRename,  ActivityKind::serverMove,  ActivityKind::serverNewFolder,
                                          ActivityKind::deviceDelete,  ActivityKind::revokeLink};
    return kinds;
}

const QSet<QString> &activityPhotoExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("png"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("dng"),  QStringLiteral("cr2"),  QStringLiteral("cr3"),
        QStringLiteral("nef"), QStringLiteral("arw"),  QStringLiteral("raf"),  QStringLiteral("orf"),  QStringLiteral("rw2"),
        QStringLiteral("gif"), QStringLiteral("webp"),
    };
    return extensions;
}

QString activityCutShortText()
{
    //: Activity: why an item of a copy or move was not done: the app ended before it came to it
    return EntryTexts::tr("Wrenfold ended before it came to this item");
}

QString activityInBothPlacesText()
{
    //: Activity: a moved item whose old place was being emptied when the app ended
    return EntryTexts::tr("In both places: Wrenfold ended while the move took it out of its old place");
}

namespace {

/// Whether `item` was left out by the app's end, the translated reasons looked up once by the caller.
bool cutShort(const ActivityEntry &entry, const ActivityItem &item, const QString &notReached, const QString &inBothPlaces)
{
    if (!item.cancelled.value_or(false))
        return false;
    if (entry.undoes || entry.kind == ActivityKind::trash)
        return true;
    return item.failed && (*item.failed == notReached || *item.failed == inBothPlaces);
}

} // namespace

bool activityItemCutShort(const ActivityEntry &entry, const ActivityItem &item)
{
    return cutShort(entry, item, activityCutShortText(), activityInBothPlacesText());
}

int activityCutShortItems(const ActivityEntry &entry)
{
    const QString notReached = activityCutShortText();
    const QString inBothPlaces = activityInBothPlacesText();
    return int(std::ranges::count_if(entry.items, [&](const ActivityItem &item) { return cutShort(entry, item, notReached, inBothPlaces); }));
}

QString ActivityEntry::summary() const
{
    const qint64 count = items.size();
    const QString name = shown(items.isEmpty() ? QString() : items.first().name);
    if (undoes && (kind == ActivityKind::move || kind == ActivityKind::rename))
        return undoSummary(*this, name);

    const ActivityItem *first = items.isEmpty() ? nullptr : &items.first();
    const auto placeText = [this] { return activityPlaceText(place); };
    const auto counts = [this] { return activityCountText(items); };
    switch (kind) {
    case ActivityKind::move: {
        if (const int left = activityCutShortItems(*this); left > 0)
            //: Activity: a move cut short by a crash; how many items went, then how many it was given
            return EntryTexts::tr("Move interrupted — %1 of %2 done").arg(platform::localNumber(count - left), platform::localNumber(count));
        const qsizetype folderCount = parents(items, &ActivityItem::to).size();
        if (folderCount < 2) {
            if (count == 1)
                //: Activity: one item moved; the second placeholder is where, as Folder › Subfolder
                return EntryTexts::tr("Moved “%1” to %2").arg(name, placeText());
            //: Activity: several items moved; the placeholder is like “3 files”, “2 folders” or “5 items”
            return EntryTexts::tr("Moved %1 to %2").arg(counts(), placeText());
        }
        if (const std::optional<QString> source = oneSourceFolder())
            //: Activity: files from one folder spread over several, as a rule does; plural-aware, then the folder, then how many folders
            return counted("Sorted %n files from %1 into %2 folders", "Sorted 1 file from %1 into %2 folders", count)
                .arg(activityPlaceText(source), platform::localNumber(folderCount));
        //: Activity: a move that spread files over several folders; plural-aware
        return counted("Sorted %n files into %1 folders", "Sorted 1 file into %1 folders", count).arg(platform::localNumber(folderCount));
    }
    case ActivityKind::copy:
        if (const int left = activityCutShortItems(*this); left > 0)
            //: Activity: a copy cut short by a crash; how many items were copied, then how many it was given
            return EntryTexts::tr("Copy interrupted — %1 of %2 done").arg(platform::localNumber(count - left), platform::localNumber(count));
        // Cancelled before anything landed: nothing was copied, so the title claims nothing.
        if (count > 0 && cancelledItems() == count) {
            if (count == 1)
                //: Activity: a copy of one item cancelled before it was done
                return EntryTexts::tr("Copy of “%1” cancelled").arg(name);
            //: Activity: a copy of several items cancelled before any was done; like “3 files”
            return EntryTexts::tr("Copy of %1 cancelled").arg(counts());
        }
        if (count == 1)
            //: Activity: one item copied; then its size, then where
            return EntryTexts::tr("Copied “%1”%2 to %3").arg(name, sizePart(*this), placeText());
        //: Activity: several items copied; like “3 files”, then their size, then where
        return EntryTexts::tr("Copied %1%2 to %3").arg(counts(), sizePart(*this), placeText());
    case ActivityKind::trash:
        // A Move to Trash is never cancelled by hand: items left out were cut short by a crash.
        if (const int left = cancelledItems(); left > 0)
            //: Activity: a move to the Trash cut short by a crash; how many went, then how many it was given
            return EntryTexts::tr("Move to Trash interrupted — %1 of %2 done")
                .arg(platform::localNumber(count - left), platform::localNumber(count));
        if (count == 1)
            //: Activity: one item moved to the Trash
            return EntryTexts::tr("Moved “%1” to the Trash").arg(name);
        //: Activity: several items moved to the Trash; plural-aware
        return counted("Moved %n items to the Trash", "Moved 1 item to the Trash", count);
    case ActivityKind::deleteForever:
        if (count == 1)
            //: Activity: one item deleted without the Trash
            return EntryTexts::tr("Deleted “%1” for good").arg(name);
        //: Activity: several items deleted without the Trash; plural-aware
        return counted("Deleted %n items for good", "Deleted 1 item for good", count);
    case ActivityKind::emptyTrash:
        //: Activity: the Trash was emptied; plural-aware count
        return counted("Emptied the Trash \u00B7 %n items", "Emptied the Trash \u00B7 1 item", count);
    case ActivityKind::putBack:
        if (count == 1)
            //: Activity: one item brought back out of the Trash
            return EntryTexts::tr("Put back “%1” from the Trash").arg(name);
        //: Activity: several items brought back out of the Trash; plural-aware
        return counted("Put back %n items from the Trash", "Put back 1 item from the Trash", count);
    case ActivityKind::rename:
        if (count == 1) {
            const QString oldName = first->from ? shown(lastComponent(*first->from)) : name;
            //: Activity: one item renamed; old name, new name
            return EntryTexts::tr("Renamed “%1” to “%2”").arg(oldName, name);
        }
        //: Activity: several items renamed; the placeholder is like “3 files” or “2 folders”
        return EntryTexts::tr("Renamed %1 in %2").arg(counts(), placeText());
    case ActivityKind::batchRename:
        if (isAllPhotos())
            //: Activity: a batch rename of photos; plural-aware, then the folder
            return counted("Renamed %n photos in %1", "Renamed 1 photo in %1", count).arg(activityPlaceText(oneDestinationFolder()));
        //: Activity: a batch rename; plural-aware, then the folder
        return counted("Renamed %n files in %1", "Renamed 1 file in %1", count).arg(activityPlaceText(oneDestinationFolder()));
    case ActivityKind::duplicate:
        if (count == 1)
            //: Activity: one item duplicated
            return EntryTexts::tr("Duplicated “%1”").arg(name);
        //: Activity: several items duplicated; plural-aware
        return counted("Duplicated %n items", "Duplicated 1 item", count);
    case ActivityKind::newFolder:
        if (count == 1)
            //: Activity: a new folder
            return EntryTexts::tr("Created the folder “%1”").arg(name);
        //: Activity: several new folders; plural-aware, then where
        return counted("Created %n folders in %1", "Created 1 folder in %1", count).arg(activityPlaceText(oneDestinationFolder()));
    case ActivityKind::newFile:
        //: Activity: a new empty file
        return EntryTexts::tr("Created “%1”").arg(name);
    case ActivityKind::alias:
        if (count == 1)
            //: Activity: one alias made
            return EntryTexts::tr("Made an alias of “%1”").arg(name);
        //: Activity: several aliases made; plural-aware
        return counted("Made %n aliases", "Made 1 alias", count);
    case ActivityKind::compress: {
        const QString archive = shown(first && first->to ? lastComponent(*first->to) : QString());
        //: Activity: items compressed; plural-aware, then the archive's name
        return counted("Compressed %n items into “%1”", "Compressed 1 item into “%1”", count).arg(archive);
    }
    case ActivityKind::extract: {
        const QString archive = first && first->from ? shown(lastComponent(*first->from)) : name;
        //: Activity: an archive was extracted
        return EntryTexts::tr("Extracted “%1”").arg(archive);
    }
    case ActivityKind::tags:
        if (count == 1)
            //: Activity: tags added to or removed from one item
            return EntryTexts::tr("Changed the tags of “%1”").arg(name);
        //: Activity: tags added or removed; plural-aware
        return counted("Changed the tags of %n items", "Changed the tags of 1 item", count);
    case ActivityKind::lock:
        return lockSummary(*this, name);
    case ActivityKind::upload:
        //: Activity: files sent to a server; plural-aware, then the server
        return counted("Uploaded %n files to %1", "Uploaded 1 file to %1", count).arg(placeText());
    case ActivityKind::download:
        //: Activity: files brought from a server; plural-aware, then the folder
        return counted("Downloaded %n files to %1", "Downloaded 1 file to %1", count).arg(placeText());
    case ActivityKind::serverDelete: {
        const QString server = shown(activityServerName(first && first->from ? first->from : place));
        if (count == 1)
            //: Activity: one file deleted on a server; then the server's name
            return EntryTexts::tr("Deleted “%1” from the server “%2”").arg(name, server);
        //: Activity: files deleted on a server; plural-aware, then the server's name
        return counted("Deleted %n files from the server “%1”", "Deleted 1 file from the server “%1”", count).arg(server);
    }
    case ActivityKind::serverRename:
        //: Activity: a file renamed on a server
        return EntryTexts::tr("Renamed “%1” on the server").arg(name);
    case ActivityKind::serverMove:
        //: Activity: files moved on a server; plural-aware
        return counted("Moved %n files on the server", "Moved 1 file on the server", count);
    case ActivityKind::serverNewFolder:
        //: Activity: a folder made on a server
        return EntryTexts::tr("Created the folder “%1” on the server").arg(name);
    case ActivityKind::cloudDownload:
        //: Activity: cloud items brought onto this computer; plural-aware
        return counted("Downloaded %n items from the cloud", "Downloaded 1 item from the cloud", count);
    case ActivityKind::cloudRemoveDownload:
        //: Activity: cloud items left only in the cloud; plural-aware
        return counted("Removed the download of %n items", "Removed the download of 1 item", count);
    case ActivityKind::offload:
        //: Activity: a camera card offload; plural-aware, then where
        return counted("Copied and verified %n files to %1", "Copied and verified 1 file to %1", count).arg(placeText());
    case ActivityKind::deviceImport:
        //: Activity: photos imported from a phone; plural-aware, then where
        return counted("Imported %n photos to %1", "Imported 1 photo to %1", count).arg(placeText());
    case ActivityKind::deviceDelete:
        //: Activity: photos deleted on a phone; plural-aware
        return counted("Deleted %n photos from the device", "Deleted 1 photo from the device", count);
    case ActivityKind::shareLink:
        //: Activity: a file sent as a link
        return EntryTexts::tr("Shared “%1” as a link").arg(name);
    case ActivityKind::revokeLink:
        if (count == 1)
            //: Activity: a shared link turned off
            return EntryTexts::tr("Stopped sharing “%1”").arg(name);
        //: Activity: several shared links turned off at once; plural-aware
        return counted("Stopped sharing %n links", "Stopped sharing 1 link", count);
    }
    return {};
}

QString ActivityStep::title() const
{
    const std::optional<QString> &from = item.from;
    const QString earlierName = shown(from ? lastComponent(*from) : item.name);
    const std::optional<QString> earlierFolder =
        from && from->startsWith(QLatin1Char('/')) ? std::optional(parentOf(*from)) : std::nullopt;
    switch (kind) {
    case ActivityKind::move:
        if (isUndo)
            //: Get Info activity: an undo brought this file back
            return EntryTexts::tr("Moved back here");
        if (earlierFolder)
            //: Get Info activity: the file was moved here; then the folder it came from
            return EntryTexts::tr("Moved here from %1").arg(activityPlaceText(earlierFolder));
        //: Get Info activity: the file was moved into this folder
        return EntryTexts::tr("Moved here");
    case ActivityKind::copy:
        if (earlierFolder)
            //: Get Info activity: this file is a copy; then the folder of the original
            return EntryTexts::tr("Copied here from %1").arg(activityPlaceText(earlierFolder));
        //: Get Info activity: this file is a copy
        return EntryTexts::tr("Copied here");
    case ActivityKind::trash:
        //: Get Info activity: the file went to the Trash
        return EntryTexts::tr("Moved to the Trash");
    case ActivityKind::putBack:
        //: Get Info activity: the file was taken out of the Trash
        return EntryTexts::tr("Put back from the Trash");
    case ActivityKind::rename:
    case ActivityKind::batchRename:
        if (isUndo)
            //: Get Info activity: an undo gave the file its old name
            return EntryTexts::tr("Renamed back");
        //: Get Info activity: the file's earlier name
        return EntryTexts::tr("Renamed from “%1”").arg(earlierName);
    case ActivityKind::duplicate:
        //: Get Info activity: this file is a duplicate; then the original's name
        return EntryTexts::tr("Duplicated from “%1”").arg(earlierName);
    case ActivityKind::newFolder:
    case ActivityKind::newFile:
        //: Get Info activity: the file or folder was made new here
        return EntryTexts::tr("Created here");
    case ActivityKind::alias:
        //: Get Info activity: this file is an alias; then the original's name
        return EntryTexts::tr("Made as an alias of “%1”").arg(earlierName);
    case ActivityKind::compress:
        //: Get Info activity: this archive was made; plural-aware count of what went in
        return counted("Made by compressing %n items", "Made by compressing 1 item", count);
    case ActivityKind::extract:
        //: Get Info activity: the file came out of an archive; then the archive's name
        return EntryTexts::tr("Extracted from “%1”").arg(earlierName);
    case ActivityKind::tags: {
        QStringList tags;
        for (const QString &tag : item.afterLines())
            tags.append(activityDisplaySafe(tag));
        if (!tags.isEmpty())
            //: Get Info activity: the file's tags became these
            return EntryTexts::tr("Tagged %1").arg(tags.join(QStringLiteral(", ")));
        //: Get Info activity: the file's tags were all taken off
        return EntryTexts::tr("Tags removed");
    }
    case ActivityKind::lock:
        if (item.after == u"locked")
            //: Get Info activity: the file was locked
            return EntryTexts::tr("Locked");
        //: Get Info activity: the file was unlocked
        return EntryTexts::tr("Unlocked");
    case ActivityKind::download:
        //: Get Info activity: the file came from a server; then the server's name
        return EntryTexts::tr("Downloaded from %1").arg(activityServerName(from));
    case ActivityKind::cloudDownload:
        //: Get Info activity: the file was brought onto this computer
        return EntryTexts::tr("Downloaded from the cloud");
    case ActivityKind::cloudRemoveDownload:
        //: Get Info activity: the file now lives only in the cloud
        return EntryTexts::tr("Download removed, kept in the cloud");
    case ActivityKind::offload:
        //: Get Info activity: the file came off a camera card and was checked; then the card's name
        return EntryTexts::tr("Copied from %1 and verified").arg(entry().who());
    case ActivityKind::deviceImport:
        //: Get Info activity: the photo came from a phone; then the phone's name
        return EntryTexts::tr("Imported from %1").arg(source ? activityDisplaySafe(*source) : entry().who());
    default:
        return entry().summary();
    }
}

QString ActivityEntry::who() const
{
    switch (actor.which()) {
    case ActivityActor::Case::rule:
    case ActivityActor::Case::device:
        return activityDisplaySafe(actor.name());
    case ActivityActor::Case::claude:
        return QStringLiteral("Claude");
    case ActivityActor::Case::user:
        break;
    }
    //: Activity: who did it, the user
    return EntryTexts::tr("You");
}

bool ActivityEntry::movesIntoSeveralFolders() const
{
    return kind == ActivityKind::move && parents(items, &ActivityItem::to).size() >= 2;
}

std::optional<QString> ActivityEntry::oneSourceFolder() const
{
    const QStringList folders = parents(items, &ActivityItem::from);
    return folders.size() == 1 ? std::optional(folders.first()) : std::nullopt;
}

std::optional<QString> ActivityEntry::oneDestinationFolder() const
{
    const QStringList folders = parents(items, &ActivityItem::to);
    return folders.size() == 1 ? std::optional(folders.first()) : place;
}

bool ActivityEntry::isAllPhotos() const
{
    if (items.isEmpty())
        return false;
    return std::ranges::all_of(items, [](const ActivityItem &item) {
        return activityPhotoExtensions().contains(platform::ContentTypes::pathExtension(item.name).toString().toLower());
    });
}

std::optional<ActivityChip> ActivityEntry::chip(std::optional<ActivityAvailability> availability, const std::optional<QUrl> &now) const
{
    using Kind = ActivityChip::Kind;
    if (status == ActivityStatus::undone || undoneBy)
        return ActivityChip{.kind = Kind::undone};
    const int failed = failedItems();
    if (failed >= 1) {
        const int of = int(items.size()) - cancelledItems();
        return ActivityChip{.kind = Kind::failed, .count = failed, .all = failed == of, .of = of};
    }
    if (activityCutShortItems(*this) > 0)
        return ActivityChip{.kind = Kind::interrupted};
    if (cancelledItems() > 0)
        return ActivityChip{.kind = Kind::cancelled};
    if (!availability)
        return std::nullopt;
    switch (*availability) {
    case ActivityAvailability::irreversible:
        if (activityCantUndoKinds().contains(kind))
            return ActivityChip{.kind = Kind::cantUndo};
        return std::nullopt;
    case ActivityAvailability::moved: {
        const auto done = std::ranges::find_if(items, [](const ActivityItem &item) { return !item.failed; });
        const std::optional<QString> nowPath = now ? platform::localPath(*now) : std::nullopt;
        // The same folder under another name: renamed where it lies.
        if (nowPath && done != items.end() && done->to && parentOf(*nowPath) == parentOf(*done->to))
            return ActivityChip{.kind = Kind::renamed, .name = lastComponent(*nowPath)};
        return ActivityChip{.kind = Kind::moved};
    }
    case ActivityAvailability::gone:
        return ActivityChip{.kind = Kind::gone};
    case ActivityAvailability::changed:
        return ActivityChip{.kind = Kind::changed};
    case ActivityAvailability::undoable: {
        // An undo that ended part-way put some back: say how many an Undo still takes.
        const auto putBack = std::ranges::count_if(items, [](const ActivityItem &item) { return item.putBack.value_or(false); });
        if (putBack == 0)
            break;
        const auto through = std::ranges::count_if(items, [](const ActivityItem &item) {
            return !item.failed && !item.cancelled.value_or(false);
        });
        return ActivityChip{.kind = Kind::partlyPutBack, .count = int(through - putBack), .of = int(through)};
    }
    case ActivityAvailability::undone:
    case ActivityAvailability::nothingDone:
        break;
    }
    return std::nullopt;
}

QString ActivityChip::title() const
{
    switch (kind) {
    case Kind::failed:
        if (!all && count < of)
            //: Activity: only some files of the action did not go through; failed count, then the total
            return EntryTexts::tr("%1 of %2 failed").arg(platform::localNumber(count), platform::localNumber(of));
        //: Activity: several files did not go through; plural-aware
        return counted("%n files failed", "1 file failed", count);
    case Kind::renamed:
        //: Activity: the result of the action was renamed afterwards; the placeholder is its name now
        return EntryTexts::tr("Now named “%1”").arg(shown(name));
    case Kind::problems:
        //: Activity: how many actions of a date group had a failure; plural-aware
        return counted("%n problems", "1 problem", count);
    case Kind::undone:
        //: Activity: this action was undone afterwards
        return EntryTexts::tr("Undone");
    case Kind::cantUndo:
        //: Activity: an action nothing can bring back
        return EntryTexts::tr("Can’t be undone");
    case Kind::moved:
        //: Activity: its files are no longer where the action left them, but are still on this computer
        return EntryTexts::tr("Moved since");
    case Kind::gone:
        //: Activity: its files are no longer on this computer
        return EntryTexts::tr("No longer exists");
    case Kind::changed:
        //: Activity: the tags or lock were changed again afterwards, so this is not undone
        return EntryTexts::tr("Changed since");
    case Kind::cancelled:
        //: Activity: a file left out because the transfer was cancelled
        return EntryTexts::tr("Cancelled");
    case Kind::interrupted:
        //: Activity: the action was cut short because Wrenfold ended while it ran
        return EntryTexts::tr("Interrupted");
    case Kind::partlyPutBack:
        //: Activity: an undo that ended part-way put some files back; how many are still where the action left them, then how many it moved
        return EntryTexts::tr("%1 of %2 can still be put back").arg(platform::localNumber(count), platform::localNumber(of));
    }
    return {};
}

QColor ActivityEntry::tint() const
{
    if (!undoes && kind != ActivityKind::putBack) {
        const ColorScheme scheme = ControlColors::scheme();
        if (movesIntoSeveralFolders())
            return SystemColors::teal.in(scheme);
        switch (kind) {
        case ActivityKind::move:
        case ActivityKind::newFolder:
        case ActivityKind::upload:
        case ActivityKind::download:
        case ActivityKind::serverMove:
        case ActivityKind::serverNewFolder:
        case ActivityKind::cloudDownload:
            return SystemColors::blue.in(scheme);
        case ActivityKind::copy:
        case ActivityKind::duplicate:
        case ActivityKind::offload:
        case ActivityKind::deviceImport:
            return SystemColors::green.in(scheme);
        case ActivityKind::rename:
        case ActivityKind::batchRename:
        case ActivityKind::serverRename:
            return SystemColors::pink.in(scheme);
        default:
            break;
        }
    }
    return ControlColors::secondary();
}

std::optional<QString> ActivityEntry::sourceFolder() const
{
    QStringList folders = parents(items, &ActivityItem::from, true);
    folders.removeAll(QStringLiteral("/"));
    return folders.size() == 1 ? std::optional(folders.first()) : std::nullopt;
}

std::optional<QString> ActivityEntry::placeFolder() const
{
    if (place && place->startsWith(QLatin1Char('/')))
        return place;
    const QStringList folders = parents(items, &ActivityItem::to, true);
    return folders.size() == 1 ? std::optional(folders.first()) : std::nullopt;
}

std::optional<qint64> ActivityEntry::totalItemSize() const
{
    std::optional<qint64> total;
    for (const ActivityItem &item : items) {
        if (item.size)
            total = total.value_or(0) + *item.size;
    }
    return total;
}

std::optional<QString> ActivityEntry::sizeText() const
{
    if (kind == ActivityKind::copy && bytes && *bytes > 0)
        return std::nullopt;
    const std::optional<qint64> count = bytes ? bytes : totalItemSize();
    if (!count || *count <= 0)
        return std::nullopt;
    return platform::formattedByteCount(*count);
}

} // namespace wf
