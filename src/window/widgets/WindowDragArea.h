#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>

#include <optional>

class QWidget;

namespace wf {

/// The empty parts of a strip as the window's title bar: pressing and dragging moves the
/// window (QWindow::startSystemMove(), on X11 and Wayland alike) and a double click does what
/// "AppleActionOnDoubleClick" in the app's settings says: "Minimize" minimises, "None" or
/// "Off" does nothing, anything else (absent: "Maximize") zooms. Watches the mouse events that
/// reach `area` itself, so its children's own clicks never count. GUI thread.
class WindowDragArea : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDoubleClickKey[] = "AppleActionOnDoubleClick";

    explicit WindowDragArea(QWidget &area);

    /// The zoom: on X11 the window keeps its x and width and takes its screen's available y
    /// and height, and a second zoom while it still fills that height restores the earlier
    /// frame; on Wayland, where a client cannot place itself, it toggles maximised.
    void handleDoubleClick();
    const std::optional<QRect> &restoreFrame() const { return m_restoreFrame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_area;
    std::optional<QPoint> m_pressedAt;
    std::optional<QRect> m_restoreFrame;
};

} // namespace wf
