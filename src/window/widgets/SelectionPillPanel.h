#pragma once

#include "ui/SelectionPillAction.h"

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

namespace wf {

class SelectionActionPillView;

/// Carries the selection pill over a view that draws its own items (the grid): the pill with
/// 20 px of room around it, laid over the view's window as a raised child of it, so that it
/// moves with the window. It takes no focus and lets clicks beside the pill through to what
/// lies under it (its mask is the pill's shape). Made hidden; show() places it, hide() takes it
/// away and keeps its content. GUI thread.
class SelectionPillPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRoom = 20;
    /// How far the pill keeps from the sides of the view and from the selection.
    static constexpr double kSideInset = 8;
    static constexpr double kGap = 6;

    explicit SelectionPillPanel(const QList<SelectionPillAction> &actions, QWidget *parent = nullptr);

    /// The pill's own size, without the room around it.
    QSizeF size() const { return m_size; }
    SelectionActionPillView *pill() const { return m_pill; }

    /// Lays the panel over `view`'s window with the pill at `rect`, in `view`'s coordinates:
    /// nothing when the view lies in no window on screen. Shown again in the same window it only moves;
    /// for a view of another window it moves into that one.
    void show(QWidget *view, const QRectF &rect);
    /// Takes the panel away; show() brings the same pill back.
    void hide();

    /// Where a pill of `size` goes for a selection at `selection` within `bounds`, all in one
    /// view's coordinates: centred on the selection, kept kSideInset inside the left edge and
    /// at most kSideInset from the right one (the left wins when the bounds are too narrow);
    /// kGap below the selection when it fits inside the bounds there, else kGap above it.
    /// Pure.
    static QRectF placement(const QRectF &selection, const QRectF &bounds, const QSizeF &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SelectionActionPillView *m_pill;
    QSizeF m_size;
};

} // namespace wf
