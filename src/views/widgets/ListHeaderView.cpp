#include "views/widgets/ListHeaderView.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>

namespace wf {

ListHeaderView::ListHeaderView(QWidget *parent)
    : LiveResizeHeaderView(parent)
{
    setSortIndicatorShown(true);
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

void ListHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!m_tieBreaker || m_tieBreaker->section != logicalIndex || !rect.isValid()) {
        LiveResizeHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    // The tie-breaker's title is followed by a blank and the chevron, the pair placed as the
    // title alone would be; the section and its indicator are the style's.
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    if (option.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = option;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }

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
    const double ratio = devicePixelRatioF();
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.%1").arg(m_tieBreaker->ascending ? u"up" : u"down"),
                                         kChevronSize, ControlColors::secondary(), ratio);
    const QPoint at(textRect.right() + 1, label.top() + (label.height() - kChevronSize) / 2);
    painter->drawPixmap(QRect(at, QSize(kChevronSize, kChevronSize)), chevron);
    painter->restore();
}

} // namespace wf
