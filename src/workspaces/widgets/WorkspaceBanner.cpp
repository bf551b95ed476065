/*
 * Lays out a notice as a symbol beside a column of title, message and optional actions, over a
 * rounded tinted background. The tone decides both symbol and colour, through the static symbol()
 * and toneColor(). Colours are passed to the child views as functions and looked up again in
 * paintEvent(), so none is stored here.
 */
#include "workspaces/widgets/WorkspaceBanner.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

WorkspaceBanner::WorkspaceBanner(Tone tone, const QString &title, const QString &message, QWidget *actions,
                                 QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_title(new WorkspaceText(title, 12.5, QFont::DemiBold, [] { return ControlColors::primary(); }, this))
    , m_message(new WorkspaceText(message, 12.5, QFont::Normal,
                                  [] { return ControlColors::withOpacity(ControlColors::primary(), 0.85); }, this))
{
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *symbolView = new WorkspaceSymbolView(symbol(tone), 14, 14, [tone] { return toneColor(tone); }, this);
    // One title line tall and aligned to the top, the symbol stays beside the first line when the
    // texts wrap.
    symbolView->setFixedHeight(m_title->fontMetrics().height());
    row->addWidget(symbolView, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_title->setWordWrap(true);
    m_message->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_message);
    if (actions) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(actions);
        // The stretch takes the spare width, so the actions stay at the leading edge.
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    // Joining the row, which belongs to the banner, gives the column a parent widget; Qt then
    // makes `actions` a child of the banner, which deletes it from then on.
    row->addLayout(column, 1);
    followTheme(this);
}

QString WorkspaceBanner::symbol(Tone tone)
{
    return tone == Tone::info ? QStringLiteral("info.circle.fill") : QStringLiteral("exclamationmark.triangle.fill");
}

QColor WorkspaceBanner::toneColor(Tone tone)
{
    return tone == Tone::info ? ControlColors::accent() : ControlColors::warning();
}

void WorkspaceBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(toneColor(m_tone), 0.1));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace wf
