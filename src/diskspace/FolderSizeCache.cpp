#include "diskspace/FolderSizeCache.h"

#include "diskspace/DiskScanner.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

namespace wf {

namespace {

const QString kResolvedNotification = QStringLiteral("wrenfoldPackageSizeResolved");

// The standardized path of the folder that holds `folder`; empty for the root and for what is
// no local path.
QString holderPath(const QUrl &folder)
{
    const QString path = QDir::cleanPath(platform::localPathOrEmpty(folder));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (path.size() <= 1 || slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

FolderSizeCache::FolderSizeCache() : m_context(new QObject)
{
    // Quitting cancels what runs; its results are dropped.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_context, [this] {
            for (const std::shared_ptr<Running> &running : std::as_const(m_runningByURL))
                running->token.cancel();
            ++m_generation;
        });
    }
}

FolderSizeCache &FolderSizeCache::shared()
{
    // Lives as long as the process, as the measurements that may still come back to it.
    static FolderSizeCache *cache = new FolderSizeCache;
    return *cache;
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
    if (!calculates) {
        // Forget what is queued and under way too: left in flight, a folder would never be
        // measured again once sizes were back on, and its cell would wait for ever.
        m_cache.clear();
        m_pending.clear();
        m_inFlight.clear();
        ++m_generation;
        noteAllForgotten();
    }
    platform::NotificationCenter::shared().post(QStringLiteral("Wrenfold.folderSizesSettingChanged"));
}

std::optional<qint64> FolderSizeCache::cachedSize(const QUrl &folder, const std::optional<QDateTime> &modified)
{
    if (m_responder)
        return m_responder(folder, modified);
    const auto entry = m_cache.constFind(folder);
    if (entry != m_cache.constEnd() && entry->answers(modified))
        return entry->size;
    if (canMeasure(folder) && !m_inFlight.contains(folder)) {
        m_inFlight.insert(folder);
        m_pending.append({folder, modified});
        startPending();
    }
    if (entry != m_cache.constEnd())
        return entry->size;
    return std::nullopt;
}

std::optional<SizeCacheSnapshot> FolderSizeCache::snapshot() const
{
    if (m_responder)
        return std::nullopt;
    return SizeCacheSnapshot(m_cache, m_inFlight, m_revision);
}

bool FolderSizeCache::changedInside(const QUrl &folder, quint64 since) const
{
    if (m_allForgottenAt > since)
        return true;
    const QString path = QDir::cleanPath(platform::localPathOrEmpty(folder));
    return m_changedInside.value(path, 0) > since;
}

void FolderSizeCache::noteChange(const QUrl &folder)
{
    ++m_revision;
    m_changedInside.insert(holderPath(folder), m_revision);
}

void FolderSizeCache::noteAllForgotten()
{
    ++m_revision;
    m_allForgottenAt = m_revision;
    m_changedInside.clear();
}

void FolderSizeCache::startPending()
{
    while (m_running < kMaxRunning && !m_pending.isEmpty()) {
        const auto [folder, modified] = m_pending.takeFirst();
        ++m_running;
        auto running = std::make_shared<Running>();
        m_runningByURL.insert(folder, running);
        const quint64 generation = m_generation;
        const platform::CancelToken token = running->token;
        const std::function<void(const QUrl &)> hook = m_beforeMeasure;
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(),
                                                          [folder, token, hook] {
                                                              if (hook)
                                                                  hook(folder);
                                                              return measureSize(folder, token);
                                                          }),
                               m_context, [this, folder, modified, generation, running](qint64 size) {
                                   m_runningByURL.remove(folder, running);
                                   --m_running;
                                   // A cancelled sum is partial, and a measurement of before the
                                   // sizes were switched off belongs to nobody now.
                                   if (generation == m_generation && !running->token.isCancelled()) {
                                       m_inFlight.remove(folder);
                                       m_cache.insert(folder, SizeCacheEntry{modified, size, running->touched});
                                       noteChange(folder);
                                       platform::NotificationCenter::shared().post(kResolvedNotification, folder);
                                   }
                                   startPending();
                               });
    }
}

void FolderSizeCache::resetForTesting()
{
    m_cache.clear();
    m_pending.clear();
    m_inFlight.clear();
    m_invalidated.clear();
    ++m_generation;
    noteAllForgotten();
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
    const QString changed = QDir::cleanPath(platform::localPathOrEmpty(folder));
    // Whether `holder` is the changed folder or holds it; "/" holds everything.
    const auto reaches = [&](const QUrl &holder) {
        const QString path = QDir::cleanPath(platform::localPathOrEmpty(holder));
        return path == changed || changed.startsWith(path == QLatin1String("/") ? path : path + QLatin1Char('/'));
    };
    QList<QUrl> dropped;
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
        if (reaches(it.key()))
            dropped.append(it.key());
    }
    for (const QUrl &url : std::as_const(dropped)) {
        m_cache.remove(url);
        noteChange(url);
    }
    for (auto it = m_runningByURL.cbegin(); it != m_runningByURL.cend(); ++it) {
        if (reaches(it.key()))
            it.value()->touched = true;
    }
}

qint64 FolderSizeCache::measureSize(const QUrl &folder, const platform::CancelToken &token)
{
    return DiskScanner::measure(folder, token);
}

} // namespace wf
