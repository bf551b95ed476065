/*
 * Lays out one tab group as a tinted capsule holding the chip and, while the group is expanded,
 * its tab pills. The constructor fixes the arrangement for the group's state at that moment, so a
 * changed group needs a new segment, into which the old chip can be passed.
 */
#include "window/widgets/TabGroupSegment.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "window/widgets/TabGroupChip.h"
#include "window/widgets/TabPill.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace wf {

TabGroupSegment::TabGroupSegment(AppState &app, const TabGroup &group, int count, const QList<QWidget *> &pills,
                                 QWidget *parent, TabGroupChip *chip)
    : QWidget(parent)
    , m_group(group)
    , m_pills(pills)
{
    setObjectName(QStringLiteral("tabs.group"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The right margin is 12 when the chip stands alone and 2 when a pill ends the row.
    row->setContentsMargins(12, 2, group.isCollapsed ? 12 : 2, 2);
    row->setSpacing(6);
    if (chip) {
        m_chip = chip;
        chip->setParent(this);
        chip->setGroup(group, count);
        // setParent() hides a widget, so a reused chip must be shown again.
        chip->show();
    } else {
        m_chip = new TabGroupChip(app, group, count, this);
    }
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    for (QWidget *pill : pills) {
        pill->setParent(this);
        if (group.isCollapsed) {
            // Hidden explicitly, so showing the segment does not reveal it. It stays a child but
            // outside the layout.
            pill->hide();
            continue;
        }
        row->addWidget(pill, 0, Qt::AlignVCenter);
        pill->show();
    }
}

QColor TabGroupSegment::tint() const
{
    return ThemeService::tagColor(m_group.color);
}

void TabGroupSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = tint();
    const QRectF capsule = QRectF(rect());
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(color, 0.16));
    painter.drawRoundedRect(capsule, radius, radius);
    // The border inside the edge.
    const QRectF inner = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ControlColors::withOpacity(color, 0.38), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    // Separators come last, over the fill, and without smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    TabPill::paintSeparators(painter, *this);
}

} // namespace wf
