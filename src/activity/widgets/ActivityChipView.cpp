#include "activity/widgets/ActivityChipView.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityRowPainters.h"

#include <QtGui/QPainter>

namespace wf {

ActivityChipView::ActivityChipView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activity.chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ActivityChipView::setChip(const std::optional<ActivityChip> &chip)
{
    if (m_chip == chip)
        return;
    m_chip = chip;
    setAccessibleName(activityAccessibleText(m_chip ? m_chip->title() : QString()));
    updateGeometry();
    update();
}

void ActivityChipView::setOnAccent(bool onAccent)
{
    if (m_onAccent == onAccent)
        return;
    m_onAccent = onAccent;
    update();
}

QSize ActivityChipView::sizeHint() const
{
    return m_chip ? activityChipSize(*m_chip) : QSize(0, 18);
}

void ActivityChipView::paintEvent(QPaintEvent *)
{
    if (!m_chip)
        return;
    QPainter painter(this);
    const QSize size = activityChipSize(*m_chip);
    paintActivityChip(painter, QRect(QPoint(0, (height() - size.height()) / 2), size), *m_chip, m_onAccent);
}

} // namespace wf
