#include "SettingsPageHeader.h"

#include "SettingsStyle.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

SettingsPageHeader::SettingsPageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_subtitle(new QLabel(subtitle, this))
{
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_title->setFont(SettingsStyle::scaledFont(m_title->font(), 1.6, QFont::Bold));
    m_subtitle->setWordWrap(true);
    SettingsStyle::makeSecondary(m_subtitle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

QString SettingsPageHeader::title() const
{
    return m_title->text();
}

QString SettingsPageHeader::subtitle() const
{
    return m_subtitle->text();
}

} // namespace wf
