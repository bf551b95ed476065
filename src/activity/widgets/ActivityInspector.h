#pragma once

#include "activity/ActivityInspectorActions.h"
#include "activity/ActivityRowItem.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QTimeZone>
#include <QtWidgets/QFrame>

#include <functional>
#include <memory>

class QPushButton;
class QScrollArea;

namespace wf {

class ActivityInspectorValues;

namespace platform {
class TimeSource;
} // namespace platform

/// Where the inspector takes the time from: the page's clock and day boundaries, so that its
/// "Today" is the list's.
struct ActivityInspectorClock {
    std::shared_ptr<platform::TimeSource> time; ///< times the copy check marks; none: the system's
    std::function<QDateTime()> now;             ///< none: the current time
    QTimeZone zone = QTimeZone::systemTimeZone();
};

/// The panel beside the Activity list about its selected row ("activity.inspector"): a header
/// (the row's symbol, title, when and who, and the close button), the facts card, "What went
/// wrong", the row's changes, name or files, the related actions, and a footer with the undo
/// note and the buttons that act on the row through the page's actions (pausing or resuming a
/// rule goes to the rules service itself). 310 px wide; docked it sits flush with a hairline on
/// its leading edge, floating it is a rounded card with a border.
///
/// Its content is built again on a theme change, on a change of the rules, and when "Show
/// all" is pressed (its one state of its own); the widgets it replaces go once the event that
/// caused the rebuild has returned. GUI thread.
class ActivityInspector : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 310;
    static constexpr int kTitleLines = 3;

    /// `facts` holds one element per entry of the row, in row order; `related` the other
    /// actions in the same folder, in the page's order.
    ActivityInspector(ActivityRowItem row, QList<ActivityRowFacts> facts, QList<ActivityEntry> related,
                      ActivityInspectorActions actions, QWidget *parent = nullptr, ActivityInspectorClock clock = {});
    ~ActivityInspector() override;

    const ActivityRowItem &row() const { return m_row; }
    const QList<ActivityRowFacts> &facts() const { return m_facts; }
    const QList<ActivityEntry> &related() const { return m_related; }
    bool showsAllFiles() const { return m_showsAllFiles; }
    bool isFloating() const { return m_floating; }
    void setFloating(bool floating);
    /// The button of the present content with this object name, or none.
    QPushButton *button(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *buildHeader(const ActivityInspectorValues &values, QWidget *parent);
    QWidget *buildFacts(const ActivityInspectorValues &values, QWidget *parent);
    QWidget *buildFailure(const ActivityInspectorValues &values, QWidget *parent);
    QWidget *buildFooter(const ActivityInspectorValues &values);

    ActivityRowItem m_row;
    QList<ActivityRowFacts> m_facts;
    QList<ActivityEntry> m_related;
    ActivityInspectorActions m_actions;
    ActivityInspectorClock m_clock;
    bool m_showsAllFiles = false;
    bool m_floating = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_footer = nullptr;
};

} // namespace wf
