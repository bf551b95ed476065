#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QMenu;

namespace wf {

/// The share targets of ShelfService::shareTargets() as a menu. GUI thread.
struct SharePicker {
    /// A menu of the targets for `urls` at the pointer; with no URL or nothing to offer, one
    /// beep and no menu.
    static void show(const QList<QUrl> &urls);
    /// Adds the targets to `menu`; answers whether there was any.
    static bool fill(QMenu *menu, const QList<QUrl> &urls);
};

} // namespace wf
