#include "drawer/widgets/SharePicker.h"

#include "browser/WindowRegistry.h"
#include "drawer/ShelfService.h"
#include "platform/Beep.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace wf {

namespace {

SharePicker::MenuHost &menuHost()
{
    static SharePicker::MenuHost host;
    return host;
}

/// The browser window with the focus; a dialog of one counts as that window.
QWindow *keyWindow()
{
    QWindow *focused = QGuiApplication::focusWindow();
    while (focused && focused->transientParent())
        focused = focused->transientParent();
    if (!focused)
        return nullptr;
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (entry->window() == focused)
            return focused;
    }
    return nullptr;
}

} // namespace

bool SharePicker::fill(QMenu *menu, const QList<QUrl> &urls)
{
    const QList<ShelfService::ShareTarget> targets = ShelfService::shareTargets(urls);
    for (const ShelfService::ShareTarget &target : targets)
        QObject::connect(menu->addAction(target.title), &QAction::triggered, menu, target.send);
    return !targets.isEmpty();
}

QPoint SharePicker::anchor(QPoint pointer, const QRect &content)
{
    const int left = content.x() + kInset;
    const int top = content.y() + kInset;
    const int right = std::max(left, content.x() + content.width() - kInset);
    const int bottom = std::max(top, content.y() + content.height() - kInset);
    return {std::clamp(pointer.x(), left, right), std::clamp(pointer.y(), top, bottom)};
}

void SharePicker::show(const QList<QUrl> &urls)
{
    QWindow *window = urls.isEmpty() ? nullptr : keyWindow();
    if (!window) {
        platform::beep();
        return;
    }
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!fill(menu, urls)) {
        delete menu;
        platform::beep();
        return;
    }
    // geometry() is the content area in screen coordinates, without the frame.
    const QPoint at = anchor(QCursor::pos(), window->geometry());
    if (const MenuHost &host = menuHost()) {
        host(menu, at);
        return;
    }
    menu->popup(at);
}

void SharePicker::setMenuHostForTesting(MenuHost host)
{
    menuHost() = std::move(host);
}

} // namespace wf
