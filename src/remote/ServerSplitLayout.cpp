#include "remote/ServerSplitLayout.h"

#include "platform/DefaultsStore.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>

namespace wf::ServerSplitLayout {

Widths splitWidths(double width, double split)
{
    const double left = std::max(std::min((width - kDividerWidth) * split, width - kMinimumSide), kMinimumSide);
    return {left, width - left - kDividerWidth};
}

double draggedLeft(double startLeft, double distance, double width)
{
    return std::max(std::min(startLeft + distance, width - kMinimumSide), kMinimumSide);
}

double splitOf(double left, double width)
{
    return width > kDividerWidth ? left / (width - kDividerWidth) : kDefaultSplit;
}

double treeWidth(double columnWidth, double stored)
{
    return std::max(140.0, std::min({stored, 480.0, columnWidth - 360}));
}

double splitFromStored(const QVariant &stored)
{
    // A share that is not finite survives every min and max and would lay the sides out
    // nowhere: it counts as none.
    const int type = stored.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::Float)
        return kDefaultSplit;
    const double split = stored.toDouble();
    return std::isfinite(split) ? split : kDefaultSplit;
}

double storedSplit(const platform::DefaultsStore &defaults)
{
    return splitFromStored(defaults.value(QString::fromLatin1(kSplitKey)));
}

void saveSplit(platform::DefaultsStore &defaults, double left, double width)
{
    defaults.setDouble(QString::fromLatin1(kSplitKey), splitOf(left, width));
}

} // namespace wf::ServerSplitLayout
