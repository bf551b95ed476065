#include "SettingsGroupLabel.h"

#include "SettingsStyle.h"
#include "SettingsSymbolTile.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

SettingsGroupLabel::SettingsGroupLabel(const QString &title, const std::optional<QString> &symbol, QWidget *parent)
    : QWidget(parent), m_titleText(title), m_title(new QLabel(title.toUpper(), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 0, 6);
    layout->setSpacing(5);
    if (symbol) {
        auto *icon = new SettingsSymbolTile(*symbol, 10, 12, [] { return ControlColors::secondary(); });
        icon->setParent(this);
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }
    m_title->setObjectName(QStringLiteral("title"));
    QFont font = controlFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_title->setFont(font);
    SettingsStyle::makeSecondary(m_title);
    SettingsStyle::makeHeading(m_title, title);
    layout->addWidget(m_title);
    layout->addStretch(1);
}

QString SettingsGroupLabel::title() const
{
    return m_titleText;
}

} // namespace wf
