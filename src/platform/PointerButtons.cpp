#include "platform/PointerButtons.h"

#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace wf::platform {

bool pointerButtonsDown()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    // Buttons 4 and 5 are the wheel's steps, down for an instant: no drag holds them.
    constexpr uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    const bool down = (reply->mask & buttons) != 0;
    std::free(reply);
    return down;
}

} // namespace wf::platform
