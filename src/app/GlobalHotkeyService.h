#pragma once

#include "settings/CommandID.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace wf {

struct KeyboardShortcutBinding;

/// Where global shortcuts are grabbed: the X server on X11, a fake in tests. Modifiers are the
/// stored bits of KeyboardShortcutBinding. GUI thread only.
class HotkeyGrabber
{
public:
    virtual ~HotkeyGrabber() = default;

    /// The keycode that types `key` (a single character, or "F1" to "F12"), or none.
    virtual std::optional<std::uint32_t> keycode(const QString &key) = 0;
    /// Grabs the chord system-wide for `id`; false when the desktop refuses it (another client
    /// holds it), in which case nothing of it stays grabbed.
    virtual bool grab(std::uint32_t keycode, int modifiers, std::uint32_t id) = 0;
    virtual void ungrab(std::uint32_t keycode, int modifiers) = 0;

    /// Called, on a later event-loop turn than the press itself, with the id of a pressed chord.
    std::function<void(std::uint32_t id)> pressed;
    /// Called, on a later turn, when the keyboard layout changed: keycodes grabbed before may
    /// type other keys now.
    std::function<void()> layoutChanged;
};

/// The three commands that work while another application is in front. GUI thread only.
class GlobalHotkeyService
{
public:
    /// A live registration's id; ids are never reused within a run.
    struct Handle {
        std::uint32_t id = 0;
        bool operator==(const Handle &) const = default;
    };

    static GlobalHotkeyService &shared();

    /// A service grabbing through `grabber`; none means global shortcuts are unavailable.
    explicit GlobalHotkeyService(std::unique_ptr<HotkeyGrabber> grabber);
    ~GlobalHotkeyService();

    /// Whether global shortcuts can be grabbed here: only on X11 proper, since under XWayland a
    /// grab sees keys only while an X11 window has focus.
    bool isAvailable() const { return m_grabber != nullptr; }
    /// What the keyboard settings show when isAvailable() is false.
    static QString unavailableText();

    /// The id a start names with "--command <id>" among its arguments (empty when the id is
    /// missing), or none without the option.
    static std::optional<QString> commandArgument(const QStringList &arguments);
    /// The global command whose identifier is `id`, or none.
    static std::optional<CommandID> globalCommandNamed(const QString &id);

    /// Does what the command's system-wide hotkey does. Every other command does nothing. The
    /// newest download is looked for on the pool and revealed at a later turn.
    void perform(CommandID command);

    /// Brings the grabs of the three commands in line with their shortcuts in force; a command
    /// whose shortcut is unchanged is left alone, and a refused grab is tried again next time.
    void registerAll();

    /// Whether no other program holds `binding` system-wide: the chord is grabbed under an id of
    /// its own and released at once. True when global shortcuts are unavailable (nothing can be
    /// learnt) or the key has no keycode; a chord this service holds itself answers false, so
    /// ask while suspended.
    bool isFreeSystemWide(const KeyboardShortcutBinding &binding);

    /// True while the keyboard settings record a shortcut; then nothing is grabbed. Callers
    /// follow each change with registerAll().
    bool isSuspended = false;

    /// Grabs through `grabber` from now on, dropping what is registered without ungrabbing.
    void replaceGrabberForTesting(std::unique_ptr<HotkeyGrabber> grabber);

    /// The handle of the command's live registration, or none.
    std::optional<Handle> installedHandle(CommandID command) const;

private:
    struct Installed {
        QString key;
        int modifiers = 0;
        std::uint32_t keycode = 0;
        Handle handle;
    };

    void firePressed(std::uint32_t id);
    void connectGrabber();
    /// Drops every grab and registers again against the current keymap.
    void regrabAll();

    std::unique_ptr<HotkeyGrabber> m_grabber;
    std::map<std::uint32_t, std::function<void()>> m_handlers;
    std::map<CommandID, Installed> m_installed;
    std::uint32_t m_nextID = 1;
};

} // namespace wf
