#include "SettingsGroup.h"

#include "SettingsRow.h"
#include "SettingsStyle.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace wf {

SettingsGroup::SettingsGroup(const QList<SettingsRow *> &content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (SettingsRow *row : content)
        layout->addWidget(row);
    // The card's colour is read at paint; a new palette only needs a repaint.
    followTheme(this);
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::cardColor(this));
    const qreal r = SettingsStyle::kCardRadius;
    painter.drawRoundedRect(QRectF(rect()), r, r);
}

} // namespace wf
