#include "views/widgets/ListHeaderView.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>

namespace wf {

ListHeaderView::ListHeaderView(QWidget *parent)
    : LiveResizeHeaderView(parent)
{
    // The sort indicator's section and order only hold the owner's state; the header paints
    // it itself, and Qt neither shows nor flips one (the table turns its own off).
    // Nothing is indicated until the owner writes the pane's sort.
    setSortIndicator(-1, Qt::AscendingOrder);
}

void ListHeaderView::setTieBreaker(const std::optional<TieBreaker> &tieBreaker)
{
    if (m_tieBreaker == tieBreaker)
        return;
    m_tieBreaker = tieBreaker;
    viewport()->update();
}

void ListHeaderView::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    LiveResizeHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->sortIndicator = QStyleOptionHeader::None;
}

void ListHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    paintGround(painter, rect, logicalIndex);
    if (m_tieBreaker && m_tieBreaker->section == logicalIndex) {
        paintTieBreakerLabel(painter, rect, logicalIndex);
    } else {
        QStyleOptionHeader option;
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        // Inside the style's label margins, as the tie-breaker's title, not against the edge.
        option.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    }
    if (sortIndicatorSection() == logicalIndex)
        paintIndicator(painter, rect);
}

void ListHeaderView::paintGround(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Flat, as the rows below it: the list's own ground, a hairline under the titles and a
    // short divider between columns, where the style would draw raised buttons.
    painter->save();
    painter->fillRect(rect, ControlColors::content());
    painter->setPen(QPen(ControlColors::separator(), 1));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (visualIndex(logicalIndex) < count() - 1) {
        const int inset = rect.height() / 4;
        painter->drawLine(QPoint(rect.right(), rect.top() + inset), QPoint(rect.right(), rect.bottom() - inset));
    }
    painter->restore();
}

void ListHeaderView::paintIndicator(QPainter *painter, const QRect &rect) const
{
    const bool ascending = sortIndicatorOrder() == Qt::AscendingOrder;
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.%1").arg(ascending ? u"up" : u"down"),
                                         kIndicatorSize, ControlColors::secondary(), devicePixelRatioF());
    const QRect frame(rect.right() + 1 - kIndicatorInset - kIndicatorSize, rect.top() + (rect.height() - kIndicatorSize) / 2,
                      kIndicatorSize, kIndicatorSize);
    // The style may leave the painter clipped to the title.
    painter->save();
    painter->setClipRect(rect);
    painter->drawPixmap(frame, chevron);
    painter->restore();
}

void ListHeaderView::paintTieBreakerLabel(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The tie-breaker's title is followed by a blank and the chevron, the pair placed as the
    // title alone would be; the section is the style's.
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    painter->save();

    QFont font = painter->font();
    font.setPixelSize(kTitlePixelSize);
    const QFontMetrics metrics(font);
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    const QString title = option.text + QLatin1Char(' ');
    const int textWidth = metrics.horizontalAdvance(title);
    const int total = std::min(label.width(), textWidth + kChevronSize);
    int left = label.left();
    if (option.textAlignment & Qt::AlignHCenter)
        left = label.left() + (label.width() - total) / 2;
    else if (option.textAlignment & Qt::AlignRight)
        left = label.right() + 1 - total;
    const QRect textRect(left, label.top(), std::max(0, total - kChevronSize), label.height());
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(title, Qt::ElideRight, textRect.width()));
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.%1").arg(m_tieBreaker->ascending ? u"up" : u"down"),
                                         kChevronSize, ControlColors::secondary(), devicePixelRatioF());
    const QPoint at(textRect.right() + 1, label.top() + (label.height() - kChevronSize) / 2);
    painter->drawPixmap(QRect(at, QSize(kChevronSize, kChevronSize)), chevron);
    painter->restore();
}

} // namespace wf
