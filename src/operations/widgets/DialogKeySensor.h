#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QWindow>

#include <functional>

class QKeyEvent;
class QWidget;

namespace wf {

/// Return and Escape for a card that asks a question, in the card's own window only.
///
/// While its anchor widget is in a shown window, the sensor filters that window's key
/// presses (an event filter on the window, which sees them before any widget). With none of
/// Shift, Ctrl, Alt or Meta held and no text field of the window focused: Escape runs
/// `onEscape`, repeats included; Return or keypad Enter runs `onReturn`, but a key repeat
/// passes on, so a held Return answers once; without `onReturn`, Return passes on. Escape is
/// swallowed even without `onEscape`. Handled keys are swallowed, and their shortcut override
/// is claimed so that a window shortcut on the same key does not take them first; every
/// other event passes on. It follows its anchor into another window and lets go when the anchor or the
/// sensor goes. GUI thread.
class DialogKeySensor : public QObject
{
    Q_OBJECT
public:
    DialogKeySensor(QWidget *anchor, std::function<void()> onEscape, std::function<void()> onReturn);
    ~DialogKeySensor() override;

    /// The window whose keys it watches now, or null.
    QWindow *watchedWindow() const { return m_window.data(); }

    /// Whether `focus` takes text input, so that Return and Escape belong to it.
    static bool takesText(const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    /// Whether the sensor answers this key now.
    bool handles(const QKeyEvent *key) const;

    QPointer<QWidget> m_anchor;
    QPointer<QWindow> m_window;
    std::function<void()> m_onEscape;
    std::function<void()> m_onReturn;
    bool m_watchesOverrides = false;
};

} // namespace wf
