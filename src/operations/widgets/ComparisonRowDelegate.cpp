#include "operations/widgets/ComparisonRowDelegate.h"

#include "views/ComparisonRowText.h"
#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FloatingSurface.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace ComparisonColors {

QColor tint(ComparisonStatus status)
{
    const ColorScheme side = ControlColors::scheme();
    switch (status) {
    case ComparisonStatus::identical: return ControlColors::withOpacity(SystemColors::blue.in(side), 0.12);
    case ComparisonStatus::different: return ControlColors::withOpacity(SystemColors::orange.in(side), 0.15);
    case ComparisonStatus::folderBoth: return ControlColors::withOpacity(SystemColors::gray.in(side), 0.07);
    case ComparisonStatus::onlyLeft:
    case ComparisonStatus::onlyRight: return ControlColors::withOpacity(SystemColors::green.in(side), 0.12);
    }
    return Qt::transparent;
}

std::optional<QColor> ribbon(ComparisonStatus status)
{
    const ColorScheme side = ControlColors::scheme();
    if (status == ComparisonStatus::identical)
        return ControlColors::withOpacity(SystemColors::blue.in(side), 0.26);
    if (status == ComparisonStatus::different)
        return ControlColors::withOpacity(SystemColors::orange.in(side), 0.34);
    return std::nullopt;
}

QColor text(const QPalette &palette)
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->text;
    return palette.color(QPalette::Text);
}

QColor secondary()
{
    return ControlColors::secondary();
}

QColor tertiary()
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->textTertiary;
    return SystemColors::textTertiary.in(ControlColors::scheme());
}

} // namespace ComparisonColors

namespace {

QFont nameFont() { return controlFont(13); }
QFont dateFont() { return controlFont(11); }
QFont badgeFont() { return controlFont(11, QFont::Medium); }
QFont sizeFont() { return controlFont(11.5); }
QFont chipFont() { return controlFont(11.5, QFont::DemiBold); }

constexpr int kChevronSize = 9;
constexpr int kBadgeGap = 3;
constexpr int kChipArrowSize = 11;
constexpr int kChipGap = 5;
constexpr int kChipPaddingX = 11;
constexpr int kChipPaddingY = 5;
/// The smallest room between the name and what follows it.
constexpr int kFlexibleMinimum = 8;
/// The chip's shadow: black 18 %, radius 5, 1 px down.
constexpr ShadowLook kChipShadow{0.18, 5, 10};

QString badgeText(ComparisonStatus status)
{
    switch (status) {
    case ComparisonStatus::identical: return {};
    //: Comparison badge of an item whose two sides differ
    case ComparisonStatus::different: return ComparisonRowDelegate::tr("Modified");
    //: Comparison badge of a folder present on both sides
    case ComparisonStatus::folderBoth: return ComparisonRowDelegate::tr("In both");
    case ComparisonStatus::onlyLeft:
    //: Comparison badge of an item only this side holds
    case ComparisonStatus::onlyRight: return ComparisonRowDelegate::tr("Only here");
    }
    return {};
}

int badgeWidth(ComparisonStatus status)
{
    const QString text = badgeText(status);
    if (text.isEmpty())
        return 0;
    const int width = QFontMetrics(badgeFont()).horizontalAdvance(text);
    return status == ComparisonStatus::folderBoth ? width + kBadgeGap + kChevronSize : width;
}

//: Label of the button that copies an item to the other side of a comparison
QString chipText() { return ComparisonRowDelegate::tr("Copy"); }

} // namespace

ComparisonRowDelegate::ComparisonRowDelegate(ComparisonListView *list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
}

QRect ComparisonRowDelegate::chipRect(const QRect &row, ComparisonSide side)
{
    const QFontMetrics metrics(chipFont());
    const int height = std::max(metrics.height(), kChipArrowSize) + 2 * kChipPaddingY;
    const int width = 2 * kChipPaddingX + metrics.horizontalAdvance(chipText()) + kChipGap + kChipArrowSize;
    const int top = row.center().y() - height / 2 + 1;
    // The edge that faces the other list: the trailing one on the left, the leading one on the right.
    const int left = side == ComparisonSide::left ? row.right() + 1 - kChipInset - width : row.left() + kChipInset;
    return {left, top, width, height};
}

QSize ComparisonRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width() > 0 ? option.rect.width() : 200, kRowHeight};
}

void ComparisonRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ComparisonListModel *>(index.model());
    if (!model)
        return;
    const int rowNumber = index.row();
    const FileItem &item = model->item(rowNumber);
    const ComparisonStatus status = model->status(rowNumber);
    const bool identical = status == ComparisonStatus::identical;
    const bool hovered = m_list && m_list->hoveredRow() == rowNumber;
    const QRect row = option.rect;
    const QPalette &palette = option.palette;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, ComparisonColors::tint(status));
    if (hovered)
        painter->fillRect(row, ControlColors::withOpacity(ComparisonColors::text(palette), 0.04));

    const int left = row.left() + kPadding;
    const int right = row.right() + 1 - kPadding;
    const int middle = row.center().y();

    // Icon.
    const QRect iconRect(left, middle - kIconSize / 2, kIconSize, kIconSize);
    painter->setOpacity(identical ? kIdenticalIconOpacity : 1.0);
    model->icon(rowNumber).paint(painter, iconRect, Qt::AlignCenter);
    painter->setOpacity(1.0);

    // Size column, then the badge before it.
    const QRect sizeRect(right - kSizeColumn, row.top(), kSizeColumn, row.height());
    painter->setFont(sizeFont());
    painter->setPen(ComparisonColors::secondary());
    painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, ComparisonRowText::sizeText(item));
    const int badge = badgeWidth(status);
    const int badgeRight = sizeRect.left() - kSpacing;
    if (badge > 0)
        paintBadge(painter, row, status, badgeRight);

    // Name over date.
    const int textLeft = iconRect.right() + 1 + kSpacing;
    const int textRight = (badge > 0 ? badgeRight - badge : sizeRect.left()) - kSpacing - kFlexibleMinimum - kSpacing;
    const int textWidth = std::max(0, textRight - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics dateMetrics(dateFont());
    const QString date = ComparisonRowText::dateText(item);
    const int blockHeight = nameMetrics.height() + (date.isEmpty() ? 0 : 2 + dateMetrics.height());
    int y = middle - blockHeight / 2;
    painter->setFont(nameFont());
    painter->setPen(identical ? ComparisonColors::secondary() : palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(item.name, Qt::ElideMiddle, textWidth));
    if (!date.isEmpty()) {
        y += nameMetrics.height() + 2;
        painter->setFont(dateFont());
        painter->setPen(ComparisonColors::secondary());
        painter->drawText(QRect(textLeft, y, textWidth, dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          dateMetrics.elidedText(date, Qt::ElideRight, textWidth));
    }

    if (hovered && hasChip(status))
        paintChip(painter, chipRect(row, m_list->side()), palette, painter->device()->devicePixelRatioF());
    painter->restore();
}

void ComparisonRowDelegate::paintBadge(QPainter *painter, const QRect &row, ComparisonStatus status, int right) const
{
    const QString text = badgeText(status);
    const int width = badgeWidth(status);
    QColor color = ComparisonColors::secondary();
    if (status == ComparisonStatus::different)
        color = ControlColors::systemOrange();
    else if (status == ComparisonStatus::onlyLeft || status == ComparisonStatus::onlyRight)
        color = ControlColors::systemGreen();
    painter->setFont(badgeFont());
    painter->setPen(color);
    const QRect textRect(right - width, row.top(), QFontMetrics(badgeFont()).horizontalAdvance(text), row.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    if (status == ComparisonStatus::folderBoth) {
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), kChevronSize, color, ratio);
        painter->drawPixmap(QPoint(right - kChevronSize, row.center().y() - kChevronSize / 2), chevron);
    }
}

void ComparisonRowDelegate::paintChip(QPainter *painter, const QRect &chip, const QPalette &palette, qreal ratio) const
{
    const QImage shadow = FloatingSurface::shadowImage(AnyInsettableShape::capsule(), chip.size(), ratio, kChipShadow);
    painter->drawImage(chip.topLeft() - QPoint(kChipShadow.reach, kChipShadow.reach - 1), shadow);

    const QColor text = ComparisonColors::text(palette);
    const qreal radius = chip.height() / 2.0;
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(chip), radius, radius);
    painter->fillPath(capsule, ThemeService::floatingStyle());
    // The border lies inside the capsule.
    const QRectF inner = QRectF(chip).adjusted(0.25, 0.25, -0.25, -0.25);
    painter->setPen(QPen(ControlColors::withOpacity(text, 0.12), 0.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(inner, radius - 0.25, radius - 0.25);

    // The arrow points at the other list: before the label on the right side, after it on the left.
    const bool arrowFirst = m_list->side() == ComparisonSide::right;
    const QFontMetrics metrics(chipFont());
    const int labelWidth = metrics.horizontalAdvance(chipText());
    int x = chip.left() + kChipPaddingX;
    const QPixmap arrow = symbolPixmap(arrowFirst ? QStringLiteral("arrow.left") : QStringLiteral("arrow.right"),
                                       kChipArrowSize, text, ratio);
    const int arrowTop = chip.center().y() - kChipArrowSize / 2;
    painter->setFont(chipFont());
    painter->setPen(text);
    if (arrowFirst) {
        painter->drawPixmap(QPoint(x, arrowTop), arrow);
        x += kChipArrowSize + kChipGap;
        painter->drawText(QRect(x, chip.top(), labelWidth, chip.height()), Qt::AlignLeft | Qt::AlignVCenter, chipText());
    } else {
        painter->drawText(QRect(x, chip.top(), labelWidth, chip.height()), Qt::AlignLeft | Qt::AlignVCenter, chipText());
        x += labelWidth + kChipGap;
        painter->drawPixmap(QPoint(x, arrowTop), arrow);
    }
}

bool ComparisonRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    const auto *rows = qobject_cast<const ComparisonListModel *>(model);
    if (!rows || !m_list || !index.isValid())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const bool onChip = hasChip(rows->status(index.row())) && mouse->button() == Qt::LeftButton
        && chipRect(option.rect, m_list->side()).contains(mouse->position().toPoint());
    if (!onChip)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (type == QEvent::MouseButtonRelease)
        Q_EMIT copyAcrossRequested(index.row());
    return true;
}

} // namespace wf
