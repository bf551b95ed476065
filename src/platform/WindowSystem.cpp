#include "platform/WindowSystem.h"

#include "platform/X11Connection.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QRegion>
#include <QtGui/QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

#include <cstdlib>

namespace wf::platform {

namespace {

std::optional<bool> g_canPlaceWindowsAnswer;

xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    return x11Atom(connection, name, onlyIfExists);
}

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

/// Sets one kind of the window's shape to `region`; a null region removes that shape.
void setShape(QWindow *window, xcb_shape_sk_t kind, const QRegion &region, bool remove)
{
    xcb_connection_t *connection = window ? x11Connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    // Device pixels: Qt scales the window by its device pixel ratio.
    const qreal ratio = window->devicePixelRatio();
    if (remove) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, kind, id, 0, 0, XCB_PIXMAP_NONE);
    } else {
        std::vector<xcb_rectangle_t> rectangles;
        for (const QRect &rect : region) {
            rectangles.push_back({int16_t(qRound(rect.x() * ratio)), int16_t(qRound(rect.y() * ratio)),
                                  uint16_t(qRound(rect.width() * ratio)), uint16_t(qRound(rect.height() * ratio))});
        }
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             uint32_t(rectangles.size()), rectangles.data());
    }
    xcb_flush(connection);
}

} // namespace

bool compositorRunning()
{
    if (isWayland())
        return true;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    // The selection is per X screen: the one the display names (":0.1" is screen 1), which is
    // the one Qt opened its windows on.
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen) || screen < 0)
        screen = 0;
    std::free(host);
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    // No atom means no manager ever claimed the selection.
    const xcb_atom_t name = atom(connection, selection.constData(), true);
    if (name == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void skipTaskbar(QWindow *window)
{
    xcb_connection_t *connection = window ? x11Connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE", false);
    const xcb_atom_t added[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR", false),
                                atom(connection, "_NET_WM_STATE_SKIP_PAGER", false)};
    // Appended to what the window already has; the window manager reads the state when the
    // window is mapped.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, added);
    xcb_flush(connection);
}

bool canPlaceWindows()
{
    if (g_canPlaceWindowsAnswer)
        return *g_canPlaceWindowsAnswer;
    return !isWayland();
}

void showOnAllDesktops(QWindow *window)
{
    xcb_connection_t *connection = window ? x11Connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY", false);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom(connection, "_NET_WM_STATE", false), XCB_ATOM_ATOM, 32, 1,
                        &sticky);
    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP", false), XCB_ATOM_CARDINAL,
                        32, 1, &everyDesktop);
    xcb_flush(connection);
}

void setDockWindowType(QWindow *window)
{
    xcb_connection_t *connection = window ? x11Connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t dock = atom(connection, "_NET_WM_WINDOW_TYPE_DOCK", false);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_TYPE", false), XCB_ATOM_ATOM,
                        32, 1, &dock);
    xcb_flush(connection);
}

void setInputShape(QWindow *window, const QRegion &region)
{
    if (!window)
        return;
    if (isWayland()) {
        // An empty mask means no mask to Qt; a one-pixel region outside the window takes none.
        window->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
        return;
    }
    setShape(window, XCB_SHAPE_SK_INPUT, region, false);
}

void setBoundingShape(QWindow *window, const QRegion &region)
{
    if (isWayland())
        return;
    setShape(window, XCB_SHAPE_SK_BOUNDING, region, false);
}

void clearBoundingShape(QWindow *window)
{
    if (!isWayland())
        setShape(window, XCB_SHAPE_SK_BOUNDING, QRegion(), true);
}

bool focusIsWithAnotherWindow(QWindow *own)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return true;
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!focus)
        return true;
    xcb_window_t window = focus->focus;
    std::free(focus);
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::vector<xcb_window_t> clients;
    const xcb_atom_t list = atom(connection, "_NET_CLIENT_LIST", false);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, false, screen->root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr)) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        clients.assign(ids, ids + xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t)));
        std::free(reply);
    }
    const xcb_window_t mine = own ? xcb_window_t(own->winId()) : XCB_NONE;
    // Up from the focused window (a client's own child, often) to the root.
    for (int depth = 0; depth < 64 && window != XCB_NONE && window != screen->root; ++depth) {
        if (std::find(clients.cbegin(), clients.cend(), window) != clients.cend())
            return window != mine;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return true;
        window = tree->parent;
        std::free(tree);
    }
    return false;
}

void setCanPlaceWindowsForTesting(std::optional<bool> answer)
{
    g_canPlaceWindowsAnswer = answer;
}

} // namespace wf::platform
