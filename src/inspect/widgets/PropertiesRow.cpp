#include "inspect/widgets/PropertiesRow.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

PropertiesRow::PropertiesRow(const QString &title, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("propertiesValue"));
    build(title, label);
}

PropertiesRow::PropertiesRow(const QString &title, QWidget *value, QWidget *parent)
    : QWidget(parent)
{
    build(title, value);
}

void PropertiesRow::build(const QString &title, QWidget *value)
{
    setObjectName(QStringLiteral("propertiesRow"));
    setMinimumHeight(38);
    setFont(controlFont(12));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("propertiesTitle"));
    m_title->setFont(controlFont(12));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_title->setPalette(palette);
    row->addWidget(m_title);
    row->addStretch(1);
    m_value = value;
    value->setParent(this);
    value->setFont(controlFont(12));
    row->addWidget(value);
}

QString PropertiesRow::title() const
{
    return m_title->text();
}

QString PropertiesRow::valueText() const
{
    const auto *label = qobject_cast<QLabel *>(m_value);
    return label ? label->text() : QString();
}

void PropertiesRow::setValueText(const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(m_value))
        label->setText(text);
}

void PropertiesRow::setValueToolTip(const QString &tip)
{
    m_value->setToolTip(tip);
}

} // namespace wf
