#pragma once

#include "network/VolumesCache.h"
#include "support/TestSupport.h"

namespace wf::test {

/// Refreshes the shared volumes cache from the shared mount table and waits until the pool's
/// reading is applied; false when it did not come back.
inline bool refreshVolumesCache()
{
    VolumesCache &cache = VolumesCache::shared();
    cache.refresh();
    return waitUntil([&cache] { return !cache.isRefreshing(); }, 20000);
}

} // namespace wf::test
