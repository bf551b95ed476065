#pragma once

#include "model/FileItem.h"
#include "model/MountTable.h"
#include "settings/IconSize.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <vector>

namespace wf {

// What the start page's grids and Recent list lay out and group by: pure rules, which the
// widgets in sidebar/widgets draw.

/// What every section of the start page is handed for its items, each over the item's URL:
/// opening it, whether it counts as selected, selecting it and its context menu (empty: a right
/// click does nothing). The sections keep no selection of their own.
struct StartItemActions {
    std::function<void(const QUrl &)> onOpen;
    std::function<bool(const QUrl &)> isSelected;
    std::function<void(const QUrl &)> onSelect;
    std::function<void(const QUrl &)> onContextMenu;

    /// Each action, doing nothing (or answering false) when it is not given.
    void open(const QUrl &url) const
    {
        if (onOpen)
            onOpen(url);
    }
    bool selected(const QUrl &url) const { return isSelected && isSelected(url); }
    void select(const QUrl &url) const
    {
        if (onSelect)
            onSelect(url);
    }
    void showMenu(const QUrl &url) const
    {
        if (onContextMenu)
            onContextMenu(url);
    }
};

/// The card grids' geometry: cards of 150 px, 10 apart, columns 10 to 240 wide.
inline constexpr int kStartCardSpacing = 10;
inline constexpr int kStartCardMinColumn = 10;
inline constexpr int kStartCardMaxColumn = 240;
/// How many columns a grid lays out before it knows its width.
inline constexpr int kStartCardInitialColumns = 3;

/// The columns that fit `width`: max(1, ⌊(width + 10) / 160⌋).
int startCardColumnCount(double width);
/// The columns that fit `width` with cards `cardWidth` wide (held within 150 to 240):
/// max(1, ⌊(width + 10) / (cardWidth + 10)⌋).
int startCardColumnCount(double width, double cardWidth);
/// The columns a grid of `entries` cards lays out: max(1, min(columnCount, entries)).
int startCardColumns(int columnCount, int entries);

/// A start card's icon side for the icon scale's size: 24, 32 or 44.
int startCardIconSize(IconSize size);
/// A Recent row's icon side: 14, 18 or 26.
int recentRowIconSize(IconSize size);
/// The size of "Wrenfold.settings.iconScale" (72 when absent). GUI thread.
IconSize storedIconSize();

/// Where a floating panel of `size` goes beside the point `near` inside `bounds` (y down): 60
/// to the right of the point and centred on it, at least 8 from the left edge and 12 from the
/// right, within the top and bottom; where the bounds are too small the left and top edges win.
QRectF floatingPanelFrame(const QPointF &near, const QSizeF &size, const QRectF &bounds);

/// The folder line of a Recent row: the item's parent folder, the home folder written "~"
/// (only as whole components), a GVfs share's folder written as the share's name ("team/docs",
/// by the mount table's `mounts`); "/" for an item directly under the root. Display text. Pure.
QString recentFolderText(const QUrl &url, const QString &home, const std::vector<MountEntry> &mounts = {});

/// One of the Recent list's date groups: its id (0 Today … 4 Earlier), title and items.
struct RecentDateGroup {
    int id = 0;
    QString title;
    QList<FileItem> items;
};

/// The date an item is grouped and labelled by: its last opening, else its modification;
/// none without either.
std::optional<QDateTime> recentItemDate(const FileItem &item);

/// The items in groups "Today", "Yesterday", "Earlier this Week", "Earlier this Month" and
/// "Earlier", empty ones left out, each item in its input order. Days are calendar days in the
/// time zone of `now`: today; yesterday; at or after now − 7 days; at or after now − 1 month
/// (by calendar arithmetic, so a daylight-saving change moves no item); else, and for an item
/// without a date, Earlier. A date after today falls under "Earlier this Week".
QList<RecentDateGroup> recentDateGroups(const QList<FileItem> &items, const QDateTime &now);

/// One of the Quick Access cards: the folder's name as the desktop names it, and its URL.
struct QuickAccessEntry {
    QString name;
    QUrl url;
    friend bool operator==(const QuickAccessEntry &, const QuickAccessEntry &) = default;
};

/// The six Quick Access folders, in order Documents, Downloads, Pictures, Music, Videos and
/// Desktop: each the XDG user folder of that kind, else the home folder with the English name.
/// Whether or not they exist. Any thread.
QList<QuickAccessEntry> quickAccessEntries();

} // namespace wf
