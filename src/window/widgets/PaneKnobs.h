#pragma once

#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

/// The invisible target over the middle of the one divider of a two-pane split: a click asks
/// for the other arrangement of two panes, a drag moves the divider from its first movement.
/// A press that moves more than dragThreshold no longer counts as a click. Hovering it counts
/// as hovering its divider. GUI thread only.
class SplitDividerKnob : public QWidget
{
    Q_OBJECT
public:
    static constexpr int thickness = 7;
    static constexpr int extent = 51;
    static constexpr int dragThreshold = 3;

    explicit SplitDividerKnob(bool vertical, QWidget *parent = nullptr);

    /// Whether its divider is vertical (panes side by side).
    bool isVertical() const { return m_vertical; }
    bool didDrag() const { return m_didDrag; }

    std::function<void()> onToggle;
    /// Every drag event, with the pointer in the parent's coordinates.
    std::function<void(QPointF)> onDrag;
    /// Hover over the knob, in the parent's coordinates; none when the pointer left.
    std::function<void(std::optional<QPointF>)> onHover;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_vertical;
    bool m_didDrag = false;
    bool m_pressed = false;
    QPointF m_downPoint;
};

/// The invisible 9 × 9 target at a crossing of a grid's row and column dividers. A press is
/// taken and goes no further; every drag reports the pointer in the parent's coordinates.
/// GUI thread only.
class PaneCornerKnob : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 9;

    explicit PaneCornerKnob(QWidget *parent = nullptr);

    std::function<void(QPointF)> onDrag;
    std::function<void(std::optional<QPointF>)> onHover;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace wf
