#include "platform/WindowSystem.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace wf::platform {

namespace {

std::optional<bool> g_canPlaceWindowsAnswer;

/// The X connection Qt holds; none on other platforms.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

/// The atom of `name`; with `onlyIfExists`, none when no client ever made it.
xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t made = reply->atom;
    std::free(reply);
    return made;
}

} // namespace

bool compositorRunning()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    // No atom means no manager ever claimed the selection.
    const xcb_atom_t name = atom(connection, "_NET_WM_CM_S0", true);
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
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void setCanPlaceWindowsForTesting(std::optional<bool> answer)
{
    g_canPlaceWindowsAnswer = answer;
}

} // namespace wf::platform
