#pragma once

#include <QtCore/QMargins>
#include <QtWidgets/QWidget>

namespace wf {

class SwitcherView;
class WindowRegistry;

/// The floating window of the switcher ("Switch Window"): a frameless tool window kept above
/// the others, left out of the taskbar and of window cycling, 600 × 440 with 16 px corners, a
/// hairline border and its own shadow. Where a compositor runs it is translucent around its
/// rounded shape and draws the shadow in a margin around it; elsewhere it is opaque, masked to
/// its shape, with no shadow. A drag on its background moves it. On X11 it opens centred on
/// the primary screen's available area, raised by 80 px; on Wayland the compositor places it.
///
/// Escape and an activation close it; made with WA_DeleteOnClose it is then deleted. GUI
/// thread only.
class SwitcherPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SwitcherPanel(WindowRegistry &registry, QWidget *parent = nullptr);

    SwitcherView *view() const { return m_view; }
    /// Whether it was made translucent, with its shadow.
    bool isComposited() const { return m_composited; }
    /// The margin around the panel's shape that the shadow takes (none when opaque).
    QMargins shadowMargins() const { return m_margins; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Border;

    SwitcherView *m_view = nullptr;
    bool m_composited = false;
    QMargins m_margins;
};

} // namespace wf
