#include "network/ShareMounting.h"

#include "model/MountTable.h"
#include "network/InFlightMounts.h"
#include "platform/GvfsMounts.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ShareMounter.h"
#include "platform/ThreadPools.h"
#include "remote/AwaitedResult.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QProcess>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <algorithm>
#include <cerrno>
#include <cstring>

WF_DEFINE_LOG(lcShareMounting, "shares")

namespace wf {

RemoteError remoteErrorOf(const platform::MountFailure &failure)
{
    switch (failure.kind) {
    case platform::MountFailure::Kind::backendsMissing:
        return RemoteError::mountServiceMissing(RemoteError::MountServicePart::backends);
    case platform::MountFailure::Kind::fuseMissing: return RemoteError::mountServiceMissing(RemoteError::MountServicePart::fuse);
    case platform::MountFailure::Kind::failed: break;
    }
    return RemoteError::mountFailed(failure.number);
}

namespace {

using Counted = InFlightMounts::Counted;

template <typename T>
T resultOr(const QFuture<T> &future, T fallback)
{
    return future.resultCount() > 0 ? future.result() : std::move(fallback);
}

Counted countedOf(const platform::ShareMounter::Counted &counted)
{
    if (!counted)
        return std::unexpected(remoteErrorOf(counted.error()));
    return *counted;
}

/// The tracker's mount whose folder is `mountPoint`, if GVfs serves it.
std::optional<platform::GvfsMounts::Mount> gvfsMountAt(const QString &mountPoint)
{
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    if (!gvfs)
        return std::nullopt;
    for (const platform::GvfsMounts::Mount &mount : gvfs->mounts()) {
        if (MountTable::normalizedPath(platform::pathFromNative(mount.fuseFolder)) == mountPoint)
            return mount;
    }
    return std::nullopt;
}

/// Returns once GVfs's list no longer holds the mount `id`, or after a generous time. GIO
/// answers an unmount on its own connection to the share's process, while the list hears of
/// it from the mount tracker on ours, later on a busy machine: whoever reads the mount table
/// after an eject would otherwise find the share still there, and keep it.
QCoro::Task<> untilGvfsForgets(QString id)
{
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    if (!gvfs)
        co_return;
    const QPointer<platform::GvfsMounts> list(gvfs);
    const auto listed = [&] {
        return list && std::ranges::any_of(list->mounts(), [&](const platform::GvfsMounts::Mount &mount) { return mount.id == id; });
    };
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (listed() && !deadline.hasExpired()) {
        auto changed = qCoro(list.data(), &platform::GvfsMounts::mountsChanged, std::chrono::milliseconds(deadline.remainingTime()));
        co_await std::move(changed);
    }
    if (listed())
        qCWarning(lcShareMounting) << "GVfs still lists a share it unmounted";
}

/// The URL of the share's top folder: an smb URL keeps only its first path component.
QUrl shareRoot(QUrl url)
{
    if (url.scheme() == QLatin1String("smb")) {
        const QStringList components = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        url.setPath(u'/' + components.value(0), QUrl::TolerantMode);
    }
    return url;
}

QCoro::Task<Counted> countMounted(QString mountPoint)
{
    if (const std::optional<platform::GvfsMounts::Mount> mount = gvfsMountAt(mountPoint)) {
        QFuture<platform::ShareMounter::Counted> counting = platform::ShareMounter::shared().countEntries(platform::ShareMounter::uriOf(*mount));
        co_await QFuture<void>(counting);
        co_return countedOf(resultOr(counting, platform::ShareMounter::Counted(std::unexpected(platform::MountFailure::failed(5)))));
    }
    // A share the kernel mounted (cifs, davfs): its folder may hang, so it is read on the pool.
    QFuture<Counted> listing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [mountPoint]() -> Counted {
        QDir folder(mountPoint);
        if (!folder.exists())
            return std::unexpected(RemoteError::mountFailed(2));
        return int(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
    });
    co_await QFuture<void>(listing);
    co_return resultOr(listing, Counted(std::unexpected(RemoteError::cancelled())));
}

QCoro::Task<> runProbe(QUrl url, RemoteConnection connection, std::optional<QString> user, std::optional<QString> password,
                       std::shared_ptr<QPromise<Counted>> promise)
{
    const auto finish = [&promise](Counted result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    if (const std::optional<QString> mounted = existingMount(connection)) {
        QCoro::Task<Counted> counting = countMounted(*mounted);
        finish(co_await std::move(counting));
        co_return;
    }
    const QString uri = gvfsMountUri(shareRoot(url));
    platform::ShareMounter &mounter = platform::ShareMounter::shared();
    QFuture<platform::ShareMounter::Mounted> mounting = mounter.mount(uri, {std::move(user), std::move(password), false});
    co_await QFuture<void>(mounting);
    const platform::ShareMounter::Mounted mounted =
        resultOr(mounting, platform::ShareMounter::Mounted(std::unexpected(platform::MountFailure::failed(5))));
    if (!mounted) {
        if (mounted.error().number == 17 && !mounted.error().mountedFolder.isEmpty()) {
            QCoro::Task<Counted> counting = countMounted(MountTable::normalizedPath(mounted.error().mountedFolder));
            finish(co_await std::move(counting));
            co_return;
        }
        finish(std::unexpected(remoteErrorOf(mounted.error())));
        co_return;
    }
    QFuture<platform::ShareMounter::Counted> counting = mounter.countEntries(uri);
    co_await QFuture<void>(counting);
    const Counted counted = countedOf(resultOr(counting, platform::ShareMounter::Counted(std::unexpected(platform::MountFailure::failed(5)))));
    // A connect of this share that began meanwhile keeps the mount: it is theirs now.
    if (!InFlightMounts::shared().isMounting(connection.mountTaskKey())) {
        QFuture<platform::ShareMounter::Unmounted> unmounting = mounter.unmount(uri);
        co_await QFuture<void>(unmounting);
        if (unmounting.resultCount() > 0 && !unmounting.result())
            qCWarning(lcShareMounting) << "the share test's mount stays:" << unmounting.result().error();
    }
    finish(counted);
}

} // namespace

QCoro::Task<> untilFolderIsReachable(QString folder)
{
    QFuture<void> reachable = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder] {
        QElapsedTimer clock;
        clock.start();
        // No event tells when gvfsd-fuse has the mount: it is looked for every 20 ms.
        while (!QFileInfo::exists(folder) && clock.elapsed() < 10000)
            QThread::msleep(20);
    });
    co_await reachable;
}

