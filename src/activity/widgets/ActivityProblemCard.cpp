#include "activity/widgets/ActivityProblemCard.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityEntryTexts.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityDetailViews.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

/// The failed items a retry would take again: those not cancelled.
QList<ActivityItem> retriedItems(const ActivityEntry &entry)
{
    QList<ActivityItem> items;
    for (const ActivityItem &item : entry.items) {
        if (item.failed && !item.cancelled.value_or(false))
            items.append(item);
    }
    return items;
}

} // namespace

ActivityProblemCard::ActivityProblemCard(ActivityEntry entry, ActivityRowFacts facts, ActivityInspectorActions actions, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_facts(std::move(facts))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("activity.problem"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    build();
}

void ActivityProblemCard::setFacts(const ActivityRowFacts &facts)
{
    // Only what the card shows rebuilds it: a button being pressed survives any other change.
    const bool same = facts.canRetry == m_facts.canRetry && facts.canCopyElsewhere == m_facts.canCopyElsewhere && facts.now == m_facts.now;
    m_facts = facts;
    if (!same)
        build();
}

QList<QPushButton *> ActivityProblemCard::buttons() const
{
    QList<QPushButton *> buttons;
    for (const char *name : {"activity.problem.retry", "activity.problem.copy", "activity.problem.dismiss"}) {
        if (auto *button = m_body->findChild<QPushButton *>(QLatin1String(name)))
            buttons.append(button);
    }
    return buttons;
}

void ActivityProblemCard::build()
{
    // The old body may hold the button whose click led here: it goes once that has returned,
    // and is out of the card at once, so the card names only its new buttons.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int indent = ActivityColors::detailIndent();

    const QString text = m_entry.attentionExplanation();
    auto *explanation = new ActivityElidedText(text, controlFont(11), ControlColors::secondary(), Qt::ElideRight, m_body);
    // Cut to the card's width: a long explanation never widens the card.
    explanation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    explanation->setObjectName(QStringLiteral("activity.problem.explanation"));
    explanation->setFixedHeight(kExplanationHeight);
    // The explanation names files: a name that looks like markup is shown as typed.
    explanation->setToolTip(activityPlainToolTip(text));
    auto *explanationRow = new QHBoxLayout;
    explanationRow->setContentsMargins(indent, 0, 24, 0);
    explanationRow->addWidget(explanation);
    column->addLayout(explanationRow);

    // The table indents itself under the row's title.
    column->addWidget(new ActivityFilesTable(m_entry, m_facts.now, true, m_body));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(indent, 0, 24, 0);
    buttonRow->setSpacing(8);
    const auto add = [&](const QString &title, const char *name, bool prominent, std::function<void()> action) {
        auto *button = new PillStyleButton(title, PillButtonStyle{.prominent = prominent, .compact = true}, m_body);
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(activityAccessibleText(title));
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        buttonRow->addWidget(button);
    };
    if (m_facts.canRetry)
        //: Activity problem card: tries the failed files again; the placeholder counts them ("3 files")
        add(tr("Retry %1").arg(activityCountText(retriedItems(m_entry))), "activity.problem.retry", true, m_actions.retry);
    if (m_facts.canCopyElsewhere)
        add(tr("Copy to Another Location…"), "activity.problem.copy", false, m_actions.copyElsewhere);
    //: Activity problem card: takes the entry out of Needs Attention
    add(tr("Dismiss"), "activity.problem.dismiss", false, [resolve = m_actions.resolve] {
        if (resolve)
            resolve(true);
    });
    buttonRow->addStretch(1);
    auto *buttons = new QWidget(m_body);
    buttons->setFixedHeight(kButtonRowHeight);
    buttons->setLayout(buttonRow);
    column->addWidget(buttons);
    m_body->show();
    updateGeometry();
}

} // namespace wf
