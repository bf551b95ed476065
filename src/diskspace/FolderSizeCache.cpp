#include "diskspace/FolderSizeCache.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace wf {

FolderSizeCache &FolderSizeCache::shared()
{
    static FolderSizeCache cache;
    return cache;
}

bool FolderSizeCache::calculatesFolderSizes()
{
    return platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.calculateFolderSizes")).value_or(false);
}

void FolderSizeCache::setCalculatesFolderSizes(bool calculates)
{
    if (calculates == calculatesFolderSizes())
        return;
    platform::DefaultsStore::shared().setBool(QStringLiteral("Wrenfold.settings.calculateFolderSizes"), calculates);
    // TODO(stand-in): the cache keeps no sizes yet, so switching off has nothing to empty.
    platform::NotificationCenter::shared().post(QStringLiteral("Wrenfold.folderSizesSettingChanged"));
}

std::optional<qint64> FolderSizeCache::cachedSize(const QUrl &folder, const std::optional<QDateTime> &modified)
{
    if (m_responder)
        return m_responder(folder, modified);
    return std::nullopt;
}

bool FolderSizeCache::canMeasure(const QUrl &folder)
{
    if (!folder.isLocalFile() || isRemoteOrNetworkMount(folder) || ICloudStatusService::isCloudLocation(folder))
        return false;
    const QString path = platform::localPathOrEmpty(folder);
    const QString pages = QLatin1StringView(kVirtualPagePrefix);
    if (path.startsWith(pages) || path == pages.chopped(1))
        return false;
    const QString cloudRoot = CloudProvidersService::cloudStorageRoot();
    return path != cloudRoot && !path.startsWith(cloudRoot + QLatin1Char('/'));
}

void FolderSizeCache::invalidate(const QUrl &folder)
{
    m_invalidated.append(folder);
}

namespace {

/// Adds the allocated size of everything below the open folder `dir` (owned: closed here).
void addBelow(int dir, qint64 &total, const platform::CancelToken &token)
{
    DIR *stream = ::fdopendir(dir);
    if (!stream) {
        ::close(dir);
        return;
    }
    while (const dirent *entry = ::readdir(stream)) {
        if (token.isCancelled())
            break;
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct statx status {};
        if (::statx(::dirfd(stream), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BLOCKS | STATX_TYPE, &status) != 0)
            continue;
        total += qint64(status.stx_blocks) * 512;
        if (S_ISDIR(status.stx_mode)) {
            // Entered from its own descriptor, never through a link, whatever was swapped in.
            const int child = ::openat(::dirfd(stream), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                addBelow(child, total, token);
        }
    }
    ::closedir(stream);
}

} // namespace

qint64 FolderSizeCache::measureSize(const QUrl &folder, const platform::CancelToken &token)
{
    const std::optional<QString> path = platform::localPath(folder);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return 0;
    const int dir = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    qint64 total = 0;
    addBelow(dir, total, token);
    return total;
}

} // namespace wf
