// The drive's root listing: type-level members of ICloudStatusService.

#include "model/cloud/ICloudStatusService.h"

#include "model/BulkDirectoryReader.h"
#include "model/FileItemReader.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/Collation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QHash>

#include <algorithm>

#include <sys/stat.h>

namespace wf {

using platform::CloudDownloadingStatus;
using platform::CloudProbe;
using platform::CloudValues;

namespace {

// Compared with the folder name as it stands on disk, before its tildes are turned into dots.
const QString kDriveFolderName = QStringLiteral("com~apple~CloudDocs");

// Containers listed under a name of their own rather than the last piece of their identifier.
const QHash<QString, QString> &appContainerDisplayNames()
{
    // The keys are dotted identifiers. Without this entry, "iCloud~is~workflow~my~workflows" would
    // be listed as "workflows".
    static const QHash<QString, QString> names = {
        {QStringLiteral("is.workflow.my.workflows"), QStringLiteral("Shortcuts")},
    };
    return names;
}

// Containers of the system's own that are never listed.
const QSet<QString> &excludedContainerIDs()
{
    // Identifiers are matched whole, not by prefix, so each one needs its own line here.
    static const QSet<QString> ids = {
        QStringLiteral("com.apple.iBooks"),
        QStringLiteral("com.apple.iBooks.iTunesU"),
        QStringLiteral("com.apple.iBooks.cloudData"),
        QStringLiteral("com.apple.shortcuts.runtime"),
    };
    return ids;
}

// The evicted state of a synced item; nothing for an item that is not synced or unreadable.
std::optional<bool> syncedEvictedState(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const std::optional<CloudValues> values = CloudProbe::shared().cloudValues(*native);
    // Anything but a definite true ends here, which keeps "not synced or unknown" apart from the
    // false returned below for a synced item that is not evicted.
    if (!values || values->isUbiquitous != true)
        return std::nullopt;
    return values->downloadingStatus == CloudDownloadingStatus::notDownloaded;
}

// Whether a path names a folder, following links.
bool isFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    // A broken link or an unreachable path makes stat fail and counts as no folder.
    return native && ::stat(native->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names of a folder's entries in the system's order, hidden ones only when asked for;
// nothing when the folder cannot be read.
std::optional<QStringList> entryNames(const QString &folder, bool includeHidden, int atMost = -1)
{
    auto opened = BulkDirectoryReader::open(folder, BulkDirectoryReader::PathLink::Follow);
    if (!opened)
        return std::nullopt;
    BulkDirectoryReader reader;
    QStringList names;
    // The callback returns false to end the reading. Skipped hidden names do not count towards
    // atMost: with a limit of 1, ".a" is passed over and "b" is taken and ends it. A negative
    // limit reads everything.
    const auto read = reader.readNames(opened->fd(), [&](std::string_view name, unsigned char) {
        if (!includeHidden && name.front() == '.')
            return true;
        names.append(platform::decodedName(name.data(), qsizetype(name.size())));
        return atMost < 0 || names.size() < atMost;
    });
    if (!read)
        return std::nullopt;
    return names;
}

} // namespace

std::optional<FileItem> ICloudStatusService::item(const QUrl &url)
{
    const std::optional<FileItem> read = FileItemReader::fromUrl(url);
    if (!read)
        return std::nullopt;
    // Fields are copied one by one, so one that is not named here keeps its default. The evicted
    // state comes from the cloud probe, not from the reader.
    FileItem item;
    item.url = read->url;
    item.name = read->name;
    item.isDirectory = read->isDirectory;
    item.size = read->size;
    item.modifiedDate = read->modifiedDate;
    item.createdDate = read->createdDate;
    item.dateAdded = read->dateAdded;
    item.utType = read->utType;
    item.isHidden = read->isHidden;
    item.isSymlink = read->isSymlink;
    item.tagNames = read->tagNames;
    item.isCloudEvicted = syncedEvictedState(pathKey(url));
    return item;
}

QList<FileItem> ICloudStatusService::listItems(const QUrl &folder, bool includeHidden)
{
    const QString path = pathKey(folder);
    const std::optional<QStringList> names = path.isEmpty() ? std::nullopt : entryNames(path, includeHidden);
    if (!names)
        return {};
    QList<FileItem> items;
    items.reserve(names->size());
    for (const QString &name : *names) {
        // An entry that can no longer be read, for instance because it was removed after the names
        // were collected, is left out, so the result may be shorter than the list of names.
        if (std::optional<FileItem> entry = item(platform::fileUrl(platform::appendingPathComponent(path, name))))
            items.append(std::move(*entry));
    }
    return items;
}

FileItem ICloudStatusService::folderItem(const QUrl &folder, const QString &name)
{
    // URL, name and folder flag are set before anything is read, so a folder whose attributes
    // cannot be read still gives a usable item. The name is the caller's and may differ from the
    // one on disk.
    FileItem item;
    item.url = platform::canonicalUrl(folder);
    item.name = name;
    item.isDirectory = true;
    if (const std::optional<FileItem> read = FileItemReader::fromUrl(item.url)) {
        item.modifiedDate = read->modifiedDate;
        item.createdDate = read->createdDate;
        item.dateAdded = read->dateAdded;
        item.utType = read->utType;
        item.isCloudEvicted = syncedEvictedState(pathKey(item.url));
    }
    return item;
}

QList<FileItem> ICloudStatusService::appContainerItems(const QSet<QString> &excluding)
{
    const QString container = mobileDocumentsPath();
    const std::optional<QStringList> containers = container.isEmpty() ? std::nullopt : entryNames(container, true);
    if (!containers)
        return {};
    QList<FileItem> items;
    for (const QString &folderName : *containers) {
        if (folderName == kDriveFolderName)
            continue;
        // "iCloud~com~example~Notes" loses the 7 characters of its prefix and becomes
        // "com.example.Notes", listed as "Notes". A name without the prefix only has its tildes
        // replaced.
        QString bundleID = folderName.startsWith(QStringLiteral("iCloud~")) ? folderName.mid(7) : folderName;
        bundleID.replace(QLatin1Char('~'), QLatin1Char('.'));
        if (excludedContainerIDs().contains(bundleID))
            continue;
        const QString documents = platform::appendingPathComponent(container, folderName) + QStringLiteral("/Documents");
        if (!isFolder(documents))
            continue;
        // One visible entry is enough to list the container, so reading stops at the first. An
        // empty folder, or one with hidden entries only, is not listed.
        const std::optional<QStringList> visible = entryNames(documents, false, 1);
        if (!visible || visible->isEmpty())
            continue;

        QString name = appContainerDisplayNames().value(bundleID);
        if (name.isEmpty()) {
            const QStringList pieces = bundleID.split(QLatin1Char('.'), Qt::SkipEmptyParts);
            name = pieces.isEmpty() ? folderName : pieces.last();
        }
        FileItem folder = folderItem(platform::fileUrl(documents), name);
        // Tested on the finished item, because folderItem makes the URL canonical and the key has
        // to be formed from that URL to match those of the drive's entries.
        if (!excluding.contains(pathKey(folder.url)))
            items.append(std::move(folder));
    }
    return items;
}

void ICloudStatusService::sortFoldersFirst(QList<FileItem> &items)
{
    // Being stable, the sort leaves items that compare equal in the order they were gathered:
    // drive entries, then containers, then Desktop and Documents.
    std::stable_sort(items.begin(), items.end(), [](const FileItem &a, const FileItem &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return platform::localizedStandardCompare(a.name, b.name) < 0;
    });
}

// Gathers three sources in order of precedence. Paths already taken are kept in keys, so a folder
// reachable from several sources appears once, from the first; names holds the displayed names for
// the Desktop and Documents test. Everything is read from disk within the call.
QList<FileItem> ICloudStatusService::iCloudDriveRootItemsNow(bool includeHidden)
{
    const QString root = iCloudDriveRootPath();
    if (root.isEmpty())
        return {};
    QSet<QString> keys;
    QSet<QString> names;
    QList<FileItem> items;

    // Hidden entries are requested whatever the caller wants, since a hidden placeholder may stand
    // for a visible file. The hidden test therefore comes after placeholders are resolved.
    for (FileItem record : listItems(platform::fileUrl(root), true)) {
        record = resolvedPlaceholderItem(record);
        if (record.isSymlink) {
            // A link to a folder is shown as that folder under the link's name; a link to a
            // file, a broken link and one that cannot be resolved stay as they are.
            const QString target = platform::resolvingSymlinks(pathKey(record.url));
            if (target != pathKey(record.url) && isFolder(target))
                record = folderItem(platform::fileUrl(target), record.name);
        }
        if (!includeHidden && record.isHidden)
            continue;
        // Taken after a link has been replaced by its folder, so two links to one folder, or a
        // link beside its target, leave a single row: whichever was listed first.
        const QString key = pathKey(record.url);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        names.insert(record.name);
        items.append(std::move(record));
    }

    for (FileItem &folder : appContainerItems(keys)) {
        keys.insert(pathKey(folder.url));
        names.insert(folder.name);
        items.append(std::move(folder));
    }

    // Desktop and Documents synced with the drive, unless the drive already has its own.
    const QString syncedHome = CloudProvidersService::cloudStorageRoot() + QStringLiteral("/iCloud Drive");
    for (const QString &name : {QStringLiteral("Desktop"), QStringLiteral("Documents")}) {
        // The displayed name decides, whatever the source: a container already listed as
        // "Documents" also keeps the synced folder out.
        if (names.contains(name))
            continue;
        const QString path = syncedHome + QLatin1Char('/') + name;
        if (!isFolder(path))
            continue;
        FileItem folder = folderItem(platform::fileUrl(path), name);
        const QString key = pathKey(folder.url);
        // The names can differ while the folder is the same, for example when a link in the drive
        // called "Work" leads to this Desktop, so the path is checked as well.
        if (keys.contains(key))
            continue;
        keys.insert(key);
        items.append(std::move(folder));
    }

    sortFoldersFirst(items);
    return items;
}

QFuture<QList<FileItem>> ICloudStatusService::iCloudDriveRootItems(bool includeHidden)
{
    // The task captures just the flag and calls a type-level function, so it does not depend on a
    // service object staying alive.
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                      [includeHidden] { return iCloudDriveRootItemsNow(includeHidden); });
}

} // namespace wf
