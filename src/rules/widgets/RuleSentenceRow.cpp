#include "rules/widgets/RuleSentenceRow.h"

#include "ui/ControlColors.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

QAccessibleInterface *rowAccessible(const QString &key, QObject *object)
{
    if (key != QLatin1String("wf::RuleSentenceRow"))
        return nullptr;
    auto *row = static_cast<RuleSentenceRow *>(object);
    auto *face = new QAccessibleWidget(row, QAccessible::Grouping, row->word());
    return face;
}

void paintWord(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
}

} // namespace

RuleSentenceRow::RuleSentenceRow(const QString &word, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_word(word)
    , m_label(new QLabel(word, this))
{
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(word);

    QFont font = m_label->font();
    font.setPixelSize(13);
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFixedWidth(62);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setAccessibleName(word);
    paintWord(m_label);
    followTheme(m_label, [label = m_label] { paintWord(label); });

    auto *chips = new QWidget(this);
    m_flow = new FlowLayout(chips, 8, 8);
    m_flow->setContentsMargins(0, 0, 0, 0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_label, 0, alignment & Qt::AlignVertical_Mask);
    row->addWidget(chips, 1);
}

void RuleSentenceRow::levelWordWith(const QWidget *line)
{
    // The word is centred in its label: as tall as the line, it stands level with it.
    m_label->setMinimumHeight(line->sizeHint().height());
}

void RuleSentenceRow::insertChip(QWidget *chip, int index)
{
    chip->setAccessibleDescription(m_word);
    m_flow->insertWidget(index < 0 ? m_flow->count() : index, chip);
}

} // namespace wf
