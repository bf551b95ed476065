#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <chrono>
#include <memory>
#include <unordered_map>

namespace wf::platform {

class TimeSource;
class Timer;

/// Tells whether a window is being resized live by the person. The windowing system reports
/// no begin or end of such a resize, so a window counts as resizing from its first resize
/// event until kQuietPeriod passes without another; the end is then announced once.
///
/// Watches every QWindow of the application through an application event filter. GUI thread.
class LiveResizeTracker : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kQuietPeriod{200};

    static LiveResizeTracker &shared();
    /// Makes shared() answer `tracker` (null: the app's own again), for tests that resize
    /// windows on a clock of their own. Views look the tracker up when they are made.
    static void setSharedForTesting(LiveResizeTracker *tracker);

    /// A tracker of its own, timed by `timeSource` (tests use a ManualTimeSource).
    explicit LiveResizeTracker(std::shared_ptr<TimeSource> timeSource, QObject *parent = nullptr);
    ~LiveResizeTracker() override;

    /// Whether `window` (a QWindow) is in a live resize now.
    bool isInLiveResize(const QObject *window) const;

Q_SIGNALS:
    /// A window's live resize began: its first resize event after a quiet period.
    void liveResizeStarted(QObject *window);
    /// A window's live resize ended: kQuietPeriod passed since its last resize event.
    void liveResizeEnded(QObject *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void noteResize(QObject *window);

    std::shared_ptr<TimeSource> m_timeSource;
    std::unordered_map<const QObject *, std::unique_ptr<Timer>> m_resizing;
    QSet<const QObject *> m_watched;
};

} // namespace wf::platform
