/*
 * Reads the preview panel's stored settings, replacing unusable values with defaults.
 */
#include "browser/PreviewSettings.h"

#include "platform/DefaultsStore.h"

#include <algorithm>
#include <cmath>

namespace wf {

bool storedShowPreviewPanel(const platform::DefaultsStore &defaults)
{
    return defaults.boolValue(QStringLiteral("Wrenfold.settings.showPreviewPanel")).value_or(false);
}

double storedClampedWidth(const platform::DefaultsStore &defaults, const QString &key, double lower, double upper,
                          double fallback)
{
    std::optional<double> width = defaults.doubleValue(key);
    if (!width) {
        // An integer is looked up separately, only when the key yields no double.
        if (const std::optional<qint64> whole = defaults.intValue(key))
            width = double(*whole);
    }
    // Tested before clamping, since an infinity would otherwise become a bound. For the preview
    // width, 300.5 gives 301 and 100 gives 240.
    if (!width || !std::isfinite(*width))
        return fallback;
    return std::clamp(std::round(*width), lower, upper);
}

double storedPreviewWidth(const platform::DefaultsStore &defaults)
{
    return storedClampedWidth(defaults, QStringLiteral("Wrenfold.settings.preview.width"), 240, 1200, 288);
}

} // namespace wf