QCoro::Task<std::expected<int, RemoteError>> probeShare(RemoteConnection connection, std::optional<QString> user,
                                                         std::optional<QString> password)
{
    const std::optional<QString> text = connection.mountURLString();
    const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
    if (isInAppScheme(connection.scheme) || !url.isValid() || url.isRelative())
        co_return std::unexpected(RemoteError::invalidURL());
    if (connection.scheme == RemoteScheme::smb && connection.path.split(u'/', Qt::SkipEmptyParts).isEmpty())
        co_return std::unexpected(RemoteError::mountFailed(2));
    QFuture<Counted> probing = InFlightMounts::shared().probe(connection.mountTaskKey(), [=] {
        auto promise = std::make_shared<QPromise<Counted>>();
        promise->start();
        QFuture<Counted> future = promise->future();
        runProbe(url, connection, user, password, promise);
        return future;
    });
    QCoro::Task<Counted> waiting = awaitedResult(probing);
    co_return co_await std::move(waiting);
}

QCoro::Task<std::optional<QString>> mountWithoutCredentials(QUrl url)
{
    std::optional<RemoteConnection::Parsed> parsed = RemoteConnection::fromURLString(url.toString(QUrl::FullyEncoded));
    if (!parsed || gvfsMountUri(url).isEmpty())
        co_return std::nullopt;
    RemoteConnection connection = std::move(parsed->connection);
    connection.user.reset();
    // Under the share's own key: a connect or a reconnect of it that runs is joined.
    QFuture<InFlightMounts::Mounted> mounting = InFlightMounts::shared().mountWithoutCredentials(connection.mountTaskKey(), url, connection);
    QCoro::Task<InFlightMounts::Mounted> waiting = awaitedResult(mounting);
    const InFlightMounts::Mounted mounted = co_await std::move(waiting);
    if (!mounted)
        co_return std::nullopt;
    co_return MountTable::normalizedPath(platform::localPathOrEmpty(*mounted));
}

QCoro::Task<std::optional<std::expected<void, QString>>> unmountNetworkShare(QString mountPoint)
{
    mountPoint = MountTable::normalizedPath(mountPoint);
    using Unmounted = std::expected<void, QString>;
    if (const std::optional<platform::GvfsMounts::Mount> mount = gvfsMountAt(mountPoint)) {
        QFuture<Unmounted> unmounting = platform::ShareMounter::shared().unmount(*mount);
        co_await QFuture<void>(unmounting);
        const Unmounted unmounted = resultOr(unmounting, Unmounted(std::unexpected(QStringLiteral("The share was not unmounted."))));
        if (unmounted) {
            QCoro::Task<> forgetting = untilGvfsForgets(mount->id);
            co_await std::move(forgetting);
        }
        MountTable::shared().invalidate();
        co_return unmounted;
    }
    const std::optional<MountEntry> entry = MountTable::shared().mountEntry(mountPoint, true);
    if (!entry || entry->isLocal || MountTable::isGvfsRoot(*entry))
        co_return std::nullopt;
    QFuture<Unmounted> unmounting = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [mountPoint]() -> Unmounted {
        QProcess umount;
        umount.setProcessChannelMode(QProcess::MergedChannels);
        // The mount point is one argument of its own, never read by a shell.
        umount.start(QStringLiteral("umount"), {QStringLiteral("--"), mountPoint});
        if (!umount.waitForStarted(5000))
            return std::unexpected(QStringLiteral("umount could not be started."));
        if (!umount.waitForFinished(30000)) {
            umount.kill();
            umount.waitForFinished(5000);
            return std::unexpected(QString::fromLocal8Bit(std::strerror(ETIMEDOUT)));
        }
        if (umount.exitStatus() == QProcess::NormalExit && umount.exitCode() == 0)
            return {};
        const QString line = QString::fromLocal8Bit(umount.readAll()).section(u'\n', 0, 0).trimmed();
        return std::unexpected(line.isEmpty() ? QStringLiteral("umount failed.") : line);
    });
    co_await QFuture<void>(unmounting);
    MountTable::shared().invalidate();
    co_return resultOr(unmounting, Unmounted(std::unexpected(QStringLiteral("The share was not unmounted."))));
}

} // namespace wf
