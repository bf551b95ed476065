#include "remote/widgets/ServerSheetDisclosure.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kChevron = 9;
constexpr int kSpacing = 6;

} // namespace

ServerSheetDisclosure::ServerSheetDisclosure(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setFont(controlFont(12));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize ServerSheetDisclosure::sizeHint() const
{
    const QSize title = fontMetrics().size(Qt::TextSingleLine, text());
    return {kChevron + kSpacing + title.width() + 4, std::max(title.height(), kChevron) + 4};
}

void ServerSheetDisclosure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color = ControlColors::secondary();
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), kChevron, color, devicePixelRatioF(), true);
    const QPointF centre(2 + kChevron / 2.0, height() / 2.0);
    painter.save();
    painter.translate(centre);
    if (isChecked())
        painter.rotate(90);
    painter.drawPixmap(QPointF(-kChevron / 2.0, -kChevron / 2.0), chevron);
    painter.restore();
    painter.setPen(color);
    painter.drawText(rect().adjusted(2 + kChevron + kSpacing, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

} // namespace wf
