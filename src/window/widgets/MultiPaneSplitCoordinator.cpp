/*
 * Turns a pane layout and its slots into a tree of splits inside the container and keeps shares,
 * focus rings and knobs in step with it. sync() matches one leaf to each slot by index, then
 * layoutPass() picks the layout that fits and has rebuild() make a new tree when it differs from
 * the one standing. Leaves outlive the trees and move from one to the next. Resizes come back
 * through splitResized(), where m_syncingColumns marks those the coordinator causes itself, so
 * that they are neither recorded as a drag nor passed on to other rows.
 */
#include "window/widgets/MultiPaneSplitCoordinator.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/LiveResizeTracker.h"
#include "ui/WindowMotion.h"
#include "window/PaneSlot.h"
#include "window/PaneSplitSizing.h"
#include "window/widgets/ActivePaneOutline.h"
#include "window/widgets/MultiPaneSplitView.h"
#include "window/widgets/PaneKnobs.h"
#include "window/widgets/PaneSplitView.h"
#include "window/widgets/PaneView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

const QString kFocusRingName = QStringLiteral("Wrenfold.focusRing");

/// Holds one pane in the tree; everything in it (the pane, the focus ring over it) fills it.
class PaneLeafView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Direct children only: what lies deeper is laid out by its own parent, and this leaf's
        // rect would be wrong for it.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
};

/// The ring of the focused pane over `leaf`: found by name, made on first need, shown only
/// while `active`.
void updateFocusRing(bool active, QWidget *leaf)
{
    // The ring is a child of the leaf, not of the tree, so it survives a rebuild and is found
    // again here.
    auto *ring = leaf->findChild<ActivePaneOutline *>(kFocusRingName, Qt::FindDirectChildrenOnly);
    if (!ring) {
        ring = new ActivePaneOutline(leaf);
        ring->setObjectName(kFocusRingName);
    }
    ring->setGeometry(leaf->rect());
    ring->setVisible(active);
    ring->raise();
}

// Builds a point from a position along the split's axis and one across it. `vertical` speaks of
// the dividing line, so the panes stand side by side and the axis is x: (true, 300, 200) gives x
// 300, y 200, and (false, 300, 200) gives x 200, y 300.
QPointF alongAxis(bool vertical, double along, double across)
{
    return vertical ? QPointF(along, across) : QPointF(across, along);
}

} // namespace

MultiPaneSplitCoordinator::MultiPaneSplitCoordinator(AppState *app, MultiPaneSplitView *container)
    : QObject(container)
    , m_app(app)
    , m_container(container)
{
    // The filter is on the application because presses are caught at the QWindow, before Qt hands
    // them to a widget; eventFilter() picks out this container's window.
    qApp->installEventFilter(this);
    // The tracker is shared between windows, so the handle is compared and another window's resize
    // is ignored.
    connect(&platform::LiveResizeTracker::shared(), &platform::LiveResizeTracker::liveResizeEnded, this,
            [this](QObject *window) {
                if (m_container && m_container->window()->windowHandle() == window)
                    endLiveResize();
            });
}

MultiPaneSplitCoordinator::~MultiPaneSplitCoordinator()
{
    qApp->removeEventFilter(this);
}

AppState *MultiPaneSplitCoordinator::app() const
{
    return m_app;
}

PaneSplitView *MultiPaneSplitCoordinator::rootSplit() const
{
    return m_rootSplit;
}

SplitDividerKnob *MultiPaneSplitCoordinator::dividerKnob() const
{
    return m_knob;
}

MultiPaneSplitCoordinator::Leaf MultiPaneSplitCoordinator::makeLeaf(PaneSlot *slot)
{
    auto *container = new PaneLeafView(m_container);
    container->setObjectName(QStringLiteral("pane.leaf"));
    // Hidden until a tree takes it in; leaves are made before the layout pass that places them.
    container->hide();
    auto *pane = new PaneView(slot, container);
    pane->setLayoutMode(LayoutMode::regular);
    pane->setAllowPreview(true);
    pane->setDerivesLayoutFromWidth(true);
    pane->setActive(slot && slot->isFocused());
    if (slot)
        connect(slot, &PaneSlot::isFocusedChanged, this, &MultiPaneSplitCoordinator::updateFocusDecorations);
    return Leaf{slot, container, pane};
}

