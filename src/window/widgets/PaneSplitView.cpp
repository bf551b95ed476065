/*
 * Lays out panes, or nested splits, side by side or stacked, and lets the user drag the dividers
 * between them. A handle's press calls beginDividerDrag, its moves go through setDividerPosition
 * to setLengths, and its release calls endDividerDrag. Child geometry is the record of the current
 * sizes, while m_weights holds the shares used to restore them; a drag changes only the geometry
 * until recordWeights is called. Hovering sets m_gripAnchor, from which placeGrip positions the
 * grip, and g_gripOwner lets one split at a time show it.
 */
#include "window/widgets/PaneSplitView.h"

#include "platform/LiveResizeTracker.h"
#include "platform/NotificationCenter.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "browser/PaneLayout.h"
#include "browser/PaneLayoutNode.h"
#include "window/ResizeInFlight.h"
#include "window/widgets/MultiPaneSplitCoordinator.h"
#include "window/widgets/PaneKnobs.h"
#include "window/widgets/PaneResizeGrip.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>

#include <cmath>

namespace wf {

/// The 7 px band over one divider: it takes the presses that drag the divider and reports the
/// pointer hovering it. Draws nothing. GUI thread only.
class SplitDividerHandle : public QWidget
{
public:
    // `index` names the divider between children index and index + 1.
    SplitDividerHandle(PaneSplitView *split, int index)
        : QWidget(split)
        , m_split(split)
        , m_index(index)
    {
        setObjectName(QStringLiteral("pane.dividerHandle"));
        setCursor(split->isVertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
        // Without tracking, move events would come only with a button held, and hovering would not
        // be followed along the divider.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted for other buttons too, so that such a press doesn't travel on to the parent.
        event->accept();
        if (event->button() != Qt::LeftButton || m_dragging)
            return;
        m_dragging = true;
        const QRectF frame = m_split->childFrames().value(m_index);
        const QPointF at = mapToParent(event->position());
        // Keeps the grabbed point under the pointer. If the child before ends at 300 and the press
        // is at 302, the offset is 2, and a move to 352 puts the divider at 350, with no jump at
        // the start.
        m_offset = m_split->isVertical() ? at.x() - frame.right() : at.y() - frame.bottom();
        m_split->beginDividerDrag();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPointF at = mapToParent(event->position());
        if (!m_dragging) {
            m_split->hoverAt(at);
            return;
        }
        m_split->setDividerPosition(m_index, (m_split->isVertical() ? at.x() : at.y()) - m_offset);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (!m_dragging || event->button() != Qt::LeftButton)
            return;
        // Cleared before the drag is ended, so that a hide caused by ending it doesn't end it a
        // second time.
        m_dragging = false;
        m_split->endDividerDrag();
    }
    void enterEvent(QEnterEvent *event) override { m_split->hoverAt(mapToParent(event->position())); }
    void leaveEvent(QEvent *) override { m_split->hoverLeft(); }
    void hideEvent(QHideEvent *) override
    {
        // A split torn down in the middle of a drag still ends it.
        if (m_dragging) {
            m_dragging = false;
            m_split->endDividerDrag();
        }
    }

private:
    PaneSplitView *m_split;
    int m_index;
    bool m_dragging = false;
    double m_offset = 0;
};

namespace {

// The split whose grip is up, across all windows. The QPointer turns null by itself when that
// split is destroyed.
QPointer<PaneSplitView> g_gripOwner;

double lengthOf(const QRectF &rect, bool vertical)
{
    return vertical ? rect.width() : rect.height();
}

// Turns the widget tree into a layout tree, recursing through nested splits; whatever is not a
// split counts as one pane. The axis is the direction in which children follow each other, so a
// split with vertical dividers is horizontal.
PaneLayoutNode describe(const QWidget *widget)
{
    const auto *split = qobject_cast<const PaneSplitView *>(widget);
    if (!split)
        return PaneLayoutNode::pane(0);
    std::vector<PaneLayoutNode> children;
    for (const QWidget *child : split->arrangedChildren())
        children.push_back(describe(child));
    return PaneLayoutNode::split(split->isVertical() ? PaneLayoutNode::Axis::horizontal : PaneLayoutNode::Axis::vertical,
                                 std::move(children), split->weights());
}

} // namespace

// Covers the whole subtree: a nested split needs room for its panes and the dividers between them,
// not just for one pane.
QSizeF paneSplitMinimumSize(const QWidget *child)
{
    return describe(child).minimumSize(QSizeF(paneLayouts::paneMinimumWidth, paneLayouts::paneMinimumHeight),
                                       paneSplit::dividerThickness);
}

// Returns the rows only if the split is a regular grid: at least two children, all of them splits
// of the other direction, with equal child counts of two or more. Rows of 2, 2 and 3 panes give
// nullopt.
std::optional<QList<PaneSplitView *>> gridChildren(const PaneSplitView *split)
{
    if (!split || split->arrangedChildren().size() < 2)
        return std::nullopt;
    QList<PaneSplitView *> rows;
    for (QWidget *child : split->arrangedChildren()) {
        auto *row = qobject_cast<PaneSplitView *>(child);
        if (!row || row->isVertical() == split->isVertical() || row->arrangedChildren().size() < 2)
            return std::nullopt;
        if (!rows.isEmpty() && row->arrangedChildren().size() != rows.front()->arrangedChildren().size())
            return std::nullopt;
        rows.append(row);
    }
    return rows;
}

PaneSplitView::PaneSplitView(bool vertical, std::vector<double> weights, MultiPaneSplitCoordinator *coordinator,
                             QWidget *parent)
    : QWidget(parent)
    , m_vertical(vertical)
    , m_weights(std::move(weights))
    , m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("paneSplitView"));
    followTheme(this);
}

