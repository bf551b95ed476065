#include "window/widgets/TitleRowStrip.h"

#include "app/ActivePaneLocation.h"
#include "app/widgets/WrenfoldWindow.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

TitleRowStrip::TitleRowStrip(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_location(new ActivePaneLocation(app, this))
    , m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("titleRowStrip"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addStretch();
    connect(m_location, &ActivePaneLocation::changed, this, &TitleRowStrip::showTitle);
    showTitle();
}

QString TitleRowStrip::title() const
{
    return m_title->text();
}

void TitleRowStrip::showTitle()
{
    m_title->setText(WrenfoldWindow::titleFor(m_location->url()));
}

} // namespace wf
