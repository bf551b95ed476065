#pragma once

#include "browser/WindowRegistry.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>

namespace wf {

/// What the window and tab switcher lists and shows for the registry's tabs. Pure apart from
/// reading the home folder; any thread.
namespace SwitcherRows {

/// The beacons, in their order, that `query` lists: all of them when the query is empty once
/// white space and newlines are trimmed from both ends; else those whose folder name or full
/// path contains the trimmed text in any letter case. O(beacons · path length).
QList<TabBeacon> filtered(const QList<TabBeacon> &beacons, const QString &query);

/// The row's title: the last component of the tab's path ("/" for the root).
QString folderName(const QUrl &url);
/// The row's path line: a local path with a leading home folder written "~" (only the home
/// folder itself or a path below it: "/home/anna" stays whole when home is "/home/ann"); any
/// other URL's path as it is.
QString pathText(const QUrl &url);

/// The texts and marks of one row.
struct Labels {
    QString title;     ///< folderName()
    QString path;      ///< pathText()
    QString window;    ///< "Window 2"
    bool keyDot = false;  ///< the green dot of the key window's rows
    QString activeTab; ///< "ACTIVE TAB" on each window's current tab, else empty
    friend bool operator==(const Labels &, const Labels &) = default;
};
Labels labels(const TabBeacon &beacon);

/// The footer's count: "1 item", "2 items".
QString countText(qsizetype count);
/// The empty body's text: "No windows open" for a truly empty query, else "No matches for “…”"
/// with the query as typed, spaces included.
QString emptyText(const QString &query);

/// Where the panel of `size` goes on a screen's available area: centred across, and raised
/// 80 px above the vertical centre (y grows downwards).
QPoint placement(const QRect &available, const QSize &size);

} // namespace SwitcherRows
} // namespace wf
