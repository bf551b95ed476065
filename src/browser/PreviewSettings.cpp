#include "browser/PreviewSettings.h"

#include "platform/DefaultsStore.h"

#include <algorithm>
#include <cmath>

namespace wf {

bool storedShowPreviewPanel(const platform::DefaultsStore &defaults)
{
    return defaults.boolValue(QStringLiteral("Wrenfold.settings.showPreviewPanel")).value_or(false);
}

double storedPreviewWidth(const platform::DefaultsStore &defaults)
{
    const QString key = QStringLiteral("Wrenfold.settings.preview.width");
    std::optional<double> width = defaults.doubleValue(key);
    if (!width) {
        if (const std::optional<qint64> whole = defaults.intValue(key))
            width = double(*whole);
    }
    if (!width || !std::isfinite(*width))
        return 288;
    return std::clamp(std::round(*width), 240.0, 1200.0);
}

} // namespace wf
