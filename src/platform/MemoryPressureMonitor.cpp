/*
 * Emits pressure() with a level when the system runs short of memory. The constructor picks one
 * source: a kernel trigger on /proc/pressure/memory if it can be set, else a timer that reads the
 * /proc files, else nothing. Both routes go through levelFromReadings(), which turns the text of
 * those files into a level or none. ignoreSystemForTesting() has to run before the first shared(),
 * because the constructor reads the flag once.
 */
#include "MemoryPressureMonitor.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace wf::platform {

namespace {

constexpr int kPollIntervalMs = 5000;
// A percentage: the share of the last 10 s in which at least one task was stalled on memory.
constexpr double kSomeAvg10Limit = 10;
// The kernel fires the trigger when tasks stalled on memory for this long in a window; an
// unprivileged process may only ask for windows of whole multiples of 2 s.
constexpr char kTrigger[] = "some 150000 2000000";

QString readProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

std::optional<double> meminfoValue(const QString &meminfo, QLatin1StringView name)
{
    for (QStringView line : QStringView(meminfo).split(u'\n')) {
        // Requires the colon right after the name, so a longer key that merely starts with it does
        // not match.
        if (!line.startsWith(name) || line.size() <= name.size() || line[name.size()] != u':')
            continue;
        // "MemTotal:       16000000 kB" gives the fields "16000000" and "kB"; the first is the
        // value. The unit is dropped, which does no harm while values are compared only with each
        // other.
        const QList<QStringView> fields = line.mid(name.size() + 1).split(u' ', Qt::SkipEmptyParts);
        bool ok = false;
        const double value = fields.isEmpty() ? 0 : fields.first().toDouble(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

bool &systemIgnored()
{
    static bool ignored = false;
    return ignored;
}

} // namespace

void MemoryPressureMonitor::ignoreSystemForTesting()
{
    systemIgnored() = true;
}

MemoryPressureMonitor &MemoryPressureMonitor::shared()
{
    // Not deleted by this code, so the reference stays valid for callers that run late in
    // shutdown.
    static MemoryPressureMonitor *monitor = new MemoryPressureMonitor;
    return *monitor;
}

MemoryPressureMonitor::MemoryPressureMonitor()
{
    if (systemIgnored())
        return;
    if (startTrigger())
        return;
    // Polling needs just one of the two files, since each can yield a level by itself.
    if (readProcFile("/proc/pressure/memory").isEmpty() && readProcFile("/proc/meminfo").isEmpty())
        return;
    m_source = Source::polling;
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &MemoryPressureMonitor::poll);
    m_timer->start();
}

MemoryPressureMonitor::~MemoryPressureMonitor()
{
    if (m_triggerFd >= 0)
        ::close(m_triggerFd);
}

bool MemoryPressureMonitor::startTrigger()
{
    const int fd = ::open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Older kernels refuse a trigger to an unprivileged process; then we poll.
    if (::write(fd, kTrigger, sizeof kTrigger) < 0) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open for the monitor's life, because closing it removes the trigger
    // from the kernel.
    m_triggerFd = fd;
    m_source = Source::trigger;
    // The kernel signals a trigger as priority data (POLLPRI), which Qt reports under Exception,
    // not Read.
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The pressure text is left empty so that meminfo alone can raise the level to critical.
        // With no level from it the event is still a warning, as the kernel has already seen a
        // stall.
        const std::optional<Level> level =
            levelFromReadings(QString(), readProcFile("/proc/meminfo"));
        Q_EMIT pressure(level.value_or(Level::warning));
    });
    return true;
}

void MemoryPressureMonitor::poll()
{
    // Emits at each tick while the shortage lasts, and emits nothing when it is over.
    if (const std::optional<Level> level =
            levelFromReadings(readProcFile("/proc/pressure/memory"), readProcFile("/proc/meminfo")))
        Q_EMIT pressure(*level);
}

std::optional<MemoryPressureMonitor::Level> MemoryPressureMonitor::levelFromReadings(const QString &pressure,
                                                                                     const QString &meminfo)
{
    const std::optional<double> total = meminfoValue(meminfo, QLatin1StringView("MemTotal"));
    const std::optional<double> available = meminfoValue(meminfo, QLatin1StringView("MemAvailable"));
    // With 16000000 kB in total, under 800000 available is critical and under 1600000 a warning.
    // Missing values skip this test and leave the decision to the stall figures.
    if (total && available && *total > 0) {
        if (*available < *total * 0.05)
            return Level::critical;
        if (*available < *total * 0.10)
            return Level::warning;
    }
    // Matches the line that starts with "some", not the "full" one: "some avg10=12.50 avg60=3.10"
    // captures 12.50, which is over the limit of 10. Stall figures alone give at most a warning.
    static const QRegularExpression some(QStringLiteral(R"(^some\b.*\bavg10=([0-9.]+))"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = some.match(pressure);
    if (match.hasMatch() && match.captured(1).toDouble() > kSomeAvg10Limit)
        return Level::warning;
    return std::nullopt;
}

} // namespace wf::platform
