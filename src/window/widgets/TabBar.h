#pragma once

#include "window/TabReorder.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <limits>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace wf {

class AppState;
class BrowserState;
class TabGroupChip;
class TabPill;
class WindowDragArea;
class WorkspaceChip;

/// The window's tab strip, 52 px tall: its tabs as pills, each group's run as a tinted segment,
/// the New Tab button and, overlaid at the trailing end, the workspace chip. When every pill
/// fits at its minimum width the row is inline; otherwise it scrolls behind ‹ › arrows that
/// step three tabs at a time. A pill dragged sideways reorders its tab within its run; the
/// empty parts of the strip move the window. GUI thread.
///
/// Bookkeeping never lays out or repaints: the pills' frames and the measured width are plain
/// members, and reorder offsets move pills without touching the layout.
class TabBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    explicit TabBar(AppState *app, QWidget *parent = nullptr);
    ~TabBar() override;

    bool isInline() const { return m_inline; }
    int scrollAnchorIndex() const { return m_scrollAnchor; }
    qreal measuredWidth() const { return m_measuredWidth; }
    /// Stores the strip's width; switches between inline and scrolling only when the test's
    /// answer changes.
    void measureWidth(qreal width);
    WorkspaceChip *workspaceChip() const { return m_chip; }

    /// The pill of a tab, once the strip has been built.
    TabPill *pill(const QUuid &tabID) const;
    QAbstractButton *leftArrow() const { return m_leftArrow; }
    QAbstractButton *rightArrow() const { return m_rightArrow; }
    /// The arrows: the anchor moves three tabs and the scroller brings that pill's leading
    /// edge into view (ease-out, 0.22 s).
    void scrollLeft();
    void scrollRight();

    /// Each pill's last frame in window coordinates, by tab id; closed tabs' entries stay.
    const QHash<QUuid, QRectF> &pillFrames() const { return m_pillFrames; }
    void recordPillFrame(const QUuid &tabID, const QRectF &frame) { m_pillFrames.insert(tabID, frame); }

    const std::optional<TabReorder::Drag> &reorder() const { return m_reorder; }
    /// A pill's sideways drag: none cancels it; a first report starts it (the tab becomes
    /// active), later ones move it.
    void reorderChanged(BrowserState &tab, std::optional<qreal> dx);
    /// Commits a drag in progress through the window's moveTab(); nothing without one.
    void reorderEnded();

    /// Builds the strip now rather than at the next turn.
    void rebuildNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *buildSegmentRow(QWidget *parent);
    TabPill *pillFor(BrowserState *tab);
    void updateActive();
    void updateSeparators();
    void retest();
    bool fits(qreal width) const;
    void placeChip();
    void scrollToAnchor(int target);
    void updateArrows();
    void cancelReorder();
    void applyOffsets(bool animated);
    void tabCountChanged();
    void recordFrameOf(const TabPill &pill);
    void refreshPillFrames();

    QPointer<AppState> m_app;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_tabArea = nullptr;
    QWidget *m_reserved = nullptr;
    WorkspaceChip *m_chip = nullptr;
    WindowDragArea *m_dragArea = nullptr;
    QScrollArea *m_scroller = nullptr;
    QAbstractButton *m_leftArrow = nullptr;
    QAbstractButton *m_rightArrow = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;

    QHash<QUuid, QPointer<TabPill>> m_pills;
    QUuid m_announcedTab; ///< the active tab a screen reader was last told of
    QHash<QUuid, QPointer<TabGroupChip>> m_chips;
    QHash<QUuid, bool> m_builtCollapsed;
    QHash<QUuid, int> m_builtWidths;
    bool m_rebuildQueued = false;

    bool m_inline = true;
    int m_scrollAnchor = 0;
    int m_tabCount = 0;
    qreal m_measuredWidth = std::numeric_limits<qreal>::infinity();
    qreal m_chipWidth = 0;
    QHash<QUuid, QRectF> m_pillFrames;
    std::optional<TabReorder::Drag> m_reorder;
    /// The pills' places in their containers when the drag began.
    QHash<QUuid, QPoint> m_restPositions;
};

} // namespace wf
