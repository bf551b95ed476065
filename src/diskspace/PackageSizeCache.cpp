#include "diskspace/PackageSizeCache.h"

#include "diskspace/DiskScanner.h"
#include "platform/GuardedContinuation.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPools.h"

#include <QtCore/QObject>

namespace wf {

PackageSizeCache::PackageSizeCache() : m_context(new QObject) { }

PackageSizeCache &PackageSizeCache::shared()
{
    // Lives as long as the process, as the measurements that may still come back to it.
    static PackageSizeCache *cache = new PackageSizeCache;
    return *cache;
}

std::optional<qint64> PackageSizeCache::size(const QUrl &package, const std::optional<QDateTime> &modified)
{
    if (m_responder)
        return m_responder(package, modified);
    const auto entry = m_cache.constFind(package);
    if (entry != m_cache.constEnd() && entry->answers(modified))
        return entry->size;
    if (!m_inFlight.contains(package)) {
        m_inFlight.insert(package);
        const quint64 generation = m_generation;
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [package] { return measure(package); }),
                               m_context, [this, package, modified, generation](qint64 measured) {
                                   if (generation != m_generation)
                                       return;
                                   m_inFlight.remove(package);
                                   m_cache.insert(package, SizeCacheEntry{modified, measured});
                                   platform::NotificationCenter::shared().post(QStringLiteral("wrenfoldPackageSizeResolved"), package);
                               });
    }
    if (entry != m_cache.constEnd())
        return entry->size;
    return std::nullopt;
}

std::optional<SizeCacheSnapshot> PackageSizeCache::snapshot() const
{
    if (m_responder)
        return std::nullopt;
    return SizeCacheSnapshot(m_cache, m_inFlight, m_generation);
}

qint64 PackageSizeCache::measure(const QUrl &package)
{
    return DiskScanner::measure(package, {}, true);
}

void PackageSizeCache::resetForTesting()
{
    m_cache.clear();
    m_inFlight.clear();
    ++m_generation;
}

} // namespace wf
