#pragma once

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QUrl>

#include <functional>

class QMenu;

namespace wf {

/// The share targets of ShelfService::shareTargets() as a menu. GUI thread.
struct SharePicker {
    /// A menu of the targets for `urls` at the pointer, moved 8 px inside the key window's
    /// content when the pointer is outside it. One beep and no menu with no URL, nothing to
    /// offer or no key window (a registered browser window with the focus).
    static void show(const QList<QUrl> &urls);
    /// Adds the targets to `menu`; answers whether there was any.
    static bool fill(QMenu *menu, const QList<QUrl> &urls);
    /// `pointer` clamped 8 px inside `content` (both in screen coordinates). Pure.
    static QPoint anchor(QPoint pointer, const QRect &content);
    static constexpr int kInset = 8;

    /// Shows the filled menu at a point on screen instead of popping it up (tests); the host
    /// owns the menu. An empty function goes back to QMenu::popup().
    using MenuHost = std::function<void(QMenu *menu, QPoint at)>;
    static void setMenuHostForTesting(MenuHost host);
};

} // namespace wf
