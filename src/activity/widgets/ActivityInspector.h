#pragma once

#include "activity/ActivityInspectorActions.h"
#include "activity/ActivityRowItem.h"

#include <QtWidgets/QFrame>

class QPushButton;

namespace wf {

/// The panel beside the Activity list about its selected row: what was done, when, and the
/// buttons that act on it through the page's actions. 310 px wide; docked it sits flush with a
/// hairline on its leading edge, floating it is a rounded card with a border.
// TODO(stand-in): the facts card, the copyable paths, what went wrong, the changes, the related
// actions and the undo note are not shown yet; only the title, the time and the buttons are.
class ActivityInspector : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 310;
    static constexpr int kTitleLines = 3;

    ActivityInspector(ActivityRowItem row, ActivityRowFacts facts, ActivityInspectorActions actions, QWidget *parent = nullptr);

    const ActivityRowItem &row() const { return m_row; }
    bool isFloating() const { return m_floating; }
    void setFloating(bool floating);
    /// The footer button with this object name, or none.
    QPushButton *button(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActivityRowItem m_row;
    ActivityInspectorActions m_actions;
    bool m_floating = false;
};

} // namespace wf
