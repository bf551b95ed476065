#pragma once

#include "inspect/ActivityTimeline.h"
#include "model/FileItem.h"
#include "platform/TimeSource.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace wf {

/// The Activity tab of a Get Info window: on how many of the last seven days the item was
/// opened and edited, with a bar per day; its timeline; and "Show in Activity" when the
/// Activity page has something to show for it.
///
/// While shown, the item's used dates (the recently-used list) and its modification date are
/// read again every 3 s on the utility pool, and a folder's survey (FolderUsage) on the first
/// cycle and every fifth after it; one read of each kind is in flight at a time, and nothing
/// is applied once the tab is gone. A server or phone item, or a URL that is not a file, is
/// never polled. The history is read again whenever the activity log's revision rises.
/// GUI thread.
class PropertiesActivityTab : public QWidget
{
    Q_OBJECT
public:
    /// The clocks the tab runs on: the 3 s loop, the wall clock and the zone days are counted in.
    struct Clock {
        std::shared_ptr<platform::TimeSource> time;
        std::function<QDateTime()> now;
        QTimeZone zone;
        static Clock system();
    };

    static constexpr std::chrono::seconds kPollInterval{3};
    /// The folder survey runs on cycles that are multiples of this.
    static constexpr int kSurveyEvery = 5;

    explicit PropertiesActivityTab(const FileItem &item, QWidget *parent = nullptr);
    PropertiesActivityTab(const FileItem &item, Clock clock, QWidget *parent = nullptr);
    ~PropertiesActivityTab() override;

    /// The clock of tabs made without one (tests); none goes back to the system's.
    static void setClockForTesting(std::optional<Clock> clock);

    const FileItem &item() const { return m_item; }
    /// What the polls and the history have read so far.
    const ActivityFacts &facts() const { return m_facts; }
    /// The usage line, e.g. "2 opens, 1 edit".
    QString usageText() const;
    /// The strip's seven days as shown.
    QList<PropertiesFacts::WeekDay> week() const;
    /// The timeline as shown.
    QList<TimelineRow> timeline() const;
    /// The folder "Show in Activity" opens; none while the button is hidden.
    const std::optional<QUrl> &activityFolder() const { return m_activityFolder; }
    /// How many reads of each kind this tab started.
    int usageReadCount() const { return m_usageReads; }
    int surveyReadCount() const { return m_surveyReads; }
    /// Whether a read of either kind is in flight.
    bool isReading() const { return m_usageInFlight || m_surveyInFlight; }
    /// Whether the 3 s loop is running.
    bool isPolling() const;
    /// Whether the item is polled at all (a local item that is not on a server or phone).
    bool isPollable() const { return m_pollable; }

    /// Opens the Activity page of `folder` in the active pane of the visible window focused
    /// last and raises that window; one beep when there is none.
    static void showInActivity(const QUrl &folder);

Q_SIGNALS:
    /// After each change of facts() or activityFolder() was shown.
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildLayout();
    void startPolling();
    void stopPolling();
    void pollCycle();
    void loadHistory();
    void readHistory();
    void resolveActivityFolder();
    void refresh();

    FileItem m_item;
    Clock m_clock;
    bool m_pollable = false;
    bool m_realFolder = false;
    ActivityFacts m_facts;
    std::optional<QUrl> m_activityFolder;
    std::unique_ptr<platform::Timer> m_timer;
    int m_cycle = 0;
    bool m_usageInFlight = false;
    bool m_surveyInFlight = false;
    int m_usageReads = 0;
    int m_surveyReads = 0;
    quint64 m_pollGeneration = 0; ///< raised when the loop stops: a late read of an earlier run is dropped

    QLabel *m_usage = nullptr;
    QWidget *m_strip = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QAbstractButton *m_showInActivity = nullptr;
};

} // namespace wf