void MultiPaneSplitCoordinator::sync(PaneLayout layout, const QList<PaneSlot *> &slots)
{
    // A leaf whose slot has been destroyed gives null here, as its guarded pointer has cleared
    // itself.
    std::vector<const void *> shown;
    for (const Leaf &leaf : std::as_const(m_leaves))
        shown.push_back(leaf.slot.data());
    const std::vector<const void *> wanted(slots.cbegin(), slots.cend());
    const paneSplit::LeafPlan plan = paneSplit::planLeaves(shown, wanted);
    for (qsizetype i = 0; i < slots.size(); ++i) {
        // A leaf that need not be renewed keeps its PaneView, and with it whatever that view
        // holds.
        if (!plan.renew[size_t(i)])
            continue;
        const Leaf leaf = makeLeaf(slots[i]);
        if (i < m_leaves.size()) {
            // Its slot went: the pane goes with it.
            m_leaves[i].container->hide();
            // Deferred, because the container may still sit in the standing tree and one of its
            // own events may be what led here.
            m_leaves[i].container->deleteLater();
            m_leaves[i] = leaf;
        } else {
            m_leaves.append(leaf);
        }
    }
    // After the loop, leaf i stands for slot i, which makeView() and handleFocusClick() rely on.
    // Going from four slots to two removes leaf 3, then leaf 2.
    while (m_leaves.size() > slots.size()) {
        const Leaf gone = m_leaves.takeLast();
        gone.container->hide();
        gone.container->deleteLater();
    }
    // Leaving early keeps the standing tree and the shares dragged in it. A tree built with a
    // placeholder is not kept, even if the layout is the same.
    if (!plan.changed() && m_requestedLayout == layout && !m_builtWithPlaceholder)
        return;
    m_requestedLayout = layout;
    // Forces a rebuild even when the fitting layout is the one standing, since the leaves may be
    // new. If the container has no size yet, the pass below returns at once and the rebuild waits
    // for the first pass with a real size.
    m_effectiveLayout.reset();
    layoutPass();
}

void MultiPaneSplitCoordinator::layoutPass()
{
    if (!m_container || m_container->width() <= 0 || m_container->height() <= 0)
        return;
    const PaneLayout fit = paneLayouts::fitting(m_requestedLayout, m_container->width(), m_container->height(),
                                                paneSplit::dividerThickness);
    // A resize that leaves the same layout fitting keeps the tree. When another one fits, the new
    // tree starts from that layout's own weights, not from the shares dragged before.
    const bool rebuilding = !m_effectiveLayout || *m_effectiveLayout != fit;
    if (rebuilding)
        rebuild(fit);
    if (m_root)
        m_root->setGeometry(m_container->rect());
    if (rebuilding && m_rootSplit) {
        // The first layout rounds every share on its own and may overrun by a pixel; laying the
        // new tree out by weights once more makes it fit exactly.
        m_syncingColumns = true;
        applyWeightsRecursively(m_rootSplit);
        m_syncingColumns = false;
    }
    positionDividerKnob();
    layoutCornerKnobs();
}

void MultiPaneSplitCoordinator::rebuild(PaneLayout layout)
{
    if (!m_container)
        return;
    // Tear down the splits and knobs; the leaves come back to the container, hidden.
    for (const Leaf &leaf : std::as_const(m_leaves)) {
        // Done before the old root is let go: deleting it deletes the widgets still inside, and
        // the leaves are needed again.
        leaf.container->hide();
        leaf.container->setParent(m_container);
    }
    if (m_root) {
        m_root->hide();
        // The old splits live on until the event loop deletes them; disconnected, they can no
        // longer report resizes into the new tree. findChildren() does not include the root, hence
        // the separate call.
        if (m_rootSplit)
            disconnect(m_rootSplit, nullptr, this, nullptr);
        for (PaneSplitView *split : m_root->findChildren<PaneSplitView *>())
            disconnect(split, nullptr, this, nullptr);
        // With a single pane the root is the leaf's own container, which the next tree reuses, so
        // it must not be deleted.
        const bool isLeaf = std::any_of(m_leaves.cbegin(), m_leaves.cend(),
                                        [this](const Leaf &leaf) { return leaf.container == m_root; });
        // Deleted later: the knob that asked for this rebuild may still be handling its click.
        if (!isLeaf)
            m_root->deleteLater();
    }
    // Only the references are dropped; the knobs are children of the old root and are deleted with
    // it.
    m_knob.clear();
    m_cornerKnobs.clear();
    m_builtWithPlaceholder = false;

    QWidget *root = makeView(paneLayouts::tree(layout));
    m_root = root;
    // Null when the layout is a single pane: then there are no cards, ring or knobs.
    m_rootSplit = qobject_cast<PaneSplitView *>(root);
    m_container->setShowsCards(m_rootSplit != nullptr);
    root->setParent(m_container);
    root->setGeometry(m_container->rect());
    root->show();
    m_effectiveLayout = layout;
    if (m_rootSplit)
        installCornerKnobs(m_rootSplit);
    updateFocusDecorations();
    if (m_rootSplit && paneLayouts::tree(layout).paneIndices().size() == 2)
        installDividerKnob(m_rootSplit);
}

