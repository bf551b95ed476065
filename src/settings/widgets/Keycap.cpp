/*
 * Draws single keys as caps and builds a wrapping sentence around two of them. The sentence
 * becomes one child widget per word or cap, added in reading order, so the flow layout can break
 * lines between them. That layout is also the record of the order: pieces() walks it to give the
 * sentence back. Measuring and painting a cap share one font helper, so the size always matches
 * the text drawn.
 */
#include "Keycap.h"

#include "SettingsStyle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FlowLayout.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

QFont keycapFont()
{
    return controlFont(10, QFont::Medium);
}

void addWords(FlowLayout *layout, QWidget *parent, const QString &text)
{
    // Skipping empty parts means an empty text adds no label, and doubled spaces leave no blank
    // word taking up a gap.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        auto *label = new QLabel(word, parent);
        label->setObjectName(QStringLiteral("word"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(controlFont(11));
        SettingsStyle::makeSecondary(label);
        layout->addWidget(label);
    }
}

} // namespace

Keycap::Keycap(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

QSize Keycap::sizeHint() const
{
    const QFontMetrics metrics(keycapFont());
    // The extra leaves 5 px at each side and 1 px above and below: a text 20 px wide gives a cap
    // 30 px wide.
    return {metrics.horizontalAdvance(m_text) + 10, metrics.height() + 2};
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = ControlColors::primary();
    painter.setPen(QPen(ControlColors::withOpacity(text, 0.10), 0.5));
    painter.setBrush(ControlColors::withOpacity(text, 0.12));
    // The inset is half the 0.5 px pen, so the whole stroke falls inside the widget instead of
    // being clipped at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
    painter.setFont(keycapFont());
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

KeycapHint::KeycapHint(const QString &prefix, const QString &keycap1, const QString &middle, const QString &keycap2,
                       const QString &suffix, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new FlowLayout(this, 4, 3);
    layout->setContentsMargins(0, 0, 0, 0);
    addWords(layout, this, prefix);
    layout->addWidget(new Keycap(keycap1, this));
    addWords(layout, this, middle);
    layout->addWidget(new Keycap(keycap2, this));
    addWords(layout, this, suffix);
    setAccessibleName(QStringList{prefix, keycap1, middle, keycap2, suffix}.join(u' ').simplified());
}

QStringList KeycapHint::pieces() const
{
    QStringList pieces;
    for (int i = 0; i < layout()->count(); ++i) {
        QWidget *widget = layout()->itemAt(i)->widget();
        if (auto *cap = qobject_cast<Keycap *>(widget))
            pieces << u'[' + cap->text() + u']';
        else if (auto *label = qobject_cast<QLabel *>(widget))
            pieces << label->text();
    }
    return pieces;
}

} // namespace wf
