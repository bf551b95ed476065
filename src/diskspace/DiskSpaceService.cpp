#include "diskspace/DiskSpaceService.h"

#include "model/locations/LocationNames.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QFuture>
#include <QtCore/QPointer>

#include <sys/statvfs.h>

#include <utility>

namespace wf {

namespace {

struct Measured {
    qint64 trashBytes = 0;
    std::optional<DiskSpaceService::Capacity> capacity;
};

DiskSpaceService::ContentsMeasure &contentsMeasure()
{
    static DiskSpaceService::ContentsMeasure measure;
    return measure;
}

} // namespace

DiskSpaceService &DiskSpaceService::shared()
{
    static DiskSpaceService *service = new DiskSpaceService;
    return *service;
}

QUrl DiskSpaceService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Free Up Space"));
    return url;
}

void DiskSpaceService::setContentsMeasure(ContentsMeasure measure)
{
    contentsMeasure() = std::move(measure);
}

void DiskSpaceService::setTrashBytes(std::optional<qint64> bytes)
{
    if (bytes == m_trashBytes)
        return;
    m_trashBytes = bytes;
    Q_EMIT trashBytesChanged();
}

void DiskSpaceService::setCurrentState(const VolumeState &state)
{
    if (state == m_currentState)
        return;
    m_currentState = state;
    Q_EMIT currentStateChanged();
}

void DiskSpaceService::setBootCapacity(std::optional<Capacity> capacity)
{
    if (capacity == m_bootCapacity)
        return;
    m_bootCapacity = capacity;
    Q_EMIT bootCapacityChanged();
}

std::optional<DiskSpaceService::Capacity> DiskSpaceService::capacityOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct statvfs info {};
    if (!native || ::statvfs(native->constData(), &info) != 0)
        return std::nullopt;
    const qint64 unit = qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    return Capacity{qint64(info.f_blocks) * unit, qint64(info.f_bavail) * unit};
}

void DiskSpaceService::refreshTrashSize(const QList<QUrl> &trashFolders)
{
    // A burst of listings walks the Trash at most twice: the walk running, then one more.
    if (m_running) {
        m_pendingFolders = trashFolders;
        return;
    }
    m_running = true;
    Q_EMIT isRefreshingChanged();
    // The home Trash lives on the volume that holds the home folder; the root file system
    // may be another, whose capacity would say nothing about this Trash.
    const QString home = platform::canonicalPath(QDir::homePath());
    QFuture<Measured> measuring = platform::ThreadPools::run(platform::ThreadPools::utility(), [trashFolders, home,
                                                                                                measure = contentsMeasure()] {
        return Measured{measure ? measure(trashFolders) : 0, capacityOf(home)};
    });
    platform::whenFinished(measuring, this, [this](const Measured &measured) {
        m_running = false;
        setTrashBytes(measured.trashBytes);
        setBootCapacity(measured.capacity);
        if (std::optional<QList<QUrl>> pending = std::exchange(m_pendingFolders, std::nullopt))
            refreshTrashSize(*pending);
        else
            Q_EMIT isRefreshingChanged();
    });
}

} // namespace wf
