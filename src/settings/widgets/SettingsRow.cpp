#include "SettingsRow.h"

#include "SettingsStyle.h"
#include "SettingsSymbolTile.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// A button with a caption of its own ("Sign In"), which is what it does: a screen reader
/// reads that, not the row's title. A switch or a bare symbol says nothing by itself.
bool isCaptionedButton(const QWidget *control)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return button && !button->isCheckable() && !button->text().isEmpty();
}

} // namespace

SettingsRow::SettingsRow(const QString &title, const std::optional<QString> &subtitle, bool isFirst,
                         const std::optional<QString> &symbol, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_subtitle(subtitle), m_isFirst(isFirst), m_trailing(trailing)
{
    auto *layout = new QHBoxLayout(this);
    const int pad = SettingsStyle::kRowPadding;
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(SettingsStyle::kRowSpacing);
    if (symbol) {
        auto *tile = new SettingsSymbolTile(
            *symbol, 15, 32, [] { return ControlColors::primary(); },
            [] { return ControlColors::withOpacity(ControlColors::primary(), 0.06); }, 8, this);
        layout->addWidget(tile, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(controlFont(13, QFont::DemiBold));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    if (subtitle) {
        auto *label = m_subtitleLabel = new QLabel(*subtitle, this);
        label->setObjectName(QStringLiteral("subtitle"));
        label->setWordWrap(true);
        label->setFont(controlFont(12));
        SettingsStyle::makeSecondary(label);
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    if (trailing) {
        // At least 12 px between the texts and the control: the layout's spacing.
        trailing->setParent(this);
        if (!isCaptionedButton(trailing))
            trailing->setAccessibleName(title);
        describeControl();
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
        labelControls();
    }
    followTheme(this);
}

void SettingsRow::describeControl()
{
    if (!isCaptionedButton(m_trailing)) {
        if (m_subtitle)
            m_trailing->setAccessibleDescription(*m_subtitle);
        return;
    }
    // Read by its caption, the button is told apart by what it acts on: the row's texts.
    m_trailing->setAccessibleDescription(m_subtitle ? tr("%1, %2", "A settings button's spoken description: the row's title, then its subtitle")
                                                          .arg(m_title->text(), *m_subtitle)
                                                    : m_title->text());
}

void SettingsRow::labelControls()
{
    // A screen reader names a control by the label it is the buddy of (Qt's labelled-by
    // relation), which holds for every control: a combo box's own name is the value it shows.
    if (m_trailing->focusPolicy() & Qt::TabFocus) {
        m_title->setBuddy(m_trailing);
        return;
    }
    // The relation joins siblings only: a combo inside a holder gets a label of its own,
    // hidden, with the same title.
    for (QComboBox *combo : m_trailing->findChildren<QComboBox *>(Qt::FindDirectChildrenOnly)) {
        auto *label = new QLabel(m_title->text(), m_trailing);
        label->hide();
        label->setBuddy(combo);
        m_buddyLabels << label;
    }
}

QString SettingsRow::title() const
{
    return m_title->text();
}

void SettingsRow::setTitle(const QString &title)
{
    m_title->setText(title);
    for (QLabel *label : std::as_const(m_buddyLabels))
        label->setText(title);
    if (m_trailing && isCaptionedButton(m_trailing))
        describeControl();
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    if (!m_subtitleLabel)
        return;
    m_subtitle = subtitle;
    m_subtitleLabel->setText(subtitle);
    if (m_trailing)
        describeControl();
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    if (m_isFirst)
        return;
    QPainter painter(this);
    painter.setPen(QPen(SettingsStyle::dividerColor(this), 1));
    painter.drawLine(QPointF(SettingsStyle::kRowPadding, 0.5), QPointF(width(), 0.5));
}

} // namespace wf