QWidget *MultiPaneSplitCoordinator::makeView(const PaneLayoutNode &node)
{
    // Recurses from the top: a split node becomes a PaneSplitView holding the views of its
    // children, in order, and a pane node becomes the leaf container of that index.
    if (node.isSplit()) {
        auto *split = new PaneSplitView(node.axis() == PaneLayoutNode::Axis::horizontal, node.weights(), this,
                                        m_container);
        connect(split, &PaneSplitView::subviewsResized, this, [this, split] { splitResized(split); });
        for (const PaneLayoutNode &child : node.children())
            split->addArrangedChild(makeView(child));
        return split;
    }
    const int index = node.paneIndex();
    if (index >= 0 && index < m_leaves.size())
        return m_leaves[index].container;
    // The slots and the layout change in separate steps (a workspace or a restored session
    // applying both): a pane without a slot yet stands empty until the next sync.
    m_builtWithPlaceholder = true;
    auto *placeholder = new QWidget(m_container);
    placeholder->setObjectName(QStringLiteral("pane.placeholder"));
    return placeholder;
}

void MultiPaneSplitCoordinator::updateFocusDecorations()
{
    // Without cards there is one pane, so the ring stays hidden, but the pane itself is still told
    // whether it is active.
    const bool cards = m_container && m_container->showsCards();
    for (const Leaf &leaf : std::as_const(m_leaves)) {
        const bool focused = leaf.slot && leaf.slot->isFocused();
        updateFocusRing(cards && focused, leaf.container);
        leaf.pane->setActive(focused);
    }
}

void MultiPaneSplitCoordinator::splitResized(PaneSplitView *split)
{
    // Weights are recorded only during a drag. Resizing the window rounds the frames, and
    // recording those would let the shares drift.
    if (m_dividerDragInFlight && !m_syncingColumns)
        split->recordWeights();
    rowDidResize(split);
    if (split == m_rootSplit)
        positionDividerKnob();
    // Corner knobs depend on the root's dividers and on those of its direct children, so deeper
    // splits do not move them.
    if (split == m_rootSplit || (m_rootSplit && split->parentWidget() == m_rootSplit))
        layoutCornerKnobs();
}

// Keeps the columns of a grid in line while a divider in one row is dragged, by giving the other
// rows the same boundaries. Boundaries are running shares without the last, which would be 1:
// frames of 200, 300 and 300 over an available 800 give 0.25 and 0.625.
void MultiPaneSplitCoordinator::rowDidResize(PaneSplitView *row)
{
    if (!m_dividerDragInFlight || m_syncingColumns)
        return;
    const std::optional<QList<PaneSplitView *>> rows = gridChildren(m_rootSplit);
    // Nothing to align when the tree is no grid, or when the split is the root, which is not one
    // of its own rows.
    if (!rows || !rows->contains(row))
        return;
    const double shared = row->available().length;
    std::vector<double> boundaries;
    double running = 0;
    const QList<QRectF> frames = row->childFrames();
    for (qsizetype i = 0; i + 1 < frames.size(); ++i) {
        running += (row->isVertical() ? frames[i].width() : frames[i].height()) / shared;
        boundaries.push_back(running);
    }
    // applyWeights() resizes the other rows, which report through splitResized(); without the flag
    // each would in turn try to align this one.
    m_syncingColumns = true;
    for (PaneSplitView *other : *rows) {
        if (other == row)
            continue;
        for (size_t j = 0; j < boundaries.size(); ++j)
            other->setBoundary(int(j), boundaries[j]);
        other->applyWeights();
    }
    m_syncingColumns = false;
    layoutCornerKnobs();
}

void MultiPaneSplitCoordinator::applyWeightsRecursively(PaneSplitView *split)
{
    split->applyWeights();
    for (QWidget *child : split->arrangedChildren()) {
        if (auto *nested = qobject_cast<PaneSplitView *>(child))
            applyWeightsRecursively(nested);
    }
}

