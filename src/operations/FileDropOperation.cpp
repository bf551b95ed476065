#include "operations/FileDropOperation.h"

#include "platform/DefaultsStore.h"

#include <algorithm>
#include <cmath>

namespace wf {

bool FileDropOperation::springLoadingEnabled()
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(kSpringingEnabledKey)).value_or(true);
}

double FileDropOperation::springLoadingDelay()
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QString::fromLatin1(kSpringingDelayKey);
    std::optional<double> stored = defaults.doubleValue(key);
    if (const std::optional<qint64> whole = defaults.intValue(key); !stored && whole)
        stored = double(*whole);
    if (!stored || !std::isfinite(*stored))
        return 0.5;
    return std::clamp(*stored, 0.1, 3.0);
}

} // namespace wf
