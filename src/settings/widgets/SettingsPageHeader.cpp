#include "SettingsPageHeader.h"

#include "SettingsStyle.h"
#include "ui/widgets/ControlFont.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

SettingsPageHeader::SettingsPageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_subtitle(new QLabel(subtitle, this))
{
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_title->setFont(controlFont(22, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_subtitle->setFont(controlFont(12));
    m_subtitle->setWordWrap(true);
    SettingsStyle::makeSecondary(m_subtitle);
    SettingsStyle::makeHeading(m_title, title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString SettingsPageHeader::title() const
{
    return m_title->text();
}

QString SettingsPageHeader::subtitle() const
{
    return m_subtitle->text();
}

void SettingsPageHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

} // namespace wf
