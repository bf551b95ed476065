#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

struct FileItem;

/// Where the Drawer's column sits inside the panel, and the second lines of its rows. Pure;
/// any thread but for the relative dates' translated texts (GUI thread).
namespace DrawerLayout {

/// The column's top offset beside the edge button: its middle at `middle`, kept inside
/// `boundsHeight` when the column fits there, else at the top.
double besideButtonTop(double middle, double boundsHeight, double childHeight);

/// The column's frame inside `bounds` (the panel less its outer padding), for a column that
/// would be `columnHeight` tall (cut to the bounds). With `pinnedTop` it is top-aligned, moved
/// down by `pinnedTop` − 20 when that is not negative; else with `anchor` its middle sits at
/// `anchor` as besideButtonTop() keeps it; else it is centred.
QRectF placement(const QRectF &bounds, double columnHeight, std::optional<double> pinnedTop,
                 std::optional<double> anchor);

/// The narrowest and widest column, and the panel's padding on each side of it.
inline constexpr double kMinimumWidth = 300;
inline constexpr double kMaximumWidth = 560;
inline constexpr double kPadding = 20;
/// The lowest height limit a drag can set.
inline constexpr double kMinimumHeight = 220;

/// A width drag `dx` px from where it began (rightward positive): away from the screen edge
/// widens. Rounded half away from zero, then kept to 300…560.
double draggedWidth(double startWidth, double dx, bool rightEdge);
/// A height drag `dy` px down from where it began: twice the movement while the column is
/// centred (no `pinnedTop`), else the movement; never below 220, and above that never more than
/// the window's height less 40 and `pinnedTop`.
double draggedHeightLimit(double startHeight, double dy, std::optional<double> pinnedTop, double windowHeight);
/// A move drag `dy` px down from where it began, from the column's top at `startTop`: kept to
/// 20…max(H − 160, 20).
double draggedTop(double startTop, double dy, double windowHeight);

} // namespace DrawerLayout

/// The second line of a file row: the item's last-opened date, else its date added, else its
/// modification date, as a short relative text from `now`; with `withFolder`, after the
/// parent folder's name and " · ". Without any date: the folder's name with the flag, else "".
QString drawerFileDetail(const FileItem &item, bool withFolder, const QDateTime &now);

/// Where a found folder lies: its grandparent's name, " › " and its parent's name; only the
/// parent's name when the grandparent is the root or has no name.
QString drawerFolderDetail(const QUrl &url);

} // namespace wf
