#include "rules/widgets/SheetTextButton.h"

#include "model/SystemColors.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

QFont titleFont(QFont font)
{
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

SheetTextButton::SheetTextButton(const QString &title, Role role, QWidget *parent)
    : QAbstractButton(parent)
    , m_role(role)
{
    setText(title);
    setFont(titleFont(font()));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    followTheme(this);
}

QColor SheetTextButton::textColor() const
{
    return m_role == Role::destructive ? SystemColors::red.in(ControlColors::scheme()) : ControlColors::primary();
}

QSize SheetTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 14};
}

void SheetTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(textColor());
    painter.drawText(rect().adjusted(10, 7, -10, -7), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus() && (focusPolicy() & Qt::TabFocus) && !underMouse()) {
        painter.setPen(QPen(ControlColors::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace wf
