#include "operations/FileOperations.h"

#include "model/MountTable.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

// Whether a local path is a real folder (a link to one is not), without waiting on a network
// mount: there nothing is read and the answer is no.
bool isLocalFolder(const QString &path)
{
    if (MountTable::shared().networkMountPointOfPath(path))
        return false;
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return false;
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_TYPE);
    return status && S_ISDIR(status->stx_mode);
}

// Whether anything, a dangling link included, is at a local path. A look that fails counts as
// free: the copier settles a name that turns out taken when it places the copy.
bool isOccupied(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native && platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_TYPE).has_value();
}

/// The bytes a name takes on the disk.
qsizetype nameBytes(const QString &name)
{
    return platform::nativePath(name).value_or(name.toUtf8()).size();
}

/// `stem` + `tail`, the stem cut from its end a whole character at a time (never inside a
/// UTF-8 sequence or a surrogate pair) until the name fits in NAME_MAX bytes.
QString fitted(QString stem, const QString &tail)
{
    const qsizetype tailBytes = nameBytes(tail);
    while (!stem.isEmpty() && nameBytes(stem) + tailBytes > NAME_MAX) {
        const bool pair = stem.size() >= 2 && stem.back().isLowSurrogate() && stem.at(stem.size() - 2).isHighSurrogate();
        stem.chop(pair ? 2 : 1);
    }
    return stem + tail;
}

} // namespace

std::pair<QString, QString> FileOperations::splitExtension(const QString &name, const QUrl &itemURL)
{
    if (const std::optional<QString> path = platform::localPath(itemURL); path && isLocalFolder(*path))
        return {name, QString()};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

std::expected<QUrl, platform::PosixError>
FileOperations::uniqueDestination(const QString &name, const QUrl &folder, const QUrl &itemURL,
                                  const std::function<bool(const QString &path)> &alsoTaken)
{
    // A name that is not one child of the folder ("..", "a/b") would place the item elsewhere.
    if (!platform::isSafeChildName(name))
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    const std::optional<QString> folderPath = platform::localPath(folder);
    const bool looksAtDisk = folderPath && !MountTable::shared().networkMountPointOfPath(*folderPath);
    auto candidateURL = [&](const QString &candidate) {
        if (folderPath)
            return platform::fileUrl(platform::appendingPathComponent(*folderPath, candidate));
        QUrl url = folder;
        platform::setUrlPath(url, platform::appendingPathComponent(platform::urlPath(folder), candidate));
        return url;
    };
    auto isTaken = [&](const QUrl &url) {
        const QString path = folderPath ? platform::localPathOrEmpty(url) : platform::urlPath(url);
        if (alsoTaken && alsoTaken(path))
            return true;
        return looksAtDisk && isOccupied(path);
    };

    if (QUrl url = candidateURL(name); !isTaken(url))
        return url;
    const auto [stem, extension] = splitExtension(name, itemURL);
    for (int n = 1;; ++n) {
        if (QUrl url = candidateURL(copyName(stem, extension, n)); !isTaken(url))
            return url;
    }
}

QString FileOperations::copyName(const QString &stem, const QString &extension, int n)
{
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    const QString mark = n == 1 ? QStringLiteral(" copy") : QStringLiteral(" copy %1").arg(n);
    // A long name loses the end of its stem so that the mark fits; an extension too long to
    // leave room for any stem is cut as part of the name.
    return nameBytes(mark + suffix) < NAME_MAX ? fitted(stem, mark + suffix) : fitted(stem + suffix, mark);
}

} // namespace wf
