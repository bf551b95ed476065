/*
 * Works out the column's frame and the limits of its drags from plain numbers, and builds the
 * rows' second lines from paths and dates. The drag functions take the value at the drag's start
 * and the whole movement since then, so rounding does not add up over many moves. The row texts
 * share two path helpers that ignore trailing slashes.
 */
#include "drawer/DrawerLayout.h"

#include "model/FileItem.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

/// The path of a URL without its last component ("/a/b/c" → "/a/b"; "/a" → "/").
QString parentPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    // A path without any slash has no parent, which lastComponent() then turns into an empty name.
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

/// The last component of a path as text to show; "/" for the root, "" for nothing.
QString lastComponent(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (path == u'/')
        return QStringLiteral("/");
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return platform::displayText(trimmed.mid(trimmed.lastIndexOf(u'/') + 1));
}

} // namespace

double DrawerLayout::besideButtonTop(double middle, double boundsHeight, double childHeight)
{
    // In bounds of 800, a column of 300 with its middle at 700 would start at 550 and is moved up
    // to 500; with its middle at 100 it would start at −50 and goes to 0.
    const double y = middle - childHeight / 2;
    if (y <= 0)
        return 0;
    if (boundsHeight >= childHeight)
        return std::min(y, boundsHeight - childHeight);
    return 0;
}

QRectF DrawerLayout::placement(const QRectF &bounds, double columnHeight, std::optional<double> pinnedTop,
                               std::optional<double> anchor)
{
    const double height = std::clamp(columnHeight, 0.0, std::max(0.0, bounds.height()));
    if (!pinnedTop && anchor)
        return {bounds.left(), bounds.top() + besideButtonTop(*anchor, bounds.height(), height), bounds.width(), height};
    if (pinnedTop) {
        const double padding = *pinnedTop - 20 >= 0 ? *pinnedTop - 20 : 0;
        // Keeps the column's bottom inside the bounds: pinned at 120 it wants to be 100 down, but
        // a column of 550 in bounds of 600 gets only 50.
        const double top = std::min(padding, std::max(0.0, bounds.height() - height));
        return {bounds.left(), bounds.top() + top, bounds.width(), height};
    }
    return {bounds.left(), bounds.top() + (bounds.height() - height) / 2, bounds.width(), height};
}

double DrawerLayout::draggedWidth(double startWidth, double dx, bool rightEdge)
{
    // At the right edge a leftward drag widens: from 360, dx = −40 gives 400.
    const double change = rightEdge ? -dx : dx;
    return std::clamp(std::round(startWidth + change), kMinimumWidth, kMaximumWidth);
}

double DrawerLayout::draggedHeightLimit(double startHeight, double dy, std::optional<double> pinnedTop, double windowHeight)
{
    // A centred column grows by half at each end, so its height must change by twice the movement
    // for the dragged end to keep up with the pointer.
    const double factor = pinnedTop ? 1 : 2;
    const double wanted = std::round(startHeight + dy * factor);
    const double top = pinnedTop.value_or(0);
    // Both sides are held to at least 220, so the floor wins in a low window: at 250 the room is
    // 210 and the limit still 220. At 800 the room is 760, or 660 when pinned at 100.
    return std::min(std::max(kMinimumHeight, windowHeight - 2 * kPadding - top), std::max(kMinimumHeight, wanted));
}

double DrawerLayout::draggedTop(double startTop, double dy, double windowHeight)
{
    // The upper bound is itself at least 20, so in a window of 170, where H − 160 is 10, the top
    // stays at 20.
    return std::min(std::max(startTop + dy, kPadding), std::max(windowHeight - 160, kPadding));
}

QString drawerFileDetail(const FileItem &item, bool withFolder, const QDateTime &now)
{
    const QString folder = lastComponent(parentPath(platform::urlPath(item.url)));
    std::optional<QDateTime> date;
    if (item.lastOpenedDate && item.lastOpenedDate->isValid())
        date = *item.lastOpenedDate;
    else if (item.dateAdded && item.dateAdded->isValid())
        date = *item.dateAdded;
    else if (item.modifiedDate && item.modifiedDate->isValid())
        date = *item.modifiedDate;
    if (!date)
        return withFolder ? folder : QString();
    // A date in the future, or within the last second, reads as a second ago.
    const QDateTime secondAgo = now.addSecs(-1);
    const QDateTime shown = secondAgo < *date ? secondAgo : *date;
    const QString relative = platform::relativeDateText(shown, now);
    return withFolder ? folder + QStringLiteral(" \u00B7 ") + relative : relative;
}

QString drawerFolderDetail(const QUrl &url)
{
    const QString parent = parentPath(platform::urlPath(url));
    const QString grandparentName = lastComponent(parentPath(parent));
    const QString parentName = lastComponent(parent);
    // For /a/b/c/d this gives "b › c"; for /a/b the grandparent is the root and only "a" is left.
    if (!grandparentName.isEmpty() && grandparentName != u'/')
        return grandparentName + QStringLiteral(" \u203A ") + parentName;
    return parentName;
}

} // namespace wf