PaneSplitView::~PaneSplitView() = default;

void PaneSplitView::addArrangedChild(QWidget *child)
{
    child->setParent(this);
    m_children.append(child);
    // The first child has no divider before it; the second brings handle 0, the third handle 1.
    if (m_children.size() > 1)
        m_handles.append(new SplitDividerHandle(this, int(m_children.size()) - 2));
    child->show();
    // The new child lies on top of its older siblings, and the handles overlap the panes, so they
    // must be raised again to get the mouse.
    for (SplitDividerHandle *handle : std::as_const(m_handles))
        handle->raise();
}

void PaneSplitView::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // A child taken away by a rebuild is no longer laid out here.
    if (event->type() == QEvent::ChildRemoved)
        m_children.removeIf([event](const QWidget *child) { return child == event->child(); });
}

// As QRectF, a frame's right() is left plus width, which is where the divider starts;
// QRect::right() would be one less.
QList<QRectF> PaneSplitView::childFrames() const
{
    QList<QRectF> frames;
    frames.reserve(m_children.size());
    for (const QWidget *child : m_children)
        frames.append(QRectF(child->geometry()));
    return frames;
}

double PaneSplitView::length() const
{
    return m_vertical ? width() : height();
}

paneSplit::Available PaneSplitView::available() const
{
    return paneSplit::availableLength(length(), int(m_children.size()));
}

std::vector<double> PaneSplitView::minimumLengths() const
{
    std::vector<double> minimums;
    minimums.reserve(size_t(m_children.size()));
    for (const QWidget *child : m_children) {
        const QSizeF minimum = paneSplitMinimumSize(child);
        minimums.push_back(m_vertical ? minimum.width() : minimum.height());
    }
    return minimums;
}

// True during a divider drag or while the user resizes the window; resizeEvent passes it on to
// resizedLengths.
bool PaneSplitView::holdsSizes() const
{
    const QWidget *top = window();
    return resizeInFlight() || (top && platform::LiveResizeTracker::shared().isInLiveResize(top->windowHandle()));
}

void PaneSplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int n = int(m_children.size());
    const double shared = length() - paneSplit::dividerThickness * std::max(0, n - 1);
    // With no children, or no room beyond the dividers, the geometry stays as it is.
    if (n == 0 || shared <= 0)
        return;
    std::vector<double> current;
    for (const QRectF &frame : childFrames())
        current.push_back(lengthOf(frame, m_vertical));
    // m_positioned is passed on before it is set below, so the first layout can be told from later
    // ones.
    const std::vector<double> lengths =
        paneSplit::resizedLengths(m_weights, current, shared, minimumLengths(), m_positioned, holdsSizes());
    if (!m_positioned || m_weights.size() != size_t(n))
        m_positioned = true;
    setLengths(lengths);
}

void PaneSplitView::applyWeights()
{
    const int n = int(m_children.size());
    const double shared = length() - paneSplit::dividerThickness * std::max(0, n - 1);
    const std::optional<paneSplit::WeightLayout> layout = paneSplit::applyWeights(m_weights, shared, minimumLengths());
    // No layout for this size: geometry, weights and m_positioned all stay unchanged.
    if (!layout)
        return;
    setLengths(layout->lengths);
    // Stored after setLengths, which emits subviewsResized: weights that a directly connected slot
    // records meanwhile are replaced by those of this layout.
    m_weights = layout->weights;
    m_positioned = true;
}

