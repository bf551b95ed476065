#pragma once

#include <QtCore/QList>

class QMenu;

namespace wf {

class BrowserState;
enum class SortKey;

/// The sort menu's content for a pane: one checkable item per key, the pane's key checked;
/// choosing one calls BrowserState::chooseSort(). GUI thread.
// TODO(stand-in): the direction, the second key and grouping items of the full sort menu
struct SortMenuItems {
    static void fill(QMenu *menu, BrowserState *state, const QList<SortKey> &keys);
};

} // namespace wf