void MultiPaneSplitCoordinator::dragCorner(int row, int column, QPointF point)
{
    const std::optional<QList<PaneSplitView *>> rows = gridChildren(m_rootSplit);
    if (!rows)
        return;
    PaneSplitView *root = m_rootSplit;
    const double rootAlong = root->isVertical() ? point.x() : point.y();
    // The offset takes away one unit for each divider before this one and half of its own, as the
    // available length leaves dividers out. For row 1, a point at 401.5 and 800 available: (401.5
    // - 1.5) / 800 = 0.5.
    root->setBoundary(row, (rootAlong - (row + 0.5)) / root->available().length);
    for (PaneSplitView *each : *rows) {
        // The point comes in the root's coordinates, while a row measures its boundary from its
        // own corner.
        const QPointF inRow = each->mapFrom(root, point);
        const double along = each->isVertical() ? inRow.x() : inRow.y();
        if (column + 1 < each->arrangedChildren().size())
            each->setBoundary(column, (along - (column + 0.5)) / each->available().length);
    }
    // All boundaries are set before any split is laid out, so root and rows move together, and the
    // flag stops the resulting resizes from setting off another alignment.
    m_syncingColumns = true;
    root->applyWeights();
    for (PaneSplitView *each : *rows)
        each->applyWeights();
    m_syncingColumns = false;
    layoutCornerKnobs();
}

void MultiPaneSplitCoordinator::dragDivider(QPointF point)
{
    if (!m_rootSplit)
        return;
    const double along = m_rootSplit->isVertical() ? point.x() : point.y();
    // The point is the middle of the line, the position its leading edge, hence the half: 300.5
    // becomes 300.
    m_rootSplit->setDividerPosition(0, paneSplit::roundedPoint(along - 0.5));
    // Recorded here directly, as splitResized() does so only while a drag is marked as in flight.
    m_rootSplit->recordWeights();
}

void MultiPaneSplitCoordinator::toggleLayout()
{
    if (!m_app)
        return;
    // The panes move to their places in the other arrangement, as for the layout commands.
    const WindowMotion::Scope moving;
    m_app->setPaneLayout(paneLayouts::nextWithSamePaneCount(m_app->paneLayout()));
}

void MultiPaneSplitCoordinator::installDividerKnob(PaneSplitView *root)
{
    auto *knob = new SplitDividerKnob(root->isVertical(), root);
    // Guarded pointers, because a knob can outlive its tree for a moment: rebuild() deletes the
    // old root later, not at once.
    QPointer<MultiPaneSplitCoordinator> self(this);
    QPointer<PaneSplitView> split(root);
    knob->onToggle = [self] {
        if (self)
            self->toggleLayout();
    };
    knob->onDrag = [self](QPointF point) {
        if (self)
            self->dragDivider(point);
    };
    // A point means the pointer is over the knob, which covers the divider, so the split is told
    // in its place; no point means it has left.
    knob->onHover = [split](std::optional<QPointF> point) {
        if (split)
            point ? split->hoverAt(*point) : split->hoverLeft();
    };
    root->knob = knob;
    // Set before positionDividerKnob(), which returns without it.
    m_knob = knob;
    knob->show();
    positionDividerKnob();
}

void MultiPaneSplitCoordinator::positionDividerKnob()
{
    if (!m_rootSplit || !m_knob || m_rootSplit->arrangedChildren().size() < 2)
        return;
    const std::optional<double> middle = paneSplit::dividerPosition(m_rootSplit->childFrames(), m_rootSplit->isVertical(), 0);
    if (!middle)
        return;
    const bool vertical = m_rootSplit->isVertical();
    // Centred on the divider and halfway along it: with a vertical divider at 400 in a split 600
    // high, the centre is (400, 300).
    const QPointF centre = alongAxis(vertical, *middle, (vertical ? m_rootSplit->height() : m_rootSplit->width()) / 2.0);
    const QSize size = vertical ? QSize(SplitDividerKnob::thickness, SplitDividerKnob::extent)
                                : QSize(SplitDividerKnob::extent, SplitDividerKnob::thickness);
    m_knob->setGeometry(QRect(QPoint(int(std::round(centre.x() - size.width() / 2.0)),
                                     int(std::round(centre.y() - size.height() / 2.0))),
                              size));
    m_knob->raise();
}

