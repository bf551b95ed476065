#pragma once

#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QFont>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The icon grid's settings and the sizes derived from them. Sizes are in device-independent
/// pixels. Pure unless said otherwise.
namespace GridOptions {

inline const QString kIconScaleKey = QStringLiteral("Wrenfold.settings.iconScale");
inline const QString kSpacingKey = QStringLiteral("Wrenfold.settings.gridSpacing");
inline const QString kTextSizeKey = QStringLiteral("Wrenfold.settings.gridTextSize");
inline const QString kShowItemInfoKey = QStringLiteral("Wrenfold.settings.gridShowItemInfo");
inline const QString kLabelPositionKey = QStringLiteral("Wrenfold.settings.gridLabelPosition");

/// Where a tile's name sits: under the icon or beside it.
enum class LabelPosition { bottom, right };
/// Both positions, in the settings page's order.
QList<LabelPosition> labelPositions();
QString rawValue(LabelPosition position);
std::optional<LabelPosition> labelPositionFromRawValue(const QString &raw);
/// "Bottom", "Right" (translated).
QString title(LabelPosition position);

/// The resolved grid settings; equal when all four fields are exactly equal.
struct Values {
    bool showItemInfo = true;
    LabelPosition labelPosition = LabelPosition::bottom;
    double spacing = 18;
    double textSize = 11.5;
    friend bool operator==(const Values &, const Values &) = default;
};

/// Spacing: a finite value rounded to a multiple of 2 (halves away from zero), 0 when not
/// positive, at most 40; else 18.
double resolvedSpacing(std::optional<double> stored);
/// Text size: a finite value in half steps kept in 10…16; else 11.5.
double resolvedTextSize(std::optional<double> stored);
/// The icon size: IconSize's snapping (a multiple of 8 in 32…160; 72 for anything else).
double resolvedIconSize(std::optional<double> stored);

/// The four grid settings of `store` resolved (a value of the wrong type counts as absent).
/// Any thread.
Values current(const platform::DefaultsStore &store);
/// The icon size of `store`. Any thread.
double iconSize(const platform::DefaultsStore &store);

/// The size of every tile for an icon size and the settings.
QSizeF itemSize(double iconSize, const Values &values);

/// The app font at `pixels` (half pixels kept: 11.5 and 12 are different fonts), at `weight`.
QFont gridFont(double pixels, QFont::Weight weight = QFont::Medium);
/// The line spacing of gridFont(size, medium). Measured once per size into a cache behind a
/// mutex; any thread.
double lineHeight(double size);
/// How many sizes lineHeight() has measured (tests).
int lineHeightCacheSize();

} // namespace GridOptions

} // namespace wf
