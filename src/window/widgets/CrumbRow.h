#pragma once

#include "window/BreadcrumbModel.h"
#include "window/SegmentRow.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QScrollArea;

namespace wf {

class HistoryButton;
class ReloadButton;
class RowChip;
class RowFiller;
class ScrollEdgeFade;

/// The address bar's segment row: the segments area, the reload button and the history
/// button, side by side with no spacing, 6 px after the history button.
///
/// The segments area shows collapsing crumbs (TrailingCrumbsLayout: an ellipsis, a chevron
/// before every chip but the first, the path chips and a filler) for plain folders and archive
/// entries, and otherwise a scroller without scroll bars, faded at its edges, holding what
/// SegmentRow::pieces() gives for the location and a filler. The area is made again only when
/// what it shows changes (the pieces or whether crumbs show), or when the theme changes;
/// hovering repaints single chips. Chips that go are deleted later, since the click that moved
/// the pane is still being delivered to one of them. GUI thread.
class CrumbRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSidePadding = 8;
    static constexpr int kEllipsisPadding = 6;
    static constexpr int kFadeWidth = 20;
    static constexpr int kAfterHistory = 6;

    explicit CrumbRow(BreadcrumbModel *model, QWidget *parent = nullptr);

    BreadcrumbModel *model() const { return m_model; }
    /// Whether the segments area holds the crumbs (else the scroller).
    bool showsCrumbs() const { return m_showsCrumbs; }
    /// What the area shows now.
    const QList<RowPiece> &pieces() const { return m_pieces; }
    /// The row's pieces as widgets, in order (chevrons of the scroller among them; the crumbs'
    /// own chevrons and ellipsis are not pieces).
    const QList<RowChip *> &chips() const { return m_chips; }
    /// The last piece that is not a chevron; none when the area shows only its filler.
    RowChip *lastChip() const;
    RowFiller *filler() const { return m_filler; }
    QWidget *segmentsArea() const { return m_area; }
    /// The scroller; none while the crumbs show.
    QScrollArea *scroller() const { return m_scroller; }
    ReloadButton *reloadButton() const { return m_reload; }
    HistoryButton *historyButton() const { return m_history; }
    /// How many times the segments area was made (for tests of when it is made again).
    int buildCount() const { return m_buildCount; }

    /// Reads the pane and the bar again and makes the area anew when what it shows changed.
    void refresh();
    /// The room the segments keep after them inside their area: kSidePadding, or more where
    /// something lies over the area's end (the bar's copy pill).
    int trailingPadding() const { return m_trailingPadding; }
    void setTrailingPadding(int padding);

private:
    void rebuild();
    QWidget *makeCrumbs();
    QWidget *makeScroller();
    SegmentRow::Input input() const;

    QPointer<BreadcrumbModel> m_model;
    QHBoxLayout *m_layout;
    QWidget *m_area = nullptr;
    QHBoxLayout *m_areaPadding = nullptr;
    int m_trailingPadding = kSidePadding;
    QScrollArea *m_scroller = nullptr;
    RowFiller *m_filler = nullptr;
    ReloadButton *m_reload;
    HistoryButton *m_history;
    QList<RowChip *> m_chips;
    QList<RowPiece> m_pieces;
    bool m_showsCrumbs = false;
    bool m_built = false;
    int m_buildCount = 0;
};

} // namespace wf