// Puts a knob at each crossing of a row gap and a column gap: two rows of three panes have one row
// gap and two column gaps, so two knobs. They are appended row by row, the order in which
// layoutCornerKnobs() takes them.
void MultiPaneSplitCoordinator::installCornerKnobs(PaneSplitView *root)
{
    const std::optional<QList<PaneSplitView *>> rows = gridChildren(root);
    if (!rows)
        return;
    const int rowGaps = int(rows->size()) - 1;
    const int columnGaps = int(rows->front()->arrangedChildren().size()) - 1;
    QPointer<MultiPaneSplitCoordinator> self(this);
    QPointer<PaneSplitView> split(root);
    for (int r = 0; r < rowGaps; ++r) {
        for (int c = 0; c < columnGaps; ++c) {
            auto *knob = new PaneCornerKnob(root);
            knob->onDrag = [self, r, c](QPointF point) {
                if (self)
                    self->dragCorner(r, c, point);
            };
            knob->onHover = [split](std::optional<QPointF> point) {
                if (split)
                    point ? split->hoverAt(*point) : split->hoverLeft();
            };
            knob->show();
            m_cornerKnobs.append(knob);
            root->cornerKnobs.append(knob);
        }
    }
    layoutCornerKnobs();
}

void MultiPaneSplitCoordinator::layoutCornerKnobs()
{
    const std::optional<QList<PaneSplitView *>> rows = gridChildren(m_rootSplit);
    if (!rows || m_cornerKnobs.isEmpty())
        return;
    const bool vertical = m_rootSplit->isVertical();
    const QList<QRectF> rootFrames = m_rootSplit->childFrames();
    qsizetype next = 0;
    for (int r = 0; r + 1 < rows->size(); ++r) {
        const std::optional<double> between = paneSplit::dividerPosition(rootFrames, vertical, r);
        if (!between)
            continue;
        PaneSplitView *row = rows->at(r);
        const QPoint offset = row->pos();
        const QList<QRectF> frames = row->childFrames();
        for (int c = 0; c + 1 < frames.size() && next < m_cornerKnobs.size(); ++c) {
            const std::optional<double> along = paneSplit::dividerPosition(frames, row->isVertical(), c);
            if (!along)
                continue;
            // `along` is measured inside the row, so the row's own offset brings it into the
            // root's coordinates. For stacked rows, a divider at 400.5 in a row at x 0, with the
            // root's divider at 300.5, puts the centre at (400.5, 300.5).
            const double across = *along + (vertical ? offset.y() : offset.x());
            const QPointF centre = alongAxis(vertical, *between, across);
            const double half = PaneCornerKnob::side / 2.0;
            PaneCornerKnob *knob = m_cornerKnobs[next++];
            knob->setGeometry(QRect(int(std::round(centre.x() - half)), int(std::round(centre.y() - half)),
                                    PaneCornerKnob::side, PaneCornerKnob::side));
            // Raised above the rows, which are siblings of the knob and would otherwise be able to
            // cover it.
            knob->raise();
        }
    }
}

// Lays the whole tree out from its recorded weights once the resize is over, so rounding from the
// steps in between does not remain.
void MultiPaneSplitCoordinator::endLiveResize()
{
    if (!m_rootSplit)
        return;
    m_syncingColumns = true;
    applyWeightsRecursively(m_rootSplit);
    m_syncingColumns = false;
    positionDividerKnob();
    layoutCornerKnobs();
}

bool MultiPaneSplitCoordinator::eventFilter(QObject *watched, QEvent *event)
{
    // Presses reach the window before any widget in it: the pane is focused first, and the
    // press goes on as it came.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() && m_container
        && m_container->window()->windowHandle() == watched)
        handleFocusClick(static_cast<const QMouseEvent *>(event));
    return false;
}

void MultiPaneSplitCoordinator::handleFocusClick(const QMouseEvent *event)
{
    // An invisible container has no pane to focus, though the window still receives presses.
    if (!m_app || !m_container || !m_container->isVisible())
        return;
    QWidget *top = m_container->window();
    const QPoint at = event->position().toPoint();
    QWidget *hit = top->childAt(at);
    // Dragging or clicking a knob changes the arrangement, not the focused pane.
    if (qobject_cast<SplitDividerKnob *>(hit) || qobject_cast<PaneCornerKnob *>(hit))
        return;
    for (qsizetype i = 0; i < m_leaves.size(); ++i) {
        QWidget *leaf = m_leaves[i].container;
        if (!leaf->isVisible())
            continue;
        // Only a press on the pane itself: the island's cards, the floating sidebar and the
        // other overlays lie over the panes without belonging to one.
        if (hit && hit != leaf && !leaf->isAncestorOf(hit))
            continue;
        // Also decides when childAt() found no widget and `hit` is null: then the leaf's rectangle
        // alone counts.
        if (leaf->rect().contains(leaf->mapFrom(top, at))) {
            m_app->focusPane(int(i), true);
            return;
        }
    }
}

} // namespace wf
