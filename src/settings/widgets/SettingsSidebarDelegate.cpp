#include "SettingsSidebarDelegate.h"

#include "SettingsSidebarModel.h"
#include "SettingsStyle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>

namespace wf {

namespace {
constexpr int kInset = 6;        // from the row's edges to the tile and to the dot
constexpr int kGap = 9;          // tile to title
constexpr int kSelectionRadius = 6;
} // namespace

QRectF SettingsSidebarDelegate::dotRect(const QRect &rect)
{
    return {qreal(rect.right() + 1 - kInset - kDotSide), rect.center().y() + 0.5 - kDotSide / 2.0, qreal(kDotSide), qreal(kDotSide)};
}

void SettingsSidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = option.widget && option.widget->hasFocus();
    QColor text = ControlColors::primary();
    if (selected) {
        // The accent while the list has the keyboard, the quiet selection otherwise.
        painter->setPen(Qt::NoPen);
        painter->setBrush(focused ? ControlColors::selection() : ControlColors::selectionInactive());
        painter->drawRoundedRect(QRectF(rect).adjusted(0, 1, 0, -1), kSelectionRadius, kSelectionRadius);
        if (focused)
            text = ControlColors::onAccent();
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ControlColors::withOpacity(ControlColors::selectionInactive(), 0.5));
        painter->drawRoundedRect(QRectF(rect).adjusted(0, 1, 0, -1), kSelectionRadius, kSelectionRadius);
    }

    const QRectF tile(rect.left() + kInset, rect.center().y() + 0.5 - kTileSide / 2.0, kTileSide, kTileSide);
    painter->setPen(Qt::NoPen);
    painter->setBrush(index.data(SettingsSidebarModel::TintRole).value<QColor>());
    painter->drawRoundedRect(tile, 5, 5);
    SettingsStyle::drawSymbol(*painter, tile, index.data(SettingsSidebarModel::SymbolRole).toString(), 11, Qt::white);

    const bool attention = index.data(SettingsSidebarModel::AttentionRole).toBool();
    const qreal textLeft = tile.right() + kGap;
    const qreal textRight = attention ? dotRect(rect).left() - kGap : rect.right() + 1 - kInset;
    painter->setFont(controlFont(13));
    painter->setPen(text);
    const QRectF textRect(textLeft, rect.top(), textRight - textLeft, rect.height());
    const QString title = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            int(textRect.width()));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);

    if (attention) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected && focused ? ControlColors::onAccent() : ControlColors::accent());
        painter->drawEllipse(dotRect(rect));
    }
    painter->restore();
}

QSize SettingsSidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(controlFont(13));
    const int width = kInset + kTileSide + kGap + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + kInset;
    Q_UNUSED(option);
    return {width, qMax(kMinimumRowHeight, metrics.height() + 8)};
}

} // namespace wf
