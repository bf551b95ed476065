#include "SettingsGroup.h"

#include "SettingsRow.h"
#include "SettingsStyle.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace wf {

SettingsGroup::SettingsGroup(const QList<SettingsRow *> &content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    for (SettingsRow *row : content)
        layout->addWidget(row);
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SettingsStyle::dividerColor(this), 1));
    painter.setBrush(SettingsStyle::cardColor(this));
    const qreal r = SettingsStyle::kCardRadius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace wf
