#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

/// An invisible strip along an edge that shows the resize cursor and reports how far the
/// mouse has been dragged since the button went down: the total distance, not the step since
/// the last move. Positions are taken on the screen, so the distance does not change when the
/// strip itself moves as its owner resizes the neighbour. Down and right are positive. A move
/// or release without a press in the strip reports nothing. GUI thread.
class ResizeDragStrip : public QWidget
{
    Q_OBJECT
public:
    enum class Axis { horizontal, vertical };
    using ChangedFunction = std::function<void(qreal distance)>;
    using EndedFunction = std::function<void()>;

    explicit ResizeDragStrip(Axis axis = Axis::horizontal, ChangedFunction onChanged = {}, EndedFunction onEnded = {},
                             QWidget *parent = nullptr);

    Axis axis() const { return m_axis; }
    /// A new axis brings its own cursor: left-right for horizontal, up-down for vertical.
    void setAxis(Axis axis);
    void setOnChanged(ChangedFunction onChanged) { m_onChanged = std::move(onChanged); }
    void setOnEnded(EndedFunction onEnded) { m_onEnded = std::move(onEnded); }
    bool isDragging() const { return m_start.has_value(); }

    /// The coordinate of a global position along the axis. Pure.
    static qreal position(Axis axis, const QPointF &global);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Axis m_axis;
    ChangedFunction m_onChanged;
    EndedFunction m_onEnded;
    std::optional<qreal> m_start; ///< the position at the press; none while no drag goes on
};

} // namespace wf
