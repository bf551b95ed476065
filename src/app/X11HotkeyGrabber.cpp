#include "app/X11HotkeyGrabber.h"

#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

namespace wf {

namespace {

// The keyboard extension's event kinds, in the second byte of its events.
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;

template<typename T, void (*Free)(T *)>
struct Owned {
    T *p;
    ~Owned() { if (p) Free(p); }
};

/// The keysym at level 1 of `layout` for every keycode, searched for one that `matches`.
template<typename Match>
std::optional<std::uint32_t> scanLayout(xkb_keymap *keymap, xkb_layout_index_t layout, Match matches)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        if (layout >= xkb_keymap_num_layouts_for_key(keymap, code))
            continue;
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (matches(syms[i]))
                return code;
        }
    }
    return std::nullopt;
}

bool isLatinLayout(xkb_keymap *keymap, xkb_layout_index_t layout)
{
    return scanLayout(keymap, layout, [](xkb_keysym_t sym) { return sym == XKB_KEY_a; }).has_value();
}

} // namespace

std::unique_ptr<HotkeyGrabber> X11HotkeyGrabber::makeIfAvailable()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Under XWayland a root grab sees keys only while an X11 window has focus.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland")
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11HotkeyGrabber>(x11->connection());
}

X11HotkeyGrabber::X11HotkeyGrabber(xcb_connection_t *connection)
    : m_connection(connection)
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr);
    static constexpr char kXkb[] = "XKEYBOARD";
    if (xcb_query_extension_reply_t *xkb = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, sizeof kXkb - 1, kXkb), nullptr)) {
        if (xkb->present)
            m_xkbEventBase = xkb->first_event;
        std::free(xkb);
    }
    readModifierMap();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyGrabber::~X11HotkeyGrabber()
{
    for (const Grab &grab : m_grabs) {
        for (const std::uint16_t lock : lockVariants())
            xcb_ungrab_key(m_connection, xcb_keycode_t(grab.keycode), m_root, std::uint16_t(grab.mask | lock));
    }
    if (!m_grabs.empty())
        xcb_flush(m_connection);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<std::uint32_t> X11HotkeyGrabber::keycode(const QString &key)
{
    // Read afresh each time: registrations are rare, and the layout may have changed since.
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return std::nullopt;
    Owned<xkb_context, xkb_context_unref> contextOwner{context};
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(m_connection);
    if (device < 0)
        return std::nullopt;
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context, m_connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return std::nullopt;
    Owned<xkb_keymap, xkb_keymap_unref> keymapOwner{keymap};
    xkb_state *state = xkb_x11_state_new_from_device(keymap, m_connection, device);
    xkb_layout_index_t current = 0;
    if (state) {
        current = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
    readModifierMap();

    for (int n = 1; n <= 12; ++n) {
        if (key == QLatin1Char('F') + QString::number(n)) {
            const xkb_keysym_t wanted = XKB_KEY_F1 + xkb_keysym_t(n - 1);
            for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts(keymap); ++layout) {
                if (auto code = scanLayout(keymap, layout, [&](xkb_keysym_t sym) { return sym == wanted; }))
                    return code;
            }
            return std::nullopt;
        }
    }
    if (key.size() != 1)
        return std::nullopt;
    const auto matches = [&](xkb_keysym_t sym) {
        const std::uint32_t ucs = xkb_keysym_to_utf32(sym);
        if (ucs == 0)
            return false;
        const char32_t text[] = {char32_t(ucs)};
        return QString::fromUcs4(text, 1).toLower() == key;
    };
    if (auto code = scanLayout(keymap, current, matches))
        return code;
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts(keymap); ++layout) {
        if (isLatinLayout(keymap, layout))
            return scanLayout(keymap, layout, matches);
    }
    return std::nullopt;
}

void X11HotkeyGrabber::readModifierMap()
{
    m_altMask = m_superMask = m_numLockMask = 0;
    xcb_get_modifier_mapping_reply_t *reply = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return;
    Owned<void, std::free> owner{reply};
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    Owned<xkb_context, xkb_context_unref> contextOwner{context};
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(m_connection);
    xkb_keymap *keymap = context && device >= 0
        ? xkb_x11_keymap_new_from_device(context, m_connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap)
        return;
    Owned<xkb_keymap, xkb_keymap_unref> keymapOwner{keymap};
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // Shift, Lock and Control are fixed; Mod1 to Mod5 are whatever the map puts there.
    for (int modifier = 3; modifier < 8; ++modifier) {
        const std::uint16_t mask = std::uint16_t(1u << modifier);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            const xkb_keysym_t *syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
            for (int s = 0; s < count; ++s) {
                switch (syms[s]) {
                case XKB_KEY_Alt_L: case XKB_KEY_Alt_R:
                    if (!m_altMask) m_altMask = mask;
                    break;
                case XKB_KEY_Super_L: case XKB_KEY_Super_R:
                    if (!m_superMask) m_superMask = mask;
                    break;
                case XKB_KEY_Num_Lock:
                    if (!m_numLockMask) m_numLockMask = mask;
                    break;
                default:
                    break;
                }
            }
        }
    }
}

