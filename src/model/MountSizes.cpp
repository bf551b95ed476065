#include "model/MountSizes.h"

#include "model/VolumeTraits.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QtCore/QThreadPool>

#include <cerrno>
#include <limits>
#include <mutex>

namespace wf {

namespace {

qint64 clampedProduct(unsigned long long count, unsigned long long size)
{
    unsigned long long product = 0;
    if (__builtin_mul_overflow(count, size, &product) || product > quint64(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(product);
}

enum class Way { now, job, never };

bool isRemote(const MountEntry &entry)
{
    return !entry.gvfsType.isEmpty() || VolumeTraits::mayBeRemote(entry.fileSystemType);
}

Way wayOf(const MountEntry &entry, const QString &point, const QStringList &remotePoints)
{
    if (entry.fileSystemType == QLatin1String("autofs"))
        return Way::never;
    if (isRemote(entry))
        return Way::job;
    // A local disk mounted below a share is reached through the share's path.
    for (const QString &outer : remotePoints) {
        if (outer != point && platform::isSameOrInside(point, outer))
            return Way::job;
    }
    return Way::now;
}

} // namespace

struct MountSizes::State {
    struct Slot {
        Reading reading;
        std::optional<std::chrono::nanoseconds> readAt;
        bool running = false;
    };
    MountTable::Clock clock;
    mutable std::mutex lock;
    QHash<QString, Slot> slots;
};

MountSizes::MountSizes(MountTable::Clock clock) : m_state(std::make_shared<State>())
{
    m_state->clock = std::move(clock);
}

MountSizes::~MountSizes() = default;

QThreadPool *MountSizes::pool()
{
    // Never destroyed: a job stuck in a dead share must not hold up the process's exit.
    static QThreadPool *const jobs = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return jobs;
}

std::optional<MountSizes::Reading> MountSizes::measure(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    struct statvfs status {};
    int result = 0;
    do {
        result = ::statvfs(native->constData(), &status);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::nullopt;
    return fromStatus(status);
}

MountSizes::Reading MountSizes::fromStatus(const struct statvfs &status)
{
    return Reading{clampedProduct(status.f_blocks, status.f_frsize), clampedProduct(status.f_bavail, status.f_frsize)};
}

void MountSizes::fill(std::vector<MountEntry> &entries)
{
    const std::chrono::nanoseconds now = m_state->clock();
    std::vector<std::pair<MountEntry *, QString>> measureNow;
    std::vector<QString> jobs;
    QStringList remotePoints;
    for (const MountEntry &entry : entries) {
        if (isRemote(entry))
            remotePoints.append(MountTable::normalizedPath(entry.mountPoint));
    }
    {
        std::lock_guard guard(m_state->lock);
        for (MountEntry &entry : entries) {
            const QString point = MountTable::normalizedPath(entry.mountPoint);
            const Way way = wayOf(entry, point, remotePoints);
            if (way == Way::never)
                continue;
            State::Slot &slot = m_state->slots[point];
            const auto lifetime = way == Way::now ? std::chrono::nanoseconds(kLocalLifetime) : std::chrono::nanoseconds(kJobLifetime);
            const bool stale = !slot.readAt || now - *slot.readAt > lifetime;
            if (way == Way::now && stale) {
                measureNow.emplace_back(&entry, point);
                continue;
            }
            if (way == Way::job && stale && !slot.running) {
                slot.running = true;
                jobs.push_back(point);
            }
            entry.totalBytes = slot.reading.totalBytes;
            entry.freeBytes = slot.reading.freeBytes;
        }
    }
    // Measured with no lock held.
    std::vector<std::pair<QString, Reading>> measured;
    for (auto &[entry, point] : measureNow) {
        const Reading reading = measure(entry->mountPoint).value_or(Reading{});
        entry->totalBytes = reading.totalBytes;
        entry->freeBytes = reading.freeBytes;
        measured.emplace_back(point, reading);
    }
    if (!measured.empty()) {
        std::lock_guard guard(m_state->lock);
        for (const auto &[point, reading] : measured) {
            State::Slot &slot = m_state->slots[point];
            slot.reading = reading;
            slot.readAt = now;
        }
    }
    for (const QString &point : jobs) {
        const std::shared_ptr<State> state = m_state;
        pool()->start([state, point] {
            const std::optional<Reading> reading = measure(point);
            bool changed = false;
            {
                std::lock_guard guard(state->lock);
                State::Slot &slot = state->slots[point];
                slot.running = false;
                slot.readAt = state->clock();
                if (reading && *reading != slot.reading) {
                    slot.reading = *reading;
                    changed = true;
                }
            }
            if (changed)
                platform::NotificationCenter::shared().post(QLatin1String(kDidChange));
        });
    }
}

bool MountSizes::isMeasuring(const QString &mountPoint) const
{
    std::lock_guard guard(m_state->lock);
    const auto slot = m_state->slots.constFind(mountPoint);
    return slot != m_state->slots.constEnd() && slot->running;
}

std::optional<MountSizes::Reading> MountSizes::lastReading(const QString &mountPoint) const
{
    std::lock_guard guard(m_state->lock);
    const auto slot = m_state->slots.constFind(mountPoint);
    if (slot == m_state->slots.constEnd() || !slot->readAt)
        return std::nullopt;
    return slot->reading;
}

void MountSizes::setReadingForTesting(const QString &mountPoint, Reading reading)
{
    std::lock_guard guard(m_state->lock);
    State::Slot &slot = m_state->slots[mountPoint];
    slot.reading = reading;
    slot.readAt = m_state->clock();
}

} // namespace wf
