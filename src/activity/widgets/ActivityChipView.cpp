#include "activity/widgets/ActivityChipView.h"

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
    updateGeometry();
    update();
}

void ActivityChipView::setOnAccent(bool onAccent)
{
    if (std::exchange(m_onAccent, onAccent) != onAccent)
        update();
}

} // namespace wf
