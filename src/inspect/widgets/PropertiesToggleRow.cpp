#include "inspect/widgets/PropertiesToggleRow.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlInk.h"
#include "ui/widgets/ControlFont.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

namespace wf {

PropertiesToggleRow::PropertiesToggleRow(const QString &title, const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("propertiesToggleRow"));
    setMinimumHeight(38);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(controlFont(12, QFont::Medium));
    texts->addWidget(titleLabel);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("propertiesToggleCaption"));
    m_caption->setFont(controlFont(10.5));
    m_caption->setWordWrap(true);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_caption->setPalette(palette);
    texts->addWidget(m_caption);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_switch = new QCheckBox(this);
    m_switch->setAccessibleName(title);
    keepCheckBoxSeen(m_switch);
    row->addWidget(m_switch);
    setCaption(caption);
}

QString PropertiesToggleRow::caption() const
{
    return m_caption->text();
}

void PropertiesToggleRow::setCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    const int padding = caption.isEmpty() ? 0 : 4;
    layout()->setContentsMargins(0, padding, 0, padding);
}

int PropertiesToggleRow::verticalPadding() const
{
    return layout()->contentsMargins().top();
}

} // namespace wf
