#include "views/GridOptions.h"

#include "platform/DefaultsStore.h"
#include "settings/IconSize.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>
#include <mutex>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace wf::GridOptions {

namespace {

constexpr double kDefaultSpacing = 18;
constexpr double kDefaultTextSize = 11.5;

/// Rounds to the nearest integer, halves away from zero.
double rounded(double value)
{
    return std::round(value);
}

struct LineHeights {
    std::mutex mutex;
    QHash<double, double> bySize;
};

LineHeights &lineHeights()
{
    static LineHeights heights;
    return heights;
}

} // namespace

QList<LabelPosition> labelPositions()
{
    return {LabelPosition::bottom, LabelPosition::right};
}

QString rawValue(LabelPosition position)
{
    return position == LabelPosition::right ? QStringLiteral("right") : QStringLiteral("bottom");
}

std::optional<LabelPosition> labelPositionFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("bottom"))
        return LabelPosition::bottom;
    if (raw == QLatin1String("right"))
        return LabelPosition::right;
    return std::nullopt;
}

QString title(LabelPosition position)
{
    return position == LabelPosition::right ? QCoreApplication::translate("GridOptions", "Right")
                                            : QCoreApplication::translate("GridOptions", "Bottom");
}

double resolvedSpacing(std::optional<double> stored)
{
    if (!stored || !std::isfinite(*stored))
        return kDefaultSpacing;
    const double spacing = rounded(*stored / 2) * 2;
    return spacing <= 0 ? 0 : std::min(spacing, 40.0);
}

double resolvedTextSize(std::optional<double> stored)
{
    if (!stored || !std::isfinite(*stored))
        return kDefaultTextSize;
    return std::clamp(rounded(*stored * 2) / 2, 10.0, 16.0);
}

double resolvedIconSize(std::optional<double> stored)
{
    return IconSize(stored.value_or(IconSize::kDefaultScale)).scale;
}

Values current(const platform::DefaultsStore &store)
{
    Values values;
    values.showItemInfo = store.boolValue(kShowItemInfoKey).value_or(true);
    values.labelPosition = store.stringValue(kLabelPositionKey) == QStringLiteral("right") ? LabelPosition::right : LabelPosition::bottom;
    values.spacing = resolvedSpacing(store.doubleValue(kSpacingKey));
    values.textSize = resolvedTextSize(store.doubleValue(kTextSizeKey));
    return values;
}

double iconSize(const platform::DefaultsStore &store)
{
    return resolvedIconSize(store.doubleValue(kIconScaleKey));
}

QSizeF itemSize(double iconSize, const Values &values)
{
    const double pad = std::min(values.spacing, 18.0) / 18 * 24 + 20;
    const double grow = std::ceil(2 * (lineHeight(values.textSize) - lineHeight(kDefaultTextSize)));
    const double extra = std::max(0.0, std::ceil(values.textSize - kDefaultTextSize));
    if (values.labelPosition == LabelPosition::bottom) {
        const double width = rounded(std::max(68.0, iconSize + pad));
        const double height = values.showItemInfo ? rounded(iconSize + 68 + grow + extra) : rounded(iconSize + 53 + grow);
        return {width, height};
    }
    const double half = rounded(pad / 2);
    const double width = rounded(iconSize + 2 * half + 10 + rounded(values.textSize * 11));
    double text = grow + 34 + 11;
    if (values.showItemInfo)
        text += extra + 15;
    return {width, rounded(std::max(iconSize, text) + 16)};
}

QFont gridFont(double pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // A pixel size is whole; a point size keeps the half pixel. Fonts are measured at the
    // default logical resolution, so that is the one to convert with.
    font.setPointSizeF(std::max(1.0, pixels) * 72.0 / qt_defaultDpiY());
    font.setWeight(weight);
    return font;
}

double lineHeight(double size)
{
    LineHeights &heights = lineHeights();
    std::lock_guard lock(heights.mutex);
    if (const auto found = heights.bySize.constFind(size); found != heights.bySize.constEnd())
        return *found;
    const double height = QFontMetricsF(gridFont(size, QFont::Medium)).lineSpacing();
    heights.bySize.insert(size, height);
    return height;
}

int lineHeightCacheSize()
{
    LineHeights &heights = lineHeights();
    std::lock_guard lock(heights.mutex);
    return int(heights.bySize.size());
}

} // namespace wf::GridOptions
