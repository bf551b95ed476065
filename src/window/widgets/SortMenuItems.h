#pragma once

#include <QtCore/QList>

class QMenu;

namespace wf {

class BrowserState;
enum class SortKey;

/// The content of every sort menu of a pane (the sort chip, the toolbar's sort button, the
/// More menus), appended to `menu`:
/// 1. while the results can be ranked, "Best Match" (checked while ranked; either way it
///    calls sortByBestMatch()) and a separator;
/// 2. one item per key, titled at the pane's location, with "arrow.up" or "arrow.down" on the
///    sort key unless ranked; it calls chooseSort();
/// 3. the "Then By" submenu: "None" (checked without a tie-breaker; it clears it and always
///    calls rememberSort()), a separator, and every key but the sort key, the arrow on the
///    tie-breaker; they call chooseSecondarySort(). It is read again each time it opens;
/// 4. "Keep Folders on Top" (checked while on), which calls toggleKeepFoldersOnTop().
/// The items hold the pane weakly. GUI thread.
struct SortMenuItems {
    static void fill(QMenu *menu, BrowserState *state, const QList<SortKey> &keys);
    /// The "Then By" submenu's content for the pane now (replacing what `menu` held).
    static void fillThenBy(QMenu *menu, BrowserState *state, const QList<SortKey> &keys);
};

} // namespace wf
