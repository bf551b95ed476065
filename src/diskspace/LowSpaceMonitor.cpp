#include "diskspace/LowSpaceMonitor.h"

#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "network/ShareReconnect.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Delay.h"
#include "platform/DesktopNotifications.h"
#include "platform/GuardedContinuation.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>

namespace wf {

WF_DEFINE_LOG(lcLowSpace, "lowspace")

namespace {

LowSpaceMonitor::WindowOpener &windowOpener()
{
    static LowSpaceMonitor::WindowOpener opener;
    return opener;
}

/// What one read of the startup volume gives.
struct Reading {
    std::optional<DiskSpaceService::Capacity> capacity;
    QString name;
};

QCoro::Task<> repeat(QPointer<LowSpaceMonitor> monitor, std::shared_ptr<platform::TimeSource> time, quint64 generation,
                     std::function<bool(quint64)> stillRunning)
{
    for (;;) {
        QCoro::Task<> pause = platform::delay(time, LowSpaceMonitor::kCheckInterval);
        co_await std::move(pause);
        if (!monitor || !stillRunning(generation))
            co_return;
        monitor->check();
    }
}

} // namespace

LowSpaceMonitor &LowSpaceMonitor::shared()
{
    static LowSpaceMonitor *monitor = new LowSpaceMonitor;
    return *monitor;
}

platform::DefaultsStore &LowSpaceMonitor::defaults() const
{
    return m_defaults ? *m_defaults : platform::DefaultsStore::shared();
}

QDateTime LowSpaceMonitor::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void LowSpaceMonitor::start()
{
    if (m_startHook) {
        m_startHook();
        return;
    }
    if (m_started)
        return;
    m_started = true;
    connect(&ShareReconnect::shared(), &ShareReconnect::systemDidWake, this, &LowSpaceMonitor::check);
    repeatChecks(m_generation);
    check();
}

void LowSpaceMonitor::repeatChecks(quint64 generation)
{
    const std::shared_ptr<platform::TimeSource> time = m_time ? m_time : platform::TimeSource::system();
    QPointer<LowSpaceMonitor> self(this);
    repeat(self, time, generation, [self](quint64 running) { return self && self->m_started && self->m_generation == running; });
}

void LowSpaceMonitor::listenToNotificationActions()
{
    platform::DesktopNotifications::shared().setActionHandler([this](const QString &requestId, const QString &action, const QString &token) {
        // The folder-rules agent answers its own notices; only ours come here.
        if (requestId != QLatin1String(kRequestId))
            return;
        if (action == QLatin1String("default") || action == QLatin1String(kOpenAction))
            openFreeUpSpace(token);
    });
}

void LowSpaceMonitor::check()
{
    const QString volume = MountTable::shared().startupVolume();
    QFuture<Reading> reading = platform::ThreadPools::run(platform::ThreadPools::utility(), [volume] {
        Reading read{DiskSpaceService::capacityOf(volume), {}};
        if (read.capacity)
            read.name = volumeName(volume);
        return read;
    });
    platform::whenFinished(reading, this, [this](const Reading &read) {
        if (read.capacity)
            evaluate(read.capacity->available, read.capacity->total, read.name);
        Q_EMIT checked();
    });
}

qint64 LowSpaceMonitor::lowSpaceThreshold(qint64 total)
{
    if (total < 200000000000)
        return 10000000000;
    if (total >= 400000000020)
        return 20000000000;
    return total / 20;
}

bool LowSpaceMonitor::isNoticeDue(qint64 available, qint64 total, const std::optional<QDateTime> &lastNotice, qint64 lastNoticeBytes,
                                  const QDateTime &now)
{
    if (total < 1 || available >= lowSpaceThreshold(total))
        return false;
    if (!lastNotice || !lastNotice->isValid() || lastNotice->secsTo(now) >= kQuietSeconds)
        return true;
    // Within the quiet days, only a disk that has lost half of what the last notice said.
    return lastNoticeBytes > 0 && available < (lastNoticeBytes >> 1);
}

void LowSpaceMonitor::evaluate(qint64 available, qint64 total, const QString &name)
{
    platform::DefaultsStore &store = defaults();
    if (!isNoticeDue(available, total, store.dateValue(QLatin1String(kLastNoticeKey)),
                     store.intValue(QLatin1String(kLastNoticeBytesKey)).value_or(0), now()))
        return;
    platform::DesktopNotifications::Notification notice;
    //: The title of the notification when the disk that holds the home folder is almost full
    notice.summary = tr("Your computer is almost full");
    //: %1 is a size ("8.2 GB"), %2 the disk's name
    notice.body = tr("%1 left on %2. See what you can free up.").arg(platform::formattedByteCount(available), name);
    notice.category = QLatin1String(kCategory);
    notice.defaultAction = true;
    notice.actions = {{QLatin1String(kOpenAction), tr("Free Up Space")}, {QLatin1String(kLaterAction), tr("Not now")}};
    const QDateTime postedAt = now();
    QPointer<LowSpaceMonitor> self(this);
    platform::DesktopNotifications::shared().post(QLatin1String(kRequestId), notice, [self, postedAt, available](bool accepted) {
        if (!self)
            return;
        // A notice no server showed is not one: the next check tries again.
        if (!accepted) {
            Q_EMIT self->noticeAnswered(false);
            return;
        }
        platform::DefaultsStore &store = self->defaults();
        store.setDate(QLatin1String(kLastNoticeKey), postedAt);
        store.setInt(QLatin1String(kLastNoticeBytesKey), available);
        qCInfo(lcLowSpace) << "told the person the disk is low:" << available << "bytes free";
        Q_EMIT self->noticeAnswered(true);
    });
}

void LowSpaceMonitor::openFreeUpSpace(const QString &activationToken)
{
    // The notice was about the disk that holds the home: the page opens on it.
    DiskSpaceService &service = DiskSpaceService::shared();
    service.refreshVolumes();
    service.setSelectedVolume(DiskSpaceService::startupVolume());
    if (const WindowOpener &opener = windowOpener())
        opener(DiskSpaceService::pageURL(), activationToken);
}

QString LowSpaceMonitor::volumeName(const QString &mountPoint)
{
    if (mountPoint == u"/")
        return rootVolumeTitle();
    return localizedName(platform::fileUrl(mountPoint));
}

void LowSpaceMonitor::setWindowOpener(WindowOpener opener)
{
    windowOpener() = std::move(opener);
}

void LowSpaceMonitor::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_time = std::move(time);
}

void LowSpaceMonitor::setDefaultsForTesting(platform::DefaultsStore *defaults)
{
    m_defaults = defaults;
}

void LowSpaceMonitor::setNowForTesting(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void LowSpaceMonitor::setStartHookForTesting(std::function<void()> hook)
{
    m_startHook = std::move(hook);
}

void LowSpaceMonitor::resetForTesting()
{
    if (m_started)
        disconnect(&ShareReconnect::shared(), &ShareReconnect::systemDidWake, this, &LowSpaceMonitor::check);
    m_started = false;
    ++m_generation;
    m_didRequestAuthorization = false;
    m_time.reset();
    m_defaults = nullptr;
    m_now = {};
    m_startHook = {};
}

} // namespace wf