void PaneSplitView::recordWeights()
{
    if (m_children.size() < 2)
        return;
    const double shared = available().length;
    m_weights.clear();
    for (const QRectF &frame : childFrames())
        m_weights.push_back(lengthOf(frame, m_vertical) / shared);
}

// Changes the weights only; the panes move when applyWeights is next called.
void PaneSplitView::setBoundary(int j, double x)
{
    m_weights = paneSplit::setBoundary(j, std::move(m_weights), int(m_children.size()), x);
}

// `position` is the divider's leading edge in this widget's coordinates. Only the two children
// beside it change length, so the other dividers stay put. An index without a child on both sides
// is ignored.
void PaneSplitView::setDividerPosition(int d, double position)
{
    const QList<QRectF> frames = childFrames();
    if (d < 0 || d + 1 >= frames.size())
        return;
    const double start = m_vertical ? frames[d].left() : frames[d].top();
    const double end = m_vertical ? frames[d + 1].right() : frames[d + 1].bottom();
    const paneSplit::DividerLimits limits =
        paneSplit::dividerLimits(d, minimumLengths(), length(), start, end - paneSplit::dividerThickness);
    // Clamped first, so that neither neighbour is pushed past its limits, then rounded to a point.
    const double at = paneSplit::roundedPoint(limits.clamp(position));
    std::vector<double> lengths;
    for (const QRectF &frame : frames)
        lengths.push_back(lengthOf(frame, m_vertical));
    // With start 100, end 500 and the divider at 250, the first child gets 150 and the second 250
    // less the divider's thickness.
    lengths[size_t(d)] = at - start;
    lengths[size_t(d) + 1] = end - at - paneSplit::dividerThickness;
    setLengths(lengths);
}

void PaneSplitView::setLengths(const std::vector<double> &lengths)
{
    // A list that doesn't match the children is ignored as a whole rather than applied in part.
    if (lengths.size() != size_t(m_children.size()))
        return;
    int offset = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        const int extent = int(paneSplit::roundedPoint(lengths[size_t(i)]));
        m_children[i]->setGeometry(m_vertical ? QRect(offset, 0, extent, height()) : QRect(0, offset, width(), extent));
        // Adds up the rounded extents, not the raw lengths, so neighbours neither overlap nor
        // leave more than the divider between them.
        offset += extent + paneSplit::dividerThickness;
    }
    // The order counts: handles are placed from the new frames, then listeners hear of the change,
    // and the grip comes last so that it follows whatever nested layout they have adjusted.
    placeHandles();
    update();
    markParentForDisplay();
    Q_EMIT subviewsResized();
    placeGrip();
}

void PaneSplitView::placeHandles()
{
    const QList<QRectF> frames = childFrames();
    for (qsizetype i = 0; i < m_handles.size(); ++i) {
        const std::optional<QRectF> divider = paneSplit::dividerRect(frames, m_vertical, QRectF(rect()), int(i));
        // A handle without a divider between two children keeps its old place.
        if (!divider)
            continue;
        const int margin = paneSplit::dividerGrabMargin;
        // Widens the thin line on both sides across its length, which makes it easier to grab; the
        // band then lies over the edges of the panes.
        m_handles[i]->setGeometry(divider->toAlignedRect().adjusted(m_vertical ? -margin : 0, m_vertical ? 0 : -margin,
                                                                     m_vertical ? margin : 0, m_vertical ? 0 : margin));
    }
}

// Repaints the enclosing split, if the direct parent is one.
void PaneSplitView::markParentForDisplay()
{
    if (auto *parentSplit = qobject_cast<PaneSplitView *>(parentWidget()))
        parentSplit->update();
}

void PaneSplitView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QList<QRectF> frames = childFrames();
    // Writing the bound as i + 1 keeps the loop from running for zero or one child.
    for (int i = 0; i + 1 < frames.size(); ++i) {
        if (const std::optional<QRectF> divider = paneSplit::dividerRect(frames, m_vertical, QRectF(rect()), i))
            painter.fillRect(*divider, ControlColors::separator());
    }
}

void PaneSplitView::beginDividerDrag()
{
    setResizeInFlight(true);
    if (m_coordinator)
        m_coordinator->setDividerDragInFlight(true);
}

