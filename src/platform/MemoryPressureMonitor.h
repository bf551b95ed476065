#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

class QSocketNotifier;
class QTimer;

namespace wf::platform {

/// Tells the app when the system runs short of memory, so that caches can let go. Uses a
/// pressure trigger on /proc/pressure/memory where the kernel lets this process set one;
/// otherwise reads that file and /proc/meminfo every 5 s; with neither readable it reports
/// nothing. Created on first use; signals on the GUI thread.
class MemoryPressureMonitor : public QObject
{
    Q_OBJECT
public:
    enum class Level { warning, critical };

    static MemoryPressureMonitor &shared();

    /// How the monitor learns of pressure.
    enum class Source { trigger, polling, none };
    Source source() const { return m_source; }

    /// What one poll concludes from the two files' text: critical when MemAvailable is under
    /// 5 % of MemTotal; warning when under 10 %, or when "some avg10" exceeds 10; else none.
    /// Either text may be empty (unreadable). Pure.
    static std::optional<Level> levelFromReadings(const QString &pressure, const QString &meminfo);

    /// Reports `level` as if the system had (tests).
    void injectForTesting(Level level) { Q_EMIT pressure(level); }
    /// Keeps the system's own readings out: the monitor made after this reports only what is
    /// injected. For test processes, whose caches must not let go because the machine running
    /// them is busy. Call before the first shared().
    static void ignoreSystemForTesting();

Q_SIGNALS:
    void pressure(wf::platform::MemoryPressureMonitor::Level level);

private:
    MemoryPressureMonitor();
    ~MemoryPressureMonitor() override;
    bool startTrigger();
    void poll();

    Source m_source = Source::none;
    int m_triggerFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace wf::platform
