#pragma once

#include "views/widgets/LiveResizeHeaderView.h"

#include <optional>

namespace wf {

/// The list's column header, flat on the list's ground with a hairline under it and short
/// dividers between columns, with its sort marks: the primary column's indicator (Qt's own, set
/// by the owner) and the tie-breaker's small chevron after its title, in the small system
/// font. It never sorts anything: its owner turns clicks into the pane's sort and writes the
/// marks back. GUI thread only.
class ListHeaderView : public LiveResizeHeaderView
{
    Q_OBJECT
public:
    /// The tie-breaker's section and direction.
    struct TieBreaker {
        int section = -1;
        bool ascending = true;
        friend bool operator==(const TieBreaker &, const TieBreaker &) = default;
    };

    explicit ListHeaderView(QWidget *parent = nullptr);

    const std::optional<TieBreaker> &tieBreaker() const { return m_tieBreaker; }
    /// Marks a section as the tie-breaker (none: no chevron anywhere) and repaints.
    void setTieBreaker(const std::optional<TieBreaker> &tieBreaker);

    /// The chevron's edge, the primary indicator's edge and its inset from the section's
    /// right edge, and the tie-breaker title's pixel size.
    static constexpr int kChevronSize = 7;
    static constexpr int kIndicatorSize = 9;
    static constexpr int kIndicatorInset = 6;
    static constexpr int kTitlePixelSize = 11;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    /// The style draws no arrow of its own: the header paints its indicator itself.
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    void paintGround(QPainter *painter, const QRect &rect, int logicalIndex) const;
    void paintTieBreakerLabel(QPainter *painter, const QRect &rect, int logicalIndex) const;
    void paintIndicator(QPainter *painter, const QRect &rect) const;

    std::optional<TieBreaker> m_tieBreaker;
};

} // namespace wf
