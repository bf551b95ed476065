#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QKeyEvent;

namespace wf {

/// Takes the app's key presses while the Keyboard settings listen for a chord: one capture at
/// a time, for a shortcut row or for the page's press-a-shortcut search. While a capture runs,
/// every key press it takes is consumed before anything else sees it, and its shortcut
/// override is accepted first, so no menu shortcut or action fires; key releases and modifier
/// keys pressed alone pass by.
///
/// Starting a capture ends the one running (its `ended` runs). A capture that suspends the
/// global hotkeys holds GlobalHotkeyService's one suspension flag until the last such capture
/// ends, so one capture ending never lifts it for another that still listens. GUI thread only.
class ShortcutRecorder : public QObject
{
    Q_OBJECT
public:
    struct Capture {
        /// Whose capture it is; it ends when the owner is destroyed.
        QObject *owner = nullptr;
        /// Which key presses the capture takes now (all of them when empty).
        std::function<bool(const QKeyEvent &event)> takes;
        /// A key press it took.
        std::function<void(QKeyEvent &event)> pressed;
        /// Another capture replaced this one.
        std::function<void()> ended;
        /// No system-wide hotkey is grabbed while it runs, so their chords reach the app.
        bool suspendsHotkeys = false;
    };

    static ShortcutRecorder &shared();

    /// Runs `capture`; a capture of the same owner is replaced without its `ended`.
    void start(Capture capture);
    /// Ends the capture of `owner`, if it runs; the hotkeys come back when it held them off.
    void stop(const QObject *owner);
    bool isCapturing(const QObject *owner) const;
    bool isCapturing() const { return m_capture.owner != nullptr; }

    /// Whether a key press is a modifier key alone (Shift, Ctrl, Alt, Meta and the like).
    static bool isModifierOnly(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShortcutRecorder() = default;
    void setSuspended(bool suspended);

    Capture m_capture;
    QPointer<QObject> m_owner;
    QMetaObject::Connection m_ownerGone;
    bool m_filtering = false;
    bool m_suspended = false;
};

} // namespace wf
