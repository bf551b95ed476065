#pragma once

#include "activity/ActivityEntry.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

class ActivityChipView;
class PillStyleButton;

/// One entry of the activity history in the expanded island, 28 px tall: its symbol in its
/// kind's colour, its summary cut in the middle, and when it happened ("island.activityRow", labelled with the
/// summary). While the pointer is over it: "Show" ("island.show") when its files can be shown
/// and "Undo" ("island.undo") once the entry is known to be undoable. Whether it is undoable
/// is worked out once per row, on the utility pool, when the pointer first enters. The entry's
/// chip sits between the summary and the buttons; while the pointer is over the row only a
/// chip about failures or problems stays. An undone entry is drawn in the secondary colour and
/// never offers Undo. GUI thread.
class IslandActivityRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit IslandActivityRow(const ActivityEntry &entry, QWidget *parent = nullptr);

    const ActivityEntry &entry() const { return m_entry; }
    bool isHovered() const { return m_hovered; }
    /// The availability once worked out.
    std::optional<ActivityAvailability> availability() const { return m_availability; }

    /// The short time for a date of today, else the day's name, a space and the time.
    static QString timeLabel(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    /// Whether a row shows `chip`, the pointer over it or not.
    static bool showsChip(const std::optional<ActivityChip> &chip, bool hovered);
    ActivityChipView *chipView() const { return m_chip; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isUndone() const;
    void refreshButtons();
    void refreshChip();

    ActivityEntry m_entry;
    bool m_hovered = false;
    bool m_asked = false;
    std::optional<ActivityAvailability> m_availability;
    QWidget *m_summary;
    ActivityChipView *m_chip;
    PillStyleButton *m_show;
    PillStyleButton *m_undo;
    QLabel *m_time;
};

} // namespace wf
