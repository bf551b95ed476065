#include "search/widgets/TagDotButton.h"

#include "model/TagColorTitle.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

#include <cmath>

namespace wf {

TagDotButton::TagDotButton(TagColor tag, qreal diameter, QWidget *parent)
    : QAbstractButton(parent)
    , m_tag(tag)
    , m_diameter(diameter)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tagColorTitle(tag));
    setAccessibleName(toolTip());
    const int side = int(std::ceil(diameter));
    setFixedSize(side, side);
    followTheme(this);
}

void TagDotButton::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

QSize TagDotButton::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

void TagDotButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::tagColor(m_tag));
    painter.drawEllipse(circle);
    if (isSelected()) {
        // The check mark is half the dot: 8 px on the panel's 16 px dots, 6.5 on the menu's 13.
        const qreal mark = m_diameter / 2;
        const int drawn = std::max(1, int(std::lround(mark)));
        const QPixmap glyph = symbolPixmap(QStringLiteral("checkmark"), drawn, Qt::white, devicePixelRatioF());
        painter.drawPixmap(QRectF(circle.center().x() - mark / 2, circle.center().y() - mark / 2, mark, mark), glyph,
                           QRectF(glyph.rect()));
    }
    QColor ring = ControlColors::primary();
    const qreal line = isSelected() ? 1.5 : 0.5;
    ring.setAlphaF(isSelected() ? 0.6f : 0.12f);
    painter.setPen(QPen(ring, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
}

} // namespace wf
