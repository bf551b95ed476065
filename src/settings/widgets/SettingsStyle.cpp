#include "SettingsStyle.h"

#include "platform/IconThemeLookup.h"
#include "platform/SymbolNames.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

namespace wf::SettingsStyle {

namespace {

void applySecondary(QWidget *label)
{
    QPalette palette = label->palette();
    const QColor color = ControlColors::secondary();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

QFont scaledFont(const QFont &font, qreal factor, QFont::Weight weight)
{
    QFont scaled = font;
    if (scaled.pointSizeF() > 0)
        scaled.setPointSizeF(scaled.pointSizeF() * factor);
    else
        scaled.setPixelSize(qRound(scaled.pixelSize() * factor));
    scaled.setWeight(weight);
    return scaled;
}

void makeSecondary(QWidget *label)
{
    // The theme's secondary text has no palette role that ThemedRoot could hand down.
    applySecondary(label);
    followTheme(label, [label] { applySecondary(label); });
}

void makeHeading(QWidget *label, const QString &text)
{
    label->setAccessibleName(text);
    setAccessibleRole(label, QAccessible::Heading);
}

QColor dividerColor(const QWidget *)
{
    return ControlColors::withOpacity(ThemeService::separatorColor(), 0.4);
}

QColor cardColor(const QWidget *)
{
    return ThemeService::contentColor();
}

void drawSymbol(QPainter &painter, const QRectF &rect, const QString &symbol, int points, const QColor &color)
{
    const QRectF square(rect.center() - QPointF(points / 2.0, points / 2.0), QSizeF(points, points));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QString icon = platform::SymbolNames::themeIconName(symbol);
    if (!icon.isEmpty() && !platform::IconThemeLookup::shared().iconPath(icon, points).isEmpty()) {
        painter.drawPixmap(square.topLeft(), symbolPixmap(symbol, points, color, ratio));
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = points * 0.8;
    const QRectF glyph(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(QPen(ControlColors::withOpacity(color, 0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(glyph, side / 5, side / 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(color, 0.6));
    painter.drawEllipse(rect.center(), side / 8, side / 8);
    painter.restore();
}

} // namespace wf::SettingsStyle