void PaneSplitView::endDividerDrag()
{
    // Both flags are down before the notification goes out, so its receivers see the drag as
    // finished.
    if (m_coordinator)
        m_coordinator->setDividerDragInFlight(false);
    // A drag nested in another ends only once: whoever finds the flag still set announces it.
    if (resizeInFlight()) {
        setResizeInFlight(false);
        platform::NotificationCenter::shared().post(QString(kResizeInFlightDidEnd));
    }
}

PaneSplitView *PaneSplitView::gripOwner()
{
    return g_gripOwner.data();
}

void PaneSplitView::hoverAt(QPointF point)
{
    const QWidget *top = window();
    // In an inactive window no divider counts as hovered, which also takes down a grip still
    // showing.
    const std::optional<int> index =
        top && top->isActiveWindow() ? paneSplit::dividerIndexAt(childFrames(), m_vertical, point) : std::nullopt;
    if (!index) {
        hideGrip();
        return;
    }
    // The other split gives up its grip before this one registers, because hideGrip clears
    // g_gripOwner for the owner it is called on.
    if (g_gripOwner && g_gripOwner != this)
        g_gripOwner->hideGrip();
    // Remembers the divider and the pointer's place along it, not a pixel position, so the grip
    // can be placed anew after a resize.
    m_gripAnchor = GripAnchor{*index, m_vertical ? point.y() : point.x()};
    g_gripOwner = this;
    placeGrip();
}

void PaneSplitView::hoverLeft()
{
    // The leave event carries no position, so the cursor is asked directly.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (rect().contains(at) && paneSplit::dividerIndexAt(childFrames(), m_vertical, at)) {
        // Still over the divider: onto a knob that lies on it.
        hoverAt(at);
        return;
    }
    hideGrip();
}

void PaneSplitView::hideGrip()
{
    // Without an anchor, the placeGrip call in setLengths does nothing, so a later resize can't
    // bring the grip back.
    m_gripAnchor.reset();
    if (!m_grip)
        m_grip = new PaneResizeGrip(this);
    if (!m_grip->isHidden())
        m_grip->hide();
    if (g_gripOwner == this)
        g_gripOwner.clear();
}

void PaneSplitView::placeGrip()
{
    if (!m_gripAnchor)
        return;
    const auto [index, along] = *m_gripAnchor;
    const QList<QRectF> frames = childFrames();
    std::optional<QRectF> divider = paneSplit::dividerRect(frames, m_vertical, QRectF(rect()), index);
    if (!divider) {
        hideGrip();
        return;
    }
    // Beside a stack, the grip sits by the pane next to the pointer: the neighbour before the
    // divider decides, else the one after it.
    const auto crossSplit = [this](QWidget *child) -> const PaneSplitView * {
        const auto *split = qobject_cast<const PaneSplitView *>(child);
        return split && split->isVertical() != m_vertical && split->arrangedChildren().size() >= 2 ? split : nullptr;
    };
    // Only a neighbour running across this split, with two or more parts, can narrow the stretch
    // of divider in which the grip is centred.
    const PaneSplitView *neighbour = crossSplit(m_children[index]);
    if (!neighbour)
        neighbour = crossSplit(m_children[index + 1]);
    if (neighbour) {
        for (const QWidget *part : neighbour->arrangedChildren()) {
            const QRect frame(neighbour->mapTo(this, part->geometry().topLeft()), part->size());
            const double from = m_vertical ? frame.top() : frame.left();
            const double to = m_vertical ? frame.top() + frame.height() : frame.left() + frame.width();
            // For parts spanning 0–200 and 207–400, a pointer at 250 picks the second, and the
            // grip is centred at 303.5. A pointer in the gap between them matches neither, so the
            // whole divider's centre is used.
            if (along >= from && along <= to) {
                if (m_vertical)
                    divider = QRectF(divider->left(), from, divider->width(), to - from);
                else
                    divider = QRectF(from, divider->top(), to - from, divider->height());
                break;
            }
        }
    }
    if (!m_grip)
        m_grip = new PaneResizeGrip(this);
    m_grip->setVertical(m_vertical);
    const int half = PaneResizeGrip::diameter / 2;
    // `half` is 12 after integer division, and the extra 0.5 makes up the true radius: a centre of
    // 303.5 gives a left edge of 291, and 291 + 12.5 is 303.5 again.
    m_grip->placeCircle(QRect(int(std::floor(divider->center().x() - half - 0.5)),
                              int(std::floor(divider->center().y() - half - 0.5)), PaneResizeGrip::diameter,
                              PaneResizeGrip::diameter));
    m_grip->raise();
    // Starts a fade only if the grip was hidden, so calling this on every pointer move doesn't
    // make it flicker.
    m_grip->fadeIn();
}

} // namespace wf
