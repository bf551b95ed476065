#include "rules/widgets/RulesSheetHeader.h"

#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

QLabel *symbolLabel(const QString &symbol, int points, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const auto draw = [label, symbol, points, color] {
        label->setPixmap(symbolPixmap(symbol, points, color(), label->devicePixelRatioF()));
    };
    draw();
    followTheme(label, draw);
    return label;
}

} // namespace

RulesSheetHeader::RulesSheetHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *symbol = symbolLabel(QStringLiteral("folder.badge.gearshape"), 24, [] { return ControlColors::accent(); }, this);
    symbol->setFixedWidth(34);
    symbol->setAlignment(Qt::AlignCenter);
    auto *titleLabel = ruleSheetLabel(title, 15, QFont::DemiBold, false, this);
    auto *subtitleLabel = ruleSheetLabel(subtitle, 12, QFont::Normal, true, this);
    subtitleLabel->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
}

RuleNoteCard::RuleNoteCard(const QString &text, const QColor &tone, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_note(ruleSheetLabel(text, 12, QFont::Normal, false, this))
{
    auto *symbol = symbolLabel(QStringLiteral("info.circle"), 12, [tone] { return tone; }, this);
    QLabel *note = m_note;
    note->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(note, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void RuleNoteCard::setRichText(const QString &html, const QString &plain)
{
    m_note->setTextFormat(Qt::RichText);
    m_note->setText(html);
    m_note->setAccessibleName(plain);
    fitHeight();
}

void RuleNoteCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void RuleNoteCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitHeight();
}

void RuleNoteCard::fitHeight()
{
    // A layout that places the card by its size hint (a scroll area's page) gives it one line's
    // height at any width: its minimum follows the text wrapped at the width it has.
    // Only at the width the layout gave it: a hidden card still has a default width, at which
    // the text would wrap into a column.
    if (!isVisible() || !layout() || width() < layout()->minimumSize().width())
        return;
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > 0 && minimumHeight() != needed)
        setMinimumHeight(needed);
}

QString RuleNoteCard::text() const
{
    return m_note->accessibleName().isEmpty() ? m_note->text() : m_note->accessibleName();
}

void RuleNoteCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(m_tone, 0.13));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace wf
