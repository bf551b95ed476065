#pragma once

#include "window/PaneSplitSizing.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace wf {

class PaneCornerKnob;
class PaneResizeGrip;
class SplitDividerKnob;
class SplitDividerHandle;

class MultiPaneSplitCoordinator;

/// One split of a window's pane tree: its children side by side (isVertical(), vertical
/// dividers) or stacked, sharing the split's length by weight, each at least its minimum (a
/// pane 260 × 180, a nested split the minimum of its subtree), 1 px dividers drawn in the
/// separator colour and grabbed over 7 px.
///
/// Resizing the split lays the children out from the weights; during a window's live resize
/// or a divider drag every child keeps its length and the last one absorbs the change. A
/// divider drag sets resizeInFlight() and the coordinator's dividerDragInFlight while the
/// mouse is down and posts "Wrenfold.resizeInFlightDidEnd" once at the release. Hovering a
/// divider of the active window shows the round grip there. GUI thread only.
class PaneSplitView : public QWidget
{
    Q_OBJECT
public:
    using GripAnchor = std::pair<int, double>;

    PaneSplitView(bool vertical, std::vector<double> weights, MultiPaneSplitCoordinator *coordinator,
                  QWidget *parent = nullptr);
    ~PaneSplitView() override;

    /// Children side by side (vertical dividers); else stacked.
    bool isVertical() const { return m_vertical; }
    void addArrangedChild(QWidget *child);
    const QList<QWidget *> &arrangedChildren() const { return m_children; }
    /// The children's frames, in order.
    QList<QRectF> childFrames() const;

    const std::vector<double> &weights() const { return m_weights; }
    void setWeights(std::vector<double> weights) { m_weights = std::move(weights); }
    /// Whether the children were laid out once from the weights.
    bool isPositioned() const { return m_positioned; }

    /// The split's length along its axis, and what the children share of it.
    double length() const;
    paneSplit::Available available() const;
    /// Each child's minimum length along the axis.
    std::vector<double> minimumLengths() const;

    /// Lays the children out from the weights and keeps the weights the layout made.
    void applyWeights();
    /// The weights from the children's current lengths.
    void recordWeights();
    /// Moves the boundary after child `j` to the fraction `x` of the shared length (not laid out).
    void setBoundary(int j, double x);
    /// Puts divider `d` at `position` inside its limits and lays out its two neighbours.
    void setDividerPosition(int d, double position);

    /// The divider grip, made on first use; the anchor it is shown at, none while hidden.
    PaneResizeGrip *grip() const { return m_grip; }
    std::optional<GripAnchor> gripAnchor() const { return m_gripAnchor; }
    /// The pointer is at `point` (in this split): shows the grip on the divider there, or hides it.
    void hoverAt(QPointF point);
    /// The pointer left a part of this split: keeps the grip while it is still over a divider.
    void hoverLeft();
    void placeGrip();
    void hideGrip();
    /// The split that shows its grip now, if any: at most one in the process.
    static PaneSplitView *gripOwner();

    /// Knobs the tree placed on this split; they win over the dividers beneath.
    QPointer<SplitDividerKnob> knob;
    QList<PaneCornerKnob *> cornerKnobs;

    /// A divider drag: the press, each move, the release.
    void beginDividerDrag();
    void endDividerDrag();

Q_SIGNALS:
    /// The children were laid out anew (a resize, a weight layout or a divider move).
    void subviewsResized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void setLengths(const std::vector<double> &lengths);
    void placeHandles();
    bool holdsSizes() const;
    void markParentForDisplay();

    bool m_vertical;
    std::vector<double> m_weights;
    bool m_positioned = false;
    QPointer<MultiPaneSplitCoordinator> m_coordinator;
    QList<QWidget *> m_children;
    QList<SplitDividerHandle *> m_handles;
    PaneResizeGrip *m_grip = nullptr;
    std::optional<GripAnchor> m_gripAnchor;
};

/// The minimum size of a pane of a split, and what a split tree needs for it.
QSizeF paneSplitMinimumSize(const QWidget *child);

/// The rows of a grid: the children of `split`, each a PaneSplitView of the other orientation,
/// when there are at least two, all with the same number of children, at least two each.
std::optional<QList<PaneSplitView *>> gridChildren(const PaneSplitView *split);

} // namespace wf
