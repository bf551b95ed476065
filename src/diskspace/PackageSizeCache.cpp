#include "diskspace/PackageSizeCache.h"

namespace wf {

PackageSizeCache &PackageSizeCache::shared()
{
    static PackageSizeCache cache;
    return cache;
}

std::optional<qint64> PackageSizeCache::size(const QUrl &package, const std::optional<QDateTime> &modified)
{
    if (m_responder)
        return m_responder(package, modified);
    return std::nullopt;
}

} // namespace wf
