#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityInspectorActions.h"
#include "activity/ActivityRowItem.h"

#include <QtWidgets/QWidget>

class QPushButton;

namespace wf {

/// The part of a Needs Attention card under its row ("activity.problem"): the explanation, the
/// files table with each file's outcome, and the buttons, leading first: "Retry %1" with the
/// failed items not cancelled ("activity.problem.retry", prominent) and "Copy to Another
/// Location…" ("activity.problem.copy") when the facts allow them, "Dismiss"
/// ("activity.problem.dismiss") always. The list lays one over each card it shows. GUI thread.
class ActivityProblemCard : public QWidget
{
    Q_OBJECT
public:
    /// The explanation's line and the button row.
    static constexpr int kExplanationHeight = 20;
    static constexpr int kButtonRowHeight = 34;

    /// Retry, copy elsewhere and resolve are the ones used.
    ActivityProblemCard(ActivityEntry entry, ActivityRowFacts facts, ActivityInspectorActions actions, QWidget *parent = nullptr);

    const ActivityEntry &entry() const { return m_entry; }
    const ActivityRowFacts &facts() const { return m_facts; }
    /// Facts worked out later can offer Retry or Copy Elsewhere, or show where files are now.
    void setFacts(const ActivityRowFacts &facts);
    /// The buttons as they stand, leading first.
    QList<QPushButton *> buttons() const;

private:
    void build();

    ActivityEntry m_entry;
    ActivityRowFacts m_facts;
    ActivityInspectorActions m_actions;
    QWidget *m_body = nullptr;
};

} // namespace wf
