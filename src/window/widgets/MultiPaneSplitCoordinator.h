#pragma once

#include "browser/PaneLayout.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>

#include <optional>

class QMouseEvent;

namespace wf {

class AppState;
class MultiPaneSplitView;
class PaneCornerKnob;
class PaneSlot;
class PaneSplitView;
class PaneView;
class SplitDividerKnob;

/// Builds and keeps the split tree of a MultiPaneSplitView: one leaf per pane slot, kept
/// across rebuilds (a pane's view and its state survive a change of layout); the splits,
/// knobs and corner knobs made anew for every layout shown. It shows the requested layout, or
/// the one paneLayouts::fitting() picks while the container is too small; panes left out keep
/// their leaves, hidden. It rings the focused pane while several are shown, and focuses the
/// pane under any mouse press in its window before the press is delivered. GUI thread only.
class MultiPaneSplitCoordinator : public QObject
{
    Q_OBJECT
public:
    struct Leaf {
        QPointer<PaneSlot> slot; ///< compared by identity
        QWidget *container;      ///< placed in the tree; carries the focus ring
        PaneView *pane;
    };

    MultiPaneSplitCoordinator(AppState *app, MultiPaneSplitView *container);
    ~MultiPaneSplitCoordinator() override;

    AppState *app() const;
    const QList<Leaf> &leaves() const { return m_leaves; }
    PaneLayout requestedLayout() const { return m_requestedLayout; }
    /// The layout the tree was last built for; none asks for a rebuild at the next layout pass.
    std::optional<PaneLayout> effectiveLayout() const { return m_effectiveLayout; }
    PaneSplitView *rootSplit() const;
    SplitDividerKnob *dividerKnob() const;
    const QList<PaneCornerKnob *> &cornerKnobs() const { return m_cornerKnobs; }

    bool dividerDragInFlight() const { return m_dividerDragInFlight; }
    void setDividerDragInFlight(bool inFlight) { m_dividerDragInFlight = inFlight; }
    bool syncingColumns() const { return m_syncingColumns; }

    /// Follows the slots (a leaf per slot, new only for a new slot at its index) and the
    /// requested layout; lays the tree out again when either changed.
    void sync(PaneLayout layout, const QList<PaneSlot *> &slots);
    /// Picks the layout that fits the container, rebuilds when it changed and places the knobs.
    void layoutPass();
    void rebuild(PaneLayout layout);
    /// Rings the focused pane's leaf while the panes are shown as cards, and tells each pane
    /// whether it is the focused one.
    void updateFocusDecorations();

    /// A split laid its children out anew.
    void splitResized(PaneSplitView *split);
    void applyWeightsRecursively(PaneSplitView *split);
    /// The corner knob at row gap `row` and column gap `column` was dragged to `point` (root's
    /// coordinates): the row divider and that column divider of every row follow.
    void dragCorner(int row, int column, QPointF point);
    /// The divider knob was dragged to `point` (root's coordinates).
    void dragDivider(QPointF point);
    /// The divider knob was clicked: the other arrangement of two panes, the panes moving to it.
    void toggleLayout();
    void positionDividerKnob();
    void layoutCornerKnobs();
    /// The window's live resize ended: the stored proportions come back.
    void endLiveResize();


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeView(const PaneLayoutNode &node);
    Leaf makeLeaf(PaneSlot *slot);
    void installDividerKnob(PaneSplitView *root);
    void installCornerKnobs(PaneSplitView *root);
    void rowDidResize(PaneSplitView *row);
    void handleFocusClick(const QMouseEvent *event);

    QPointer<AppState> m_app;
    QPointer<MultiPaneSplitView> m_container;
    QList<Leaf> m_leaves;
    PaneLayout m_requestedLayout = PaneLayout::single;
    std::optional<PaneLayout> m_effectiveLayout;
    /// What the tree shows now: the root split, or a lone leaf.
    QPointer<QWidget> m_root;
    QPointer<PaneSplitView> m_rootSplit;
    QPointer<SplitDividerKnob> m_knob;
    QList<PaneCornerKnob *> m_cornerKnobs;
    bool m_syncingColumns = false;
    bool m_dividerDragInFlight = false;
    /// The last tree stood in for a pane that had no leaf yet: the next sync rebuilds.
    bool m_builtWithPlaceholder = false;
};

} // namespace wf
