#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

/// The ring that shows where Tab, Shift+Tab or F6 put the keyboard in a window whose buttons
/// draw no focus of their own: an accent outline around the focus widget, over everything of
/// the host, following the widget as it moves. It shows only for a move the keyboard made
/// (follow()) and goes with the next focus change of any other kind, and never around a
/// widget that draws its own focus: a field, a file view, or one holding kDrawsOwnFocusProperty.
/// Takes no clicks. GUI thread.
class KeyboardFocusRing : public QWidget
{
    Q_OBJECT
public:
    /// Set true on a widget that shows its own focus.
    static constexpr char kDrawsOwnFocusProperty[] = "wf.drawsOwnFocus";

    explicit KeyboardFocusRing(QWidget *host);

    /// The keyboard just moved to `target`: the ring goes around it, where it needs one.
    void follow(QWidget *target);
    /// The widget the ring shows around; none while hidden.
    QWidget *target() const { return isVisible() ? m_target.data() : nullptr; }

    /// Whether `widget` shows its own focus. Pure over the widget's kind.
    static bool drawsOwnFocus(const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void letGo();
    void place();

    QPointer<QWidget> m_target;
};

} // namespace wf
