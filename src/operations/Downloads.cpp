#include "operations/Downloads.h"

#include "operations/FileOperations.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

/// Extensions of downloads still under way, compared lower-cased.
const QSet<QString> &inProgressDownloadExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("download"), QStringLiteral("crdownload"), QStringLiteral("part"),
                                          QStringLiteral("partial"), QStringLiteral("tmp")};
    return extensions;
}

std::chrono::nanoseconds since(const struct statx_timestamp &stamp)
{
    return std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
}

} // namespace

std::chrono::nanoseconds downloadDate(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::chrono::nanoseconds::min();
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_CTIME | STATX_MTIME);
    if (!status)
        return std::chrono::nanoseconds::min();
    if (status->stx_mask & STATX_CTIME)
        return since(status->stx_ctime);
    if (status->stx_mask & STATX_MTIME)
        return since(status->stx_mtime);
    return std::chrono::nanoseconds::min();
}

std::optional<QUrl> latestDownload()
{
    const std::optional<QUrl> folder = platform::downloadsFolderURL();
    if (!folder)
        return std::nullopt;
    return latestDownload(*folder, downloadDate);
}

std::optional<QUrl> latestDownload(const QUrl &folder, const DownloadDateReader &dateOf)
{
    std::optional<QUrl> best;
    std::chrono::nanoseconds bestDate{};
    // In the order the file system lists them: of equal dates, the first listed stays.
    for (const QUrl &entry : FileOperations::folderContents(folder)) {
        const QString path = platform::localPathOrEmpty(entry);
        const QString name = platform::lastPathComponent(path);
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && inProgressDownloadExtensions().contains(name.mid(dot + 1).toLower()))
            continue;
        const std::chrono::nanoseconds date = dateOf(path);
        if (!best || bestDate < date) {
            best = entry;
            bestDate = date;
        }
    }
    return best;
}

} // namespace wf
