#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wf::platform {
class DefaultsStore;
class TimeSource;
} // namespace wf::platform

namespace wf {

/// Tells the person, with a desktop notification, when the disk that holds the home folder runs
/// low: every half hour, after each wake and once at launch, at most once in three days unless
/// the free space has since fallen below half of what the last notice said. GUI thread.
class LowSpaceMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kRequestId = "Wrenfold.lowSpace";
    static constexpr const char *kOpenAction = "Wrenfold.lowSpace.open";
    static constexpr const char *kLaterAction = "Wrenfold.lowSpace.later";
    static constexpr const char *kCategory = "x-wrenfold.lowSpace";
    static constexpr const char *kLastNoticeKey = "Wrenfold.lowSpace.lastNotice";
    static constexpr const char *kLastNoticeBytesKey = "Wrenfold.lowSpace.lastNoticeBytes";
    static constexpr std::chrono::seconds kCheckInterval{1800};
    static constexpr qint64 kQuietSeconds = 259200;

    /// Shows `url` in a new tab of the first window and raises it with the activation token the
    /// notification server handed over (empty: none).
    using WindowOpener = std::function<void(const QUrl &url, const QString &activationToken)>;

    static LowSpaceMonitor &shared();

    /// Starts the checks, once: now, every half hour on the time source, and after each wake.
    void start();
    /// Takes the answers to the monitor's notices: this process's notification actions.
    void listenToNotificationActions();

    /// Reads the startup volume's space on the utility pool and evaluates it here.
    void check();
    /// Below this many bytes free a disk of `total` bytes is low: 10 GB under 200 GB, 20 GB from
    /// 400 GB on, and a twentieth between. Pure.
    static qint64 lowSpaceThreshold(qint64 total);
    /// Whether a notice is due, given the last one's date and bytes. Pure.
    static bool isNoticeDue(qint64 available, qint64 total, const std::optional<QDateTime> &lastNotice, qint64 lastNoticeBytes,
                            const QDateTime &now);
    /// Posts a notice when one is due; its date and bytes are kept once the server took it.
    void evaluate(qint64 available, qint64 total, const QString &name);
    /// Brings the first window forward on Free Up Space.
    void openFreeUpSpace(const QString &activationToken = {});

    /// The name a notice gives the disk: the root file system's title for "/", else the mount
    /// point's label or folder name.
    static QString volumeName(const QString &mountPoint);

    /// Installed by the app at start; without it a click reaches no window.
    static void setWindowOpener(WindowOpener opener);

    /// Set once per run by the Free Up Space page; nothing else reads it here, since no
    /// permission is asked for notifications on this desktop.
    bool didRequestAuthorization() const { return m_didRequestAuthorization; }
    void setDidRequestAuthorization(bool requested) { m_didRequestAuthorization = requested; }

    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    void setDefaultsForTesting(platform::DefaultsStore *defaults);
    void setNowForTesting(std::function<QDateTime()> now);
    /// Replaces what start() does (the launch's tests record it instead).
    void setStartHookForTesting(std::function<void()> hook);
    /// Stops the checks and forgets every test setting.
    void resetForTesting();

Q_SIGNALS:
    /// A check has read the disk (or failed to) and evaluated what it read.
    void checked();
    /// The notification server answered a notice: it showed it (and it is kept), or not.
    void noticeAnswered(bool shown);

private:
    LowSpaceMonitor() = default;
    void repeatChecks(quint64 generation);
    platform::DefaultsStore &defaults() const;
    QDateTime now() const;

    bool m_started = false;
    quint64 m_generation = 0;
    bool m_didRequestAuthorization = false;
    std::shared_ptr<platform::TimeSource> m_time;
    platform::DefaultsStore *m_defaults = nullptr;
    std::function<QDateTime()> m_now;
    std::function<void()> m_startHook;
};

} // namespace wf
