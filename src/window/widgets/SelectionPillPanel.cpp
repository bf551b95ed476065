/*
 * Sizes a panel around one pill, lays it over the window of a given view and computes where the
 * pill belongs. show() turns a rectangle in view coordinates into window coordinates and adds the
 * room, and a resize cuts the mask anew. placement() reads no member, so its result can be worked
 * out first and handed to show().
 */
#include "window/widgets/SelectionPillPanel.h"

#include "window/widgets/SelectionActionPillView.h"

#include <QtGui/QPainterPath>
#include <QtGui/QRegion>

#include <algorithm>

namespace wf {

SelectionPillPanel::SelectionPillPanel(const QList<SelectionPillAction> &actions, QWidget *parent)
    : QWidget(parent)
    , m_pill(new SelectionActionPillView(SelectionActionPill{actions}, this))
{
    setObjectName(QStringLiteral("selectionPillPanel"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The mask lets clicks beside the pill through, and would cut its shadow off anyway.
    m_pill->setCastsShadow(false);
    m_pill->move(kRoom, kRoom);
    m_size = QSizeF(m_pill->sizeHint());
    resize(m_pill->width() + 2 * kRoom, m_pill->height() + 2 * kRoom);
    QWidget::hide();
}

void SelectionPillPanel::show(QWidget *view, const QRectF &rect)
{
    if (!view)
        return;
    QWidget *host = view->window();
    // A view in no window on screen (one not shown yet, or taken out of its window) has
    // nowhere to lay the panel.
    if (!host->isVisible())
        return;
    // Reparenting hides a widget, so it is done only for another window; QWidget::show() below
    // makes the panel visible again.
    if (parentWidget() != host)
        setParent(host);
    const QPointF origin = QPointF(view->mapTo(host, QPoint(0, 0))) + rect.topLeft();
    // With the view at the window's origin, a 200 x 40 rect at (100, 50) gives a 240 x 80 panel at
    // (80, 30), whose pill, offset by kRoom, lands at (100, 50).
    setGeometry(QRectF(origin, rect.size()).adjusted(-kRoom, -kRoom, kRoom, kRoom).toAlignedRect());
    QWidget::show();
    raise();
}

void SelectionPillPanel::hide()
{
    QWidget::hide();
}

void SelectionPillPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRectF pill(m_pill->geometry());
    QPainterPath capsule;
    capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    setMask(QRegion(capsule.toFillPolygon().toPolygon()));
}

QRectF SelectionPillPanel::placement(const QRectF &selection, const QRectF &bounds, const QSizeF &size)
{
    // For bounds 0 to 400 both ways, a 200 x 40 pill and a selection spanning x 300 to 400 and y
    // 360 to 380, x goes from 250 to 192; below would end at 426, so y becomes 314.
    double x = selection.center().x() - size.width() / 2;
    x = std::min(x, bounds.right() - kSideInset - size.width());
    x = std::max(x, bounds.left() + kSideInset);
    const double below = selection.bottom() + kGap;
    const double y = below + size.height() <= bounds.bottom() ? below : selection.top() - kGap - size.height();
    return {QPointF(x, y), size};
}

} // namespace wf
