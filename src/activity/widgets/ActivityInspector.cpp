#include "activity/widgets/ActivityInspector.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Names come from the disk: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

ActivityInspector::ActivityInspector(ActivityRowItem row, ActivityRowFacts facts, ActivityInspectorActions actions, QWidget *parent)
    : QFrame(parent)
    , m_row(std::move(row))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("activity.inspector"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    const ActivityEntry &lead = m_row.first();
    // At most three lines: a name of thousands of characters, or one with line breaks, must
    // leave room for the buttons.
    const QFont titleFont = controlFont(15, QFont::DemiBold);
    QString summary = lead.summary();
    summary.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const int titleWidth = kWidth - 32 - 40;
    summary = QFontMetrics(titleFont).elidedText(summary, Qt::ElideMiddle, titleWidth * kTitleLines - titleWidth / 2);
    QLabel *title = plainLabel(summary, titleFont, this);
    title->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * kTitleLines);
    title->setObjectName(QStringLiteral("activity.inspector.title"));
    top->addWidget(title, 1);
    auto *close = new PillStyleButton(QStringLiteral("×"), PillButtonStyle{.compact = true}, this);
    close->setObjectName(QStringLiteral("activity.inspector.close"));
    //: Activity inspector: the button that closes it
    close->setToolTip(tr("Close"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);
    QLabel *when = plainLabel(QLocale().toString(lead.date, QLocale::LongFormat), controlFont(11), this);
    when->setObjectName(QStringLiteral("activity.inspector.subtitle"));
    column->addWidget(when);
    column->addStretch(1);

    auto *footer = new QVBoxLayout;
    footer->setSpacing(6);
    const auto addButton = [&](const QString &name, const QString &text, std::function<void()> action, bool prominent) {
        if (!action)
            return;
        auto *button = new PillStyleButton(text, PillButtonStyle{.prominent = prominent}, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { action(); });
        footer->addWidget(button);
    };
    const bool undoable = facts.availability == ActivityAvailability::undoable;
    if (m_row.isSession()) {
        //: Activity inspector: undoes every step of an assistant session
        addButton(QStringLiteral("activity.inspector.undoAll"), tr("Undo All"), m_actions.undoAll, true);
    } else if (undoable) {
        //: Activity inspector: undoes the action
        addButton(QStringLiteral("activity.inspector.undo"), tr("Undo"), m_actions.undo, true);
    }
    if (!m_row.isSession() && facts.availability == ActivityAvailability::undone)
        //: Activity inspector: does an undone action again
        addButton(QStringLiteral("activity.inspector.redo"), tr("Redo"), m_actions.redo, false);
    if (facts.canRetry)
        //: Activity inspector: tries the failed files again
        addButton(QStringLiteral("activity.inspector.retry"), tr("Retry"), m_actions.retry, false);
    if (facts.canCopyElsewhere)
        addButton(QStringLiteral("activity.inspector.copyElsewhere"), tr("Copy to Another Location…"), m_actions.copyElsewhere, false);
    if (lead.canShowFiles(facts.availability))
        //: Activity inspector: shows the action's files in their folder
        addButton(QStringLiteral("activity.inspector.show"), tr("Show in Folder"), m_actions.show, false);
    column->addLayout(footer);
}

void ActivityInspector::setFloating(bool floating)
{
    if (m_floating == floating)
        return;
    m_floating = floating;
    update();
}

QPushButton *ActivityInspector::button(const QString &name) const
{
    return findChild<QPushButton *>(name, Qt::FindDirectChildrenOnly);
}

void ActivityInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = palette().color(QPalette::Window);
    if (m_floating) {
        // A card over the list: rounded, with a border at 70 % of the separator colour.
        QColor border = ControlColors::separator();
        border.setAlphaF(border.alphaF() * 0.7);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        return;
    }
    painter.fillRect(rect(), fill);
    painter.setPen(QPen(ControlColors::separator(), 0.5));
    painter.drawLine(QPointF(0.25, 0), QPointF(0.25, height()));
}

} // namespace wf
