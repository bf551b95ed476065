#include "drawer/widgets/DrawerRows.h"

#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerDragSource.h"
#include "ui/ControlColors.h"
#include "ui/HighlightedText.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ListItemAccessibility.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThumbnailView.h"

#include <QtGui/QAccessible>
#include <QtGui/QPainter>

namespace wf {

namespace {

/// The name as drawn in `width`: whole when it fits, else cut in the middle, the term's
/// matches marked in what shows.
StyledText nameText(const QWidget *row, const DrawerFileRow::Look &look, const QColor &foreground, double width)
{
    const QFont font = drawerFont(row, 12.5, QFont::Medium);
    const QString elided = QFontMetricsF(font).elidedText(look.item.name, Qt::ElideMiddle, width);
    StyledText text = highlightedText(elided, look.term);
    text.font = font;
    text.foreground = foreground;
    return text;
}

} // namespace

DrawerFileRow::DrawerFileRow(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_thumbnail(new ThumbnailView(kThumbnail, this))
{
    installListItemAccessibility("wf::DrawerFileRow", [](const QWidget *row) {
        return static_cast<const DrawerFileRow *>(row)->isHighlighted();
    });
    setObjectName(QStringLiteral("drawer.row"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_thumbnail->setGeometry(kPadding, (kHeight - kThumbnail) / 2, kThumbnail, kThumbnail);
    m_source = new DrawerDragSource(drawer, this);
}

void DrawerFileRow::setLook(const Look &look, std::function<void()> onClick)
{
    const bool wasHighlighted = m_look.highlighted;
    m_look = look;
    m_thumbnail->setItem(look.item);
    m_source->setUrls({look.item.url});
    m_source->setOnClick(std::move(onClick));
    setAccessibleName(look.item.name);
    setAccessibleDescription(look.detail);
    if (wasHighlighted != look.highlighted) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void DrawerFileRow::setHighlighted(bool highlighted)
{
    if (m_look.highlighted == highlighted)
        return;
    m_look.highlighted = highlighted;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void DrawerFileRow::announceFocus()
{
    QAccessibleEvent event(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QList<std::pair<int, int>> DrawerFileRow::markedRanges() const
{
    return highlightedText(m_look.item.name, m_look.term).backgroundRanges();
}

void DrawerFileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool themed = ThemeService::shared().colors().has_value();
    const QRectF inset = QRectF(rect()).adjusted(kInset, 0, -kInset, 0);
    if (m_look.highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::selection());
        painter.drawRoundedRect(inset, 5, 5);
    } else if (m_look.striped) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::alternateRowColor());
        if (themed)
            painter.drawRoundedRect(inset, 5, 5);
        else
            painter.drawRect(rect());
    }

    const bool lit = m_look.highlighted;
    const QColor nameColor = lit ? ControlColors::onAccent() : ControlColors::primary();
    const QColor detailColor = lit ? ControlColors::withOpacity(ControlColors::onAccent(), 0.8) : ControlColors::secondary();
    const double textLeft = kPadding + kThumbnail + kSpacing;
    double textRight = width() - kPadding;
    if (isEnterable()) {
        const QColor chevronColor = lit ? ControlColors::onAccent() : ControlColors::tertiary();
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), 10, chevronColor, devicePixelRatioF(), true);
        const QSizeF size = chevron.deviceIndependentSize();
        painter.drawPixmap(QPointF(textRight - size.width(), (height() - size.height()) / 2), chevron);
        textRight -= size.width() + kSpacing;
    }
    const double textWidth = std::max(0.0, textRight - textLeft);
    const QFont detailFont = drawerFont(this, 10.5);
    const double nameHeight = QFontMetricsF(drawerFont(this, 12.5, QFont::Medium)).height();
    const double detailHeight = m_look.detail.isEmpty() ? 0 : QFontMetricsF(detailFont).height();
    const double top = (height() - nameHeight - (detailHeight > 0 ? detailHeight + 1 : 0)) / 2;
    paintStyledText(painter, QRectF(textLeft, top, textWidth, nameHeight), nameText(this, m_look, nameColor, textWidth));
    if (detailHeight > 0) {
        painter.setFont(detailFont);
        painter.setPen(detailColor);
        const QString detail = QFontMetricsF(detailFont).elidedText(m_look.detail, Qt::ElideRight, textWidth);
        painter.drawText(QRectF(textLeft, top + nameHeight + 1, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter, detail);
    }
}

} // namespace wf
