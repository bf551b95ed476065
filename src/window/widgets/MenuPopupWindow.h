#pragma once

#include "ui/widgets/MenuKeyboard.h"

#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class FloatingSurface;

/// The window our own menus and their flyouts are shown in: a frameless popup, so that the
/// window system closes it at a press anywhere else (in this app or another; a popup opened
/// from it counts as inside), holding its content in a ThemedRoot that repaints it when the
/// theme changes. Where a compositor draws the windows it is translucent, with room around
/// the content for the surface's shadow; without one it is cut to the surface's rounded shape.
///
/// It takes the keyboard when it shows (a field or list of its content that takes the focus,
/// else the window itself): its rows answer the keys of a menu (MenuKeyboard), Escape calls
/// `onEscape`, Left calls `onLeft`, and no key goes on to the window under it. Assistive tools
/// read it as a menu of its rows, named after its content, told when it opens and closes.
/// GUI thread.
class MenuPopupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MenuPopupWindow(QWidget *content, QWidget *parent = nullptr);

    /// Hosts `content` instead of what the window held (which is deleted).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    /// The room around the content: the shadow's where the window is translucent, else none.
    QMargins contentMargins() const { return m_margins; }
    /// Moves the window so that its content's top-left corner lies at `globalTopLeft`.
    void moveContentTo(const QPoint &globalTopLeft);
    /// The content's frame in screen coordinates.
    QRect contentFrame() const;

    /// The window the popup opened over, whose focus widget receives the keys it forwards;
    /// also its transient parent (on Wayland that makes it a popup of that window).
    void setUnder(QWidget *window);
    QWidget *under() const { return m_under; }

    std::function<void()> onEscape;
    /// What Left does: a flyout goes back to its menu. None: nothing.
    std::function<void()> onLeft;

    /// The keyboard of the rows it holds.
    MenuKeyboard &keyboard() { return m_keyboard; }

    /// Shows or hides the window; shown, it has the keyboard and tells assistive tools.
    void setVisible(bool visible) override;

    /// The window under `globalPoint` that a menu opens over: the top-level there, else the
    /// active one; never a menu's own window.
    static QWidget *windowUnder(const QPoint &globalPoint);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void host(QWidget *content);

    MenuKeyboard m_keyboard;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_under;
    QMargins m_margins;
    bool m_composited = false;
};

} // namespace wf
