#include "diskspace/FolderSizeCache.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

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

} // namespace wf
