/*
 * Lists what an import folder holds and decides which device items are missing from it.
 * scanExisting() walks the tree into plain records; newItems() groups those by matchKey() and then
 * confirms each name match by size or date. The remaining functions check a single path with stat,
 * each in a blocking form or wrapped in a pool task.
 */
#include "model/DeviceImportScan.h"

#include "model/BulkDirectoryReader.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <sys/stat.h>

namespace wf::DeviceImport {

QList<Existing> scanExisting(const QString &folder, const platform::CancelToken &cancel)
{
    QList<Existing> found;
    if (cancel.isCancelled())
        return found;
    BulkDirectoryReader reader;
    BulkDirectoryReader::WalkOptions options;
    options.skipHidden = true;
    // A folder mounted below the import folder holds imported photos like any other.
    options.crossDevices = true;
    std::string currentFolder;
    // The root's own folder is the empty string, the same as currentFolder at the start, so
    // without this flag the cancel check would be skipped for the root's entries.
    bool first = true;
    // A walk that fails part-way keeps what it found: those files are in the folder.
    (void)reader.walkWithPaths(folder, options, [&](const std::string &parent, const BulkDirectoryReader::Entry &entry) {
        if (first || parent != currentFolder) {
            if (cancel.isCancelled())
                return false;
            currentFolder = parent;
            first = false;
        }
        if (entry.type == BulkDirectoryReader::Type::Directory || entry.type == BulkDirectoryReader::Type::None)
            return true;
        Existing existing;
        existing.name = platform::pathFromNative(entry.name.data(), qsizetype(entry.name.size()));
        existing.size = qint64(entry.dataSize);
        if (entry.modified)
            existing.created = BulkDirectoryReader::toDateTime(*entry.modified);
        found.append(std::move(existing));
        return true;
    });
    return found;
}

// "IMG_1 copy 2.HEIC" splits into "IMG_1 copy 2" and "HEIC" and gives "img_1.heic". Only one
// suffix goes: "a copy copy 2.jpg" gives "a copy.jpg". Matching comes before lower-casing, so "
// Copy" stays part of the name.
QString matchKey(const QString &name)
{
    static const QRegularExpression copySuffix(QStringLiteral(" copy( \\d+)?$"));
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name that only starts with a dot has no extension, as a hidden file's name shows.
    const bool hasExtension = dot > 0;
    QString base = hasExtension ? name.first(dot) : name;
    const QString extension = hasExtension ? name.sliced(dot + 1) : QString();
    const QRegularExpressionMatch match = copySuffix.match(base);
    if (match.hasMatch())
        base.remove(match.capturedStart(), match.capturedLength());
    // A name ending in a dot has an empty extension and loses the dot: "IMG_1." gives "img_1".
    const QString key = extension.isEmpty() ? base : base + u'.' + extension;
    return key.toLower();
}

NewItems newItems(const QList<FileItem> &items, const QList<Existing> &existing)
{
    // The pointers refer to elements of `existing`, which must stay unchanged while this table is
    // in use.
    QHash<QString, QList<const Existing *>> byKey;
    byKey.reserve(existing.size());
    for (const Existing &file : existing)
        byKey[matchKey(file.name)].append(&file);

    NewItems result;
    qsizetype files = 0;
    for (const FileItem &item : items) {
        if (item.isDirectory)
            continue;
        ++files;
        bool present = false;
        const auto candidates = byKey.constFind(matchKey(item.name));
        if (candidates != byKey.cend()) {
            // A matching file is not used up, so two items with the same key can both be found
            // present through one file.
            for (const Existing *file : *candidates) {
                const bool sameSize = item.size && file->size && *item.size == *file->size;
                // The limit is exclusive and works in both directions: 1999 ms apart is the same
                // date, 2000 ms is not.
                const bool sameDate = item.createdDate && file->created
                                      && std::abs(item.createdDate->msecsTo(*file->created)) < 2000;
                if (sameSize || sameDate) {
                    present = true;
                    break;
                }
            }
        }
        if (!present)
            result.items.append(item);
    }
    // Folders are in neither number: five items with one folder and one new file give 4 - 1 = 3
    // present.
    result.present = files - result.items.size();
    return result;
}

bool isExistingFolderNow(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    // stat follows links, so a link to a folder counts as a folder. A path with no native form
    // gives false before stat is called.
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<qint64> fileSizeNow(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    if (!native || ::stat(native->constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return std::nullopt;
    return qint64(status.st_size);
}

QFuture<bool> isExistingFolder(const QUrl &url)
{
    // The URL becomes a path on the calling thread; the task captures only that string, and an
    // empty one gives false without touching the disk.
    const QString path = platform::localPathOrEmpty(url);
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                      [path] { return !path.isEmpty() && isExistingFolderNow(path); });
}

QFuture<std::optional<qint64>> fileSize(const QUrl &url)
{
    const QString path = platform::localPathOrEmpty(url);
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path]() -> std::optional<qint64> {
        return path.isEmpty() ? std::nullopt : fileSizeNow(path);
    });
}

QFuture<bool> sizeMatches(const QUrl &url, std::optional<qint64> expected)
{
    const QString path = platform::localPathOrEmpty(url);
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path, expected] {
        // An unknown, zero or negative expected size never matches, so an empty file does not
        // count as a match even when zero was expected.
        if (!expected || *expected <= 0 || path.isEmpty())
            return false;
        const std::optional<qint64> size = fileSizeNow(path);
        return size && *size == *expected;
    });
}

} // namespace wf::DeviceImport
