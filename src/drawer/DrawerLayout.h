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

} // namespace DrawerLayout

/// The second line of a file row: the item's last-opened date, else its date added, else its
/// modification date, as a short relative text from `now`; with `withFolder`, after the
/// parent folder's name and " · ". Without any date: the folder's name with the flag, else "".
QString drawerFileDetail(const FileItem &item, bool withFolder, const QDateTime &now);

/// Where a found folder lies: its grandparent's name, " › " and its parent's name; only the
/// parent's name when the grandparent is the root or has no name.
QString drawerFolderDetail(const QUrl &url);

} // namespace wf
