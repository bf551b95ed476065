#include "browser/widgets/TagMark.h"

#include "browser/widgets/PaneStateStyle.h"
#include "ui/ThemeService.h"
#include "window/FileContextMenuModel.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

TagMark::TagMark(const TagsService::Tag &tag, int size, QWidget *parent)
    : QWidget(parent)
    , m_tag(tag)
{
    setObjectName(QStringLiteral("tagMark"));
    setFixedSize(size, size);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double TagMark::ringWidth(double size)
{
    return std::max(size / 9, 1.0);
}

void TagMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_tag.color) {
        // The two colour lists share their order.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::tagColor(TagColor(int(*m_tag.color))));
        painter.drawEllipse(bounds);
        return;
    }
    const double line = ringWidth(bounds.width());
    painter.setPen(QPen(paneState::secondaryText(), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2));
}

} // namespace wf
