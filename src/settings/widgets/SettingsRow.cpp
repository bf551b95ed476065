#include "SettingsRow.h"

#include "SettingsStyle.h"

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

SettingsRow::SettingsRow(const QString &title, const std::optional<QString> &subtitle, bool isFirst,
                         const std::optional<QString> &symbol, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_subtitle(subtitle), m_isFirst(isFirst), m_trailing(trailing)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(SettingsStyle::kRowHorizontalMargin, SettingsStyle::kRowVerticalMargin,
                               SettingsStyle::kRowHorizontalMargin, SettingsStyle::kRowVerticalMargin);
    layout->setSpacing(10);
    if (symbol) {
        auto *icon = new QLabel(this);
        icon->setPixmap(QIcon::fromTheme(*symbol).pixmap(16, 16));
        layout->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setObjectName(QStringLiteral("title"));
    texts->addWidget(m_title);
    if (subtitle) {
        auto *label = m_subtitleLabel = new QLabel(*subtitle, this);
        label->setObjectName(QStringLiteral("subtitle"));
        label->setWordWrap(true);
        label->setFont(SettingsStyle::scaledFont(label->font(), 0.9, QFont::Normal));
        SettingsStyle::makeSecondary(label);
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(this);
        trailing->setAccessibleName(title);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QString SettingsRow::title() const
{
    return m_title->text();
}

void SettingsRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    if (!m_subtitleLabel)
        return;
    m_subtitle = subtitle;
    m_subtitleLabel->setText(subtitle);
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    if (m_isFirst)
        return;
    QPainter painter(this);
    painter.setPen(QPen(SettingsStyle::dividerColor(this), 1));
    const int left = SettingsStyle::kRowHorizontalMargin;
    painter.drawLine(QPointF(left, 0.5), QPointF(width() - left, 0.5));
}

} // namespace wf
