#include "FileTableTextCell.h"

#include "ui/ThemeService.h"
#include "views/NameCellLayout.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <cmath>

namespace wf {

QFont listCellFont(double size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

void FileTableTextCell::configure(const QString &newText, bool dimmed, double fontSize)
{
    if (font.pixelSize() != std::max(1, int(std::lround(fontSize))))
        font = listCellFont(fontSize);
    text = newText;
    alpha = dimmed ? 0.45 : 1.0;
}

void FileTableTextCell::paint(QPainter &painter, const QRectF &rect, bool selected, bool focused) const
{
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    // On the accent fill of a selected row in the focused list, the text turns to the accent's
    // own text colour under every look, as the name beside it does.
    const QColor color = selected && focused ? (theme ? theme->onAccent : SystemColors::alternateSelectedText.in(scheme))
                         : theme            ? theme->textSecondary
                                            : SystemColors::textSecondary.in(scheme);
    const double line = NameCellLayout::lineHeight(font);
    const QRectF label(rect.left() + 4, rect.top() + (rect.height() - line) / 2, std::max(rect.width() - 8, 0.0), line);
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, label.width()));
    painter.restore();
}

} // namespace wf
