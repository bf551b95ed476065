#include "operations/FileOperations.h"

#include "network/MountTable.h"
#include "platform/Paths.h"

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
    struct statx status {};
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) != 0)
        return false;
    return S_ISDIR(status.stx_mode);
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

QUrl FileOperations::uniqueDestination(const QString &name, const QUrl &folder, const QUrl &itemURL,
                                       const std::function<bool(const QString &path)> &alsoTaken)
{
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
        return looksAtDisk && platform::existsWithoutFollowingLinks(path);
    };

    if (QUrl url = candidateURL(name); !isTaken(url))
        return url;
    const auto [stem, extension] = splitExtension(name, itemURL);
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    for (int n = 1;; ++n) {
        const QString copyName = n == 1 ? stem + QStringLiteral(" copy") + suffix
                                        : stem + QStringLiteral(" copy %1").arg(n) + suffix;
        if (QUrl url = candidateURL(copyName); !isTaken(url))
            return url;
    }
}

} // namespace wf
