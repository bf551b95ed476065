#include "views/widgets/ColumnContextTableView.h"

#include "model/SystemColors.h"
#include "views/widgets/ThemedColor.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>

namespace wf {

ColumnContextTableView::ColumnContextTableView(QWidget *parent)
    : ContextMenuTableView(parent)
{
}

void ColumnContextTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    ContextMenuTableView::mousePressEvent(event);
}

void ColumnContextTableView::focusInEvent(QFocusEvent *event)
{
    ContextMenuTableView::focusInEvent(event);
    if (onFocus)
        onFocus(true);
}

void ColumnContextTableView::focusOutEvent(QFocusEvent *event)
{
    ContextMenuTableView::focusOutEvent(event);
    if (onFocus)
        onFocus(false);
}

bool ColumnContextTableView::viewportEvent(QEvent *event)
{
    // The stripes lie under the cells, so they are painted before the table paints its rows.
    if (event->type() == QEvent::Paint)
        paintStripes(static_cast<QPaintEvent *>(event)->rect());
    return ContextMenuTableView::viewportEvent(event);
}

void ColumnContextTableView::paintStripes(const QRect &area)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    int first = rowAt(area.top());
    if (rows == 0 || first < 0)
        return;
    int last = rowAt(area.bottom());
    if (last < 0)
        last = rows - 1;
    if (first % 2 == 0)
        ++first;
    if (first > last)
        return;
    QColor fill = themedColor(&ThemeColors::text, SystemColors::text);
    fill.setAlphaF(float(kStripeAlpha));
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const double width = viewport()->width();
    for (int row = first; row <= last; row += 2) {
        const QRectF stripe(kStripeInsetX, rowViewportPosition(row) + kStripeInsetY, width - 2 * kStripeInsetX,
                            rowHeight(row) - 2 * kStripeInsetY);
        if (stripe.width() > 0 && stripe.height() > 0)
            painter.drawRoundedRect(stripe, kStripeRadius, kStripeRadius);
    }
}

} // namespace wf
