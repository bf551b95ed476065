#include "operations/PasteWaits.h"

#include "network/MountTable.h"
#include "operations/FileTransferService.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

#include <unistd.h>

namespace wf {

PreparingTicket::PreparingTicket(std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent)
    , m_time(std::move(time))
{
}

PreparingTicket::~PreparingTicket()
{
    // A ticket dropped on the way out still ends the row it showed.
    finish();
}

void PreparingTicket::arm()
{
    if (m_finished || m_timer)
        return;
    m_timer = m_time->makeTimer();
    m_timer->start(kShowDelay, [this] {
        if (m_finished || m_shown)
            return;
        m_shown = true;
        FileTransferService::shared().beginPreparing();
    });
}

void PreparingTicket::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_timer)
        m_timer->stop();
    if (m_shown)
        FileTransferService::shared().endPreparing();
}

namespace {

/// Whether something is at `path`, links followed (a link to a file that arrived counts).
bool existsAt(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    return bytes && ::access(bytes->constData(), F_OK) == 0;
}

QCoro::Task<bool> existsOffThread(QString path)
{
    QFuture<bool> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path] { return existsAt(path); });
    const bool there = co_await looking;
    co_return there;
}

} // namespace

QCoro::Task<bool> waitUntilExists(QUrl url, int attempts, std::chrono::nanoseconds interval,
                                  std::shared_ptr<platform::TimeSource> time)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        co_return false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QCoro::Task<bool> looking = existsOffThread(*path);
        if (co_await std::move(looking))
            co_return true;
        QCoro::Task<> waiting = platform::delay(time, interval);
        co_await std::move(waiting);
    }
    QCoro::Task<bool> last = existsOffThread(*path);
    const bool there = co_await std::move(last);
    co_return there;
}

bool isSandboxedContainerItem(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const QString written = QDir::cleanPath(*path);
    // "~/.var/app/<id>/…": something below an application's own folder.
    const QString flatpakApps = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.var/app"));
    if (written.startsWith(flatpakApps + u'/') && written.mid(flatpakApps.size() + 1).contains(u'/'))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && platform::isSameOrInside(written, QDir::cleanPath(runtime + QStringLiteral("/doc")))
        && written != QDir::cleanPath(runtime + QStringLiteral("/doc")))
        return true;
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    const MountEntry *holding = MountTable::entryHolding(entries, written);
    if (!holding)
        return false;
    const QString &type = holding->fileSystemType;
    const bool fuse = type == u"fuse" || type.startsWith(QLatin1String("fuse."));
    return fuse && !MountTable::isNetworkFileSystem(type);
}

QList<QUrl> copySandboxedFilesToStaging(const QList<QUrl> &urls)
{
    return urls;
}

} // namespace wf
