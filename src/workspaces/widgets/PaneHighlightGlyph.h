#pragma once

#include "browser/PaneLayout.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

/// A small drawing of a layout's panes with one of them picked out: the highlighted pane in the
/// accent colour (fill 0.35, outline 1), the others in the text colour (fill 0.06, outline
/// 0.55). A nil index, or one beyond the panes, highlights nothing. Hidden from assistive tools.
/// GUI thread.
class PaneHighlightGlyph : public QWidget
{
    Q_OBJECT
public:
    PaneHighlightGlyph(PaneLayout layout, std::optional<int> highlighted, QSize size, QWidget *parent = nullptr);

    /// The rounded pane shapes in a drawing of `size`: each pane's share of the unit square,
    /// scaled and inset by 0.9. Pure.
    static QList<QRectF> paneRects(PaneLayout layout, QSizeF size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaneLayout m_layout;
    std::optional<int> m_highlighted;
};

} // namespace wf
