#include "operations/PasteWaits.h"

#include "model/MountTable.h"
#include "operations/ChunkedCopier.h"
#include "operations/CrossAppPaste.h"
#include "operations/DropStaging.h"
#include "operations/FileTransferService.h"
#include "operations/PendingDrop.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcDrops, "drops")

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

QCoro::Task<std::optional<QUrl>> waitForFile(QUrl url, int attempts, std::chrono::nanoseconds interval,
                                             std::shared_ptr<platform::TimeSource> time)
{
    QCoro::Task<bool> waiting = waitUntilExists(url, attempts, interval, std::move(time));
    const bool there = co_await std::move(waiting);
    co_return there ? std::optional(url) : std::nullopt;
}

SandboxedContainerCheck::SandboxedContainerCheck()
    : m_flatpakApps(QDir::cleanPath(QDir::homePath() + QStringLiteral("/.var/app")))
    , m_mounts(MountTable::shared().entries())
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        m_portal = QDir::cleanPath(runtime + QStringLiteral("/doc"));
}

bool SandboxedContainerCheck::holds(const QString &path) const
{
    const QString written = QDir::cleanPath(path);
    // "~/.var/app/<id>/…": something below an application's own folder.
    if (written.startsWith(m_flatpakApps + u'/') && written.mid(m_flatpakApps.size() + 1).contains(u'/'))
        return true;
    if (!m_portal.isEmpty() && platform::isSameOrInside(written, m_portal) && written != m_portal)
        return true;
    const MountEntry *holding = MountTable::entryHolding(m_mounts, written);
    if (!holding)
        return false;
    const QString &type = holding->fileSystemType;
    const bool fuse = type == u"fuse" || type.startsWith(QLatin1String("fuse."));
    return fuse && !MountTable::isNetworkFileSystem(type);
}

bool isSandboxedContainerItem(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && SandboxedContainerCheck().holds(*path);
}

QList<QUrl> copySandboxedFilesToStaging(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return {};
    const std::optional<QUrl> staging = makeDropStagingFolder();
    const std::optional<QString> folder = staging ? platform::localPath(*staging) : std::nullopt;
    if (!folder)
        return urls;
    if (const std::optional<QString> app = crossapp::sourceAppName(urls))
        recordDropSourceApp(*app, *staging);
    QList<QUrl> copies;
    copies.reserve(urls.size());
    for (const QUrl &url : urls) {
        const std::optional<QString> source = platform::localPath(url);
        const std::optional<QByteArray> native = source ? platform::nativePath(*source) : std::nullopt;
        struct stat status {};
        if (!native || ::lstat(native->constData(), &status) != 0) {
            copies.append(url);
            continue;
        }
        const QString name = platform::lastPathComponent(*source);
        // Two applications' "a.txt" are two files: the second is numbered, never put in
        // the first one's place.
        ChunkedCopier::Hooks hooks;
        hooks.freeName = [&, n = 1](const QString &) mutable -> std::optional<QString> {
            return platform::appendingPathComponent(*folder, DropStaging::numberedName(name, ++n, url));
        };
        const QString destination = platform::appendingPathComponent(*folder, name);
        const std::expected<ChunkedCopier::Result, CopyError> copied =
            S_ISDIR(status.st_mode) ? ChunkedCopier::copyFolder(*source, destination, false, hooks)
                                    : ChunkedCopier::copy(*source, destination, false, hooks);
        if (copied) {
            copies.append(platform::fileUrl(copied->landedAt));
        } else {
            qCInfo(lcDrops) << "could not copy a dropped file out of its application" << *source
                            << copied.error().description();
            copies.append(url);
        }
    }
    return copies;
}

} // namespace wf
