#pragma once

#include "app/GlobalHotkeyService.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace wf {

/// Global shortcuts as key grabs on the X root window, through the X connection Qt holds.
/// GUI thread only.
class X11HotkeyGrabber : public HotkeyGrabber, private QAbstractNativeEventFilter
{
public:
    /// A grabber on Qt's X connection, or none when the platform is not xcb or the session is
    /// Wayland (XWayland included).
    static std::unique_ptr<HotkeyGrabber> makeIfAvailable();

    explicit X11HotkeyGrabber(xcb_connection_t *connection);
    ~X11HotkeyGrabber() override;

    std::optional<std::uint32_t> keycode(const QString &key) override;
    bool grab(std::uint32_t keycode, int modifiers, std::uint32_t id) override;
    void ungrab(std::uint32_t keycode, int modifiers) override;

    /// Tells a chord pressed from the presses the server repeats while it is held, so that a
    /// held chord acts once. The server repeats a held key either as further presses alone
    /// (detectable repeat) or as a release and a press with the same time; a held key whose
    /// release never came in is pressed anew after a second without presses. Pure.
    class RepeatFilter
    {
    public:
        /// Whether the press at `time` (the server's milliseconds) is a new one.
        bool press(std::uint8_t keycode, std::uint32_t time);
        void release(std::uint8_t keycode, std::uint32_t time);

        static constexpr std::uint32_t kLostReleaseMs = 1000;

    private:
        struct Held {
            std::uint8_t keycode;
            std::uint32_t lastPress;
            std::optional<std::uint32_t> releasedAt;
        };
        std::vector<Held> m_held;
    };
    /// The repeats of held chords passed over so far (tests).
    int passedOverRepeats() const { return m_passedOverRepeats; }

private:
    struct Grab {
        std::uint32_t keycode;
        std::uint16_t mask;
        std::uint32_t id;
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    /// Reads which ModN hold Alt, Super and NumLock from the server's modifier map.
    void readModifierMap();
    /// The X modifier mask of stored modifier bits; none when a modifier has no ModN here.
    std::optional<std::uint16_t> maskOf(int modifiers) const;
    std::vector<std::uint16_t> lockVariants() const;

    xcb_connection_t *m_connection;
    std::uint32_t m_root = 0;
    std::uint16_t m_altMask = 0;
    std::uint16_t m_superMask = 0;
    std::uint16_t m_numLockMask = 0;
    std::uint8_t m_xkbEventBase = 0;
    bool m_layoutChangeQueued = false;
    std::vector<Grab> m_grabs;
    RepeatFilter m_repeats;
    int m_passedOverRepeats = 0;
    /// What the queued calls hang on, so that none outlives the grabber.
    QObject m_context;
};

} // namespace wf
