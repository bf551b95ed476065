#pragma once

#include "activity/ActivityEntry.h"

#include <QtWidgets/QWidget>

namespace wf {

/// One entry of the activity history in the expanded island, 28 px tall: its kind's symbol,
/// its summary cut in the middle, and when it happened ("island.activityRow", labelled with
/// the summary). An undone entry is drawn in the secondary colour. GUI thread.
// TODO(stand-in): the status chip and, while hovered, Show and Undo with the entry's undo
// availability worked out off the GUI thread.
class IslandActivityRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit IslandActivityRow(const ActivityEntry &entry, QWidget *parent = nullptr);

    const ActivityEntry &entry() const { return m_entry; }
    /// The kind's name and the item count.
    // TODO(stand-in): the activity rows' own summary of an entry.
    static QString summary(const ActivityEntry &entry);
    /// The short time for a date of today, else the day's name, a space and the time.
    static QString timeLabel(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActivityEntry m_entry;
};

} // namespace wf