std::optional<std::uint16_t> X11HotkeyGrabber::maskOf(int modifiers) const
{
    using Mod = KeyboardShortcutBinding::Modifier;
    std::uint16_t mask = 0;
    if (modifiers & Mod::control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Mod::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Mod::alt) {
        if (!m_altMask)
            return std::nullopt;
        mask |= m_altMask;
    }
    if (modifiers & Mod::meta) {
        if (!m_superMask)
            return std::nullopt;
        mask |= m_superMask;
    }
    return mask;
}

std::vector<std::uint16_t> X11HotkeyGrabber::lockVariants() const
{
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask) {
        variants.push_back(m_numLockMask);
        variants.push_back(std::uint16_t(m_numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

bool X11HotkeyGrabber::grab(std::uint32_t keycode, int modifiers, std::uint32_t id)
{
    const std::optional<std::uint16_t> mask = maskOf(modifiers);
    if (!mask)
        return false;
    std::vector<std::pair<std::uint16_t, xcb_void_cookie_t>> cookies;
    for (const std::uint16_t lock : lockVariants()) {
        const std::uint16_t full = *mask | lock;
        cookies.emplace_back(full, xcb_grab_key_checked(m_connection, 1, m_root, full, xcb_keycode_t(keycode),
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::vector<std::uint16_t> taken;
    bool refused = false;
    for (const auto &[full, cookie] : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        } else {
            taken.push_back(full);
        }
    }
    if (refused) {
        for (const std::uint16_t full : taken)
            xcb_ungrab_key(m_connection, xcb_keycode_t(keycode), m_root, full);
        xcb_flush(m_connection);
        return false;
    }
    m_grabs.push_back(Grab{keycode, *mask, id});
    return true;
}

void X11HotkeyGrabber::ungrab(std::uint32_t keycode, int modifiers)
{
    const std::optional<std::uint16_t> mask = maskOf(modifiers);
    if (!mask)
        return;
    for (const std::uint16_t lock : lockVariants())
        xcb_ungrab_key(m_connection, xcb_keycode_t(keycode), m_root, std::uint16_t(*mask | lock));
    xcb_flush(m_connection);
    std::erase_if(m_grabs, [&](const Grab &g) { return g.keycode == keycode && g.mask == *mask; });
}

bool X11HotkeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.empty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & ~0x80;
    // A new layout arrives as a burst of events; one re-grab after it is enough. Qt still
    // handles them itself.
    const bool layoutChange = type == XCB_MAPPING_NOTIFY
        || (m_xkbEventBase && type == m_xkbEventBase
            && (event->pad0 == kXkbNewKeyboardNotify || event->pad0 == kXkbMapNotify));
    if (layoutChange && !m_layoutChangeQueued) {
        m_layoutChangeQueued = true;
        QTimer::singleShot(0, &m_context, [this] {
            m_layoutChangeQueued = false;
            if (layoutChanged)
                layoutChanged();
        });
    }
    if (type == XCB_KEY_RELEASE) {
        const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
        m_repeats.release(release->detail, release->time);
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    const std::uint16_t state = press->state & ~std::uint16_t(XCB_MOD_MASK_LOCK | m_numLockMask)
        & std::uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_altMask | m_superMask);
    for (const Grab &grab : m_grabs) {
        if (grab.keycode == press->detail && grab.mask == state) {
            // A chord held down acts once: each repeat would open and close the Drawer in turn.
            if (!m_repeats.press(press->detail, press->time)) {
                ++m_passedOverRepeats;
                return true;
            }
            // Never inside the filter: the action may open windows or re-grab.
            QTimer::singleShot(0, &m_context, [this, id = grab.id] {
                if (pressed)
                    pressed(id);
            });
            return true;
        }
    }
    return false;
}

bool X11HotkeyGrabber::RepeatFilter::press(std::uint8_t keycode, std::uint32_t time)
{
    const auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) { return h.keycode == keycode; });
    if (held == m_held.end()) {
        m_held.push_back({keycode, time, std::nullopt});
        return true;
    }
    // Unsigned differences: the server's clock wraps after 49 days.
    const bool repeat = held->releasedAt ? *held->releasedAt == time : std::uint32_t(time - held->lastPress) < kLostReleaseMs;
    held->lastPress = time;
    held->releasedAt.reset();
    return !repeat;
}

void X11HotkeyGrabber::RepeatFilter::release(std::uint8_t keycode, std::uint32_t time)
{
    for (Held &held : m_held) {
        if (held.keycode == keycode)
            held.releasedAt = time;
    }
}

} // namespace wf
