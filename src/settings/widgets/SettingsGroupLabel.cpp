#include "SettingsGroupLabel.h"

#include "SettingsStyle.h"

#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

SettingsGroupLabel::SettingsGroupLabel(const QString &title, const std::optional<QString> &symbol, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this))
{
    auto *layout = new QHBoxLayout(this);
    // The caption sits a little in from the card's edge and just above it.
    layout->setContentsMargins(SettingsStyle::kRowHorizontalMargin / 2, 0, 0, 6);
    layout->setSpacing(6);
    if (symbol) {
        auto *icon = new QLabel(this);
        icon->setPixmap(QIcon::fromTheme(*symbol).pixmap(12, 12));
        layout->addWidget(icon);
    }
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(SettingsStyle::scaledFont(m_title->font(), 0.85, QFont::DemiBold));
    SettingsStyle::makeSecondary(m_title);
    layout->addWidget(m_title);
    layout->addStretch(1);
}

QString SettingsGroupLabel::title() const
{
    return m_title->text();
}

} // namespace wf
