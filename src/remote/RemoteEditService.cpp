#include "remote/RemoteEditService.h"

#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/Beep.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/TimeSource.h"
#include "remote/AwaitedResult.h"
#include "remote/FileSaveWatcher.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteUpload.h"
#include "remote/ServerActivityLog.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QDateTime>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcRemoteCopies, "remote.copies")

QString RemoteEditService::temporaryRoot()
{
    return platform::cacheDir() + QStringLiteral("/WrenfoldRemote");
}

std::expected<QUrl, platform::PosixError> RemoteEditService::temporaryURL(const QString &serverPath)
{
    const QString root = temporaryRoot();
    errno = 0;
    if (!platform::ensurePrivateDir(root))
        return std::unexpected(platform::PosixError::fromErrno(errno ? errno : EACCES));
    const QString folder = platform::appendingPathComponent(root, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    if (::mkdir(native->constData(), 0700) != 0)
        return std::unexpected(platform::PosixError::fromErrno(errno));
    // The name comes from a server: one that could leave the folder is not used.
    QString name = platform::lastPathComponent(serverPath);
    if (!platform::isSafeChildName(name))
        name = QStringLiteral("download");
    return platform::fileUrl(platform::appendingPathComponent(folder, name));
}

void RemoteEditService::removeTemporaryCopy(const QUrl &copy)
{
    const std::optional<QString> path = platform::localPath(copy);
    const QString folder = path ? platform::deletingLastPathComponent(*path) : QString();
    if (!path || platform::deletingLastPathComponent(folder) != platform::canonicalPath(temporaryRoot()) || folder == *path) {
        qCWarning(lcRemoteCopies) << "not a temporary copy, left alone:" << copy;
        return;
    }
    removeCopyFolder(folder);
}

namespace {

// The time of the unsent mark in `folder`, when it has one.
std::optional<qint64> unsentMarkTime(const QString &folder)
{
    const std::optional<QByteArray> native = platform::nativePath(folder + u'/' + QLatin1String(RemoteEditService::kUnsentMark));
    struct stat st {};
    if (!native || ::lstat(native->constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec);
}

} // namespace

void RemoteEditService::removeOldCopies()
{
    const QString root = temporaryRoot();
    const std::optional<QByteArray> native = platform::nativePath(root);
    DIR *listing = native ? ::opendir(native->constData()) : nullptr;
    if (!listing)
        return;
    QStringList entries;
    {
        const std::unique_ptr<DIR, int (*)(DIR *)> closer(listing, ::closedir);
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries << platform::pathFromNative(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        }
    }
    const qint64 oldest = QDateTime::currentSecsSinceEpoch() - qint64(kKeptUnsentDays) * 86400;
    for (const QString &name : std::as_const(entries)) {
        const QString path = platform::appendingPathComponent(root, name);
        // A copy whose changes never reached the server is the person's work: kept a while.
        if (const std::optional<qint64> marked = unsentMarkTime(path); marked && *marked > oldest)
            continue;
        const std::optional<QByteArray> entry = platform::nativePath(path);
        struct stat st {};
        if (!entry || ::lstat(entry->constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            removeCopyFolder(path);
        else
            (void)::unlink(entry->constData());
    }
}

void RemoteEditService::removeCopyFolder(const QString &folder)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    const int fd = native ? ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0)
        return;
    // Only what a copy holds: files and links, unlinked without being followed.
    if (DIR *listing = ::fdopendir(fd)) {
        const std::unique_ptr<DIR, int (*)(DIR *)> closer(listing, ::closedir);
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                (void)::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    } else {
        ::close(fd);
    }
    if (::rmdir(native->constData()) != 0)
        qCInfo(lcRemoteCopies) << "temporary copy folder kept:" << folder << ::strerror(errno);
}

RemoteEditService::RemoteEditService() : m_time(platform::TimeSource::system())
{
    resetForTesting();
}

RemoteEditService &RemoteEditService::shared()
{
    static RemoteEditService instance;
    return instance;
}

namespace {

using Tone = IslandNoticeService::Tone;

QString serverPath(const QUrl &remote)
{
    const QString path = remote.path();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QUrl folderOf(const QUrl &remote)
{
    return remote.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

QString copyFolderOf(const QUrl &local)
{
    return platform::deletingLastPathComponent(local.toLocalFile());
}

// The mark that keeps a copy with unsent changes through the launch clean-up: the server file
// (never its password) and when its changes were first kept.
void markUnsent(const RemoteEditService::Edit &edit)
{
    const QString mark = copyFolderOf(edit.local) + u'/' + QLatin1String(RemoteEditService::kUnsentMark);
    if (QFile::exists(mark))
        return;
    QFile file(mark);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.write(edit.remote.toString(QUrl::RemovePassword).toUtf8() + '\n'
                   + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + '\n');
    }
}

void clearUnsent(const RemoteEditService::Edit &edit)
{
    QFile::remove(copyFolderOf(edit.local) + u'/' + QLatin1String(RemoteEditService::kUnsentMark));
}

QString randomToken()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

QString RemoteEditService::Edit::name() const
{
    return remote.fileName();
}

RemoteEditService::Stamp RemoteEditService::stampOf(const QUrl &local)
{
    const std::optional<QByteArray> native = platform::nativePath(local.toLocalFile());
    struct stat st {};
    if (!native || ::stat(native->constData(), &st) != 0)
        return {};
    Stamp stamp;
    stamp.size = qint64(st.st_size);
    stamp.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
    stamp.nanoseconds = st.st_mtim.tv_nsec % 1'000'000;
    return stamp;
}

QCoro::Task<std::expected<RemoteEditService::Stamp, RemoteError>> RemoteEditService::serverStamp(QUrl remote)
{
    using Answer = std::expected<Stamp, RemoteError>;
    const QString path = serverPath(remote);
    QCoro::Task<Answer> asking = RemoteSessionRegistry::shared().withSession<Stamp>(
        remote, [path](std::shared_ptr<RemoteSession> session) -> QCoro::Task<Answer> {
            QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> sizing = awaitedResult(session->size(path));
            const std::expected<std::optional<qint64>, RemoteError> size = co_await std::move(sizing);
            if (!size)
                co_return std::unexpected(size.error());
            Stamp stamp;
            stamp.size = *size;
            stamp.modified = co_await session->modificationDate(path);
            co_return stamp;
        });
    co_return co_await std::move(asking);
}

QCoro::Task<std::expected<void, RemoteError>> RemoteEditService::open(FileItem item, QPointer<BrowserState> pane)
{
    const QUrl url = item.url;
    if (const std::shared_ptr<Edit> known = m_edits.value(url); known && stampOf(known->local).isKnown()) {
        // A copy with unsent changes always opens as it is; an unchanged one only while the
        // server's copy is the one it was made from.
        const bool unchanged = stampOf(known->local) == known->uploaded;
        QCoro::Task<std::expected<Stamp, RemoteError>> asking = serverStamp(url);
        const Stamp server = (co_await std::move(asking)).value_or(Stamp());
        if (!(unchanged && server != known->server)) {
            if (openLocally)
                openLocally(known->local);
            co_return std::expected<void, RemoteError>();
        }
    }
    const QString path = serverPath(url);
    QCoro::Task<std::expected<QUrl, RemoteError>> downloading = RemoteSessionRegistry::shared().withSession<QUrl>(
        url, [path](std::shared_ptr<RemoteSession> session) { return awaitedResult(session->download(path)); });
    const std::expected<QUrl, RemoteError> local = co_await std::move(downloading);
    if (!local)
        co_return std::unexpected(local.error());
    // A phone's file is only looked at: nothing goes back.
    if (isDeviceLocation(url)) {
        if (openLocally)
            openLocally(*local);
        co_return std::expected<void, RemoteError>();
    }
    QCoro::Task<std::expected<Stamp, RemoteError>> asking = serverStamp(url);
    const Stamp server = (co_await std::move(asking)).value_or(Stamp());
    forget(url);
    const std::shared_ptr<Edit> edit = makeEdit(url, *local, server, pane);
    if (openLocally)
        openLocally(edit->local);
    co_return std::expected<void, RemoteError>();
}

std::shared_ptr<RemoteEditService::Edit> RemoteEditService::makeEdit(const QUrl &remote, const QUrl &local, Stamp server,
                                                                     QPointer<BrowserState> pane)
{
    auto edit = std::make_shared<Edit>();
    edit->remote = remote;
    edit->local = local;
    edit->uploaded = stampOf(local);
    edit->server = std::move(server);
    edit->pane = pane;
    edit->token = randomToken();
    std::weak_ptr<Edit> weak = edit;
    edit->watcher = std::make_shared<FileSaveWatcher>(local, [this, weak] {
        if (const std::shared_ptr<Edit> heard = weak.lock())
            scheduleUpload(heard);
    });
    m_edits.insert(remote, edit);
    return edit;
}

void RemoteEditService::forget(const QUrl &remote)
{
    // Its old copy stays on disk until a later launch's clean-up.
    if (const std::shared_ptr<Edit> old = m_edits.take(remote)) {
        if (old->settle)
            old->settle->cancel();
        old->settle.reset();
        if (old->watcher)
            old->watcher->stop();
    }
}

QList<std::shared_ptr<RemoteEditService::Edit>> RemoteEditService::edits() const
{
    // By server file, so that the quit's uploads go in a stable order.
    QList<std::shared_ptr<Edit>> edits = m_edits.values();
    std::ranges::sort(edits, {}, [](const std::shared_ptr<Edit> &edit) { return edit->remote.toString(); });
    return edits;
}

bool RemoteEditService::isPending(const Edit &edit) const
{
    const Stamp now = stampOf(edit.local);
    if (!now.isKnown() || (edit.declined && *edit.declined == now))
        return false;
    return edit.uploading || now != edit.uploaded;
}

QStringList RemoteEditService::pendingUploadNames() const
{
    QStringList names;
    for (const std::shared_ptr<Edit> &edit : m_edits) {
        if (isPending(*edit))
            names << edit->name();
    }
    std::sort(names.begin(), names.end());
    return names;
}

void RemoteEditService::heard(const std::shared_ptr<Edit> &edit)
{
    const Stamp now = stampOf(edit->local);
    if (now.isKnown() && now != edit->uploaded)
        markUnsent(*edit);
}

void RemoteEditService::scheduleUpload(std::shared_ptr<Edit> edit)
{
    if (!edit)
        return;
    heard(edit);
    if (edit->uploading)
        return; // the end of the upload looks again
    if (edit->settle)
        edit->settle->cancel();
    const platform::CancelToken settle;
    edit->settle = settle;
    std::weak_ptr<Edit> weak = edit;
    auto waiting = [](RemoteEditService *service, std::weak_ptr<Edit> weak, platform::CancelToken settle,
                      std::shared_ptr<platform::TimeSource> time) -> QCoro::Task<> {
        QCoro::Task<> quiet = platform::delay(time, kSettleDelay);
        co_await std::move(quiet);
        const std::shared_ptr<Edit> edit = weak.lock();
        if (settle.isCancelled() || !edit)
            co_return;
        edit->settle.reset();
        QCoro::Task<> uploading = service->upload(edit, false);
        co_await std::move(uploading);
    };
    QCoro::Task<> started = waiting(this, weak, settle, m_time);
}

QCoro::Task<> RemoteEditService::upload(std::shared_ptr<Edit> edit, bool force)
{
    if (!edit || m_edits.value(edit->remote) != edit || edit->uploading)
        co_return;
    const Stamp start = stampOf(edit->local);
    if (!start.isKnown() || start == edit->uploaded)
        co_return;
    if (!force && edit->setAside && *edit->setAside == start)
        co_return;
    edit->uploading = true;
    if (!force) {
        QCoro::Task<std::expected<Stamp, RemoteError>> checking = serverStamp(edit->remote);
        const std::expected<Stamp, RemoteError> now = co_await std::move(checking);
        if (!now) {
            // Whether the server's copy changed is not known: nothing is replaced on a guess.
            edit->setAside = start;
            showFailure(edit, now.error());
            finishUpload(edit, start);
            co_return;
        }
        if (now->isKnown() && edit->server.isKnown() && *now != edit->server) {
            edit->setAside = start;
            showConflict(edit);
            finishUpload(edit, start);
            co_return;
        }
    }

    // A short upload shows no progress notice.
    const platform::CancelToken slow;
    auto announcing = [](std::weak_ptr<Edit> weak, platform::CancelToken slow, std::shared_ptr<platform::TimeSource> time) -> QCoro::Task<> {
        QCoro::Task<> waiting = platform::delay(time, kSlowUploadDelay);
        co_await std::move(waiting);
        const std::shared_ptr<Edit> edit = weak.lock();
        if (slow.isCancelled() || !edit)
            co_return;
        IslandNoticeService::Notice notice;
        notice.id = QUuid::createUuid();
        notice.tone = Tone::accent;
        notice.symbol = QStringLiteral("arrow.up");
        //: Island notice: a file edited from a server is being sent back
        notice.title = QCoreApplication::translate("RemoteEditService", "Uploading “%1”…").arg(edit->name());
        notice.subtitle = serverLabel(edit->remote);
        notice.autoDismiss = 60;
        notice.state = edit->pane;
        IslandNoticeService::shared().show(notice);
    };
    QCoro::Task<> announced = announcing(edit, slow, m_time);

    UploadPlacement placement;
    placement.mayReplace = true;
    placement.token = edit->token;
    placement.logKey = remoteServerKey(edit->remote).value_or(QString());
    placement.logName = serverLabel(edit->remote);
    const QUrl local = edit->local;
    const QString path = serverPath(edit->remote);
    QCoro::Task<std::expected<void, RemoteError>> sending = RemoteSessionRegistry::shared().withSession<void>(
        edit->remote, [local, path, placement](std::shared_ptr<RemoteSession> session) {
            return uploadViaTemporaryName(std::move(session), local, path, placement);
        });
    const std::expected<void, RemoteError> sent = co_await std::move(sending);
    slow.cancel();
    if (sent) {
        edit->uploaded = start;
        edit->setAside.reset();
        QCoro::Task<std::expected<Stamp, RemoteError>> rereading = serverStamp(edit->remote);
        edit->server = (co_await std::move(rereading)).value_or(Stamp());
        if (stampOf(edit->local) == start)
            clearUnsent(*edit);
        IslandNoticeService::Notice notice;
        notice.id = QUuid::createUuid();
        notice.tone = Tone::positive;
        notice.symbol = QStringLiteral("checkmark");
        //: Island notice: an edited remote file was uploaded
        notice.title = QCoreApplication::translate("RemoteEditService", "Saved “%1” to the server").arg(edit->name());
        notice.subtitle = serverLabel(edit->remote);
        notice.autoDismiss = 4;
        notice.state = edit->pane;
        IslandNoticeService::shared().show(notice);
        if (!edit->pane.isNull() && reloadPane)
            reloadPane(edit->pane, folderOf(edit->remote));
    } else {
        edit->setAside = start;
        showFailure(edit, sent.error());
    }
    finishUpload(edit, start);
}

void RemoteEditService::finishUpload(const std::shared_ptr<Edit> &edit, const Stamp &start)
{
    edit->uploading = false;
    // Saved again while the upload ran: that state goes too.
    if (m_edits.value(edit->remote) == edit && stampOf(edit->local) != start)
        scheduleUpload(edit);
}

void RemoteEditService::showFailure(const std::shared_ptr<Edit> &edit, const RemoteError &error)
{
    const QString name = edit->name();
    const QString label = serverLabel(edit->remote);
    std::weak_ptr<Edit> weak = edit;
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark");
    //: Island notice: uploading an edited remote file failed
    notice.title = QCoreApplication::translate("RemoteEditService", "Couldn’t save “%1” to the server").arg(name);
    notice.subtitle = RemoteFailure::oneLine(error);
    //: Island button: retry uploading an edited remote file
    notice.primary = IslandNoticeService::Action{QCoreApplication::translate("RemoteEditService", "Try Again"), [this, weak] { retry(std::weak_ptr<Edit>(weak)); }};
    //: Island button: reveal the local copy of a remote file that could not be uploaded
    notice.secondary = IslandNoticeService::Action{QCoreApplication::translate("RemoteEditService", "Show Copy"), [this, weak] {
                                                       // Dismissing destroys this very handler: what it needs is copied first.
                                                       const std::shared_ptr<Edit> edit = weak.lock();
                                                       RemoteEditService *service = this;
                                                       IslandNoticeService::shared().dismissNotice();
                                                       if (edit && service->revealCopy)
                                                           service->revealCopy(edit->local);
                                                   }};
    notice.state = edit->pane;
    IslandNoticeService::shared().show(notice);
    //: Server activity log: an edited file could not be uploaded; the file name, the server, the failure, where the copy is
    const QString line = QCoreApplication::translate("RemoteEditService", "Couldn’t save “%1” to %2: %3. Your edited copy is kept at %4.")
                             .arg(name, label, RemoteFailure::oneLine(error), edit->local.toLocalFile());
    ServerActivityLog::shared().note(remoteServerKey(edit->remote).value_or(QString()), label, line);
}

void RemoteEditService::showConflict(const std::shared_ptr<Edit> &edit)
{
    std::weak_ptr<Edit> weak = edit;
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark");
    //: Island notice: a remote file was modified by someone else while it was being edited
    notice.title = QCoreApplication::translate("RemoteEditService", "“%1” changed on the server").arg(edit->name());
    //: Island notice detail for a remote edit conflict
    notice.subtitle = QCoreApplication::translate("RemoteEditService", "Your changes are not uploaded yet.");
    //: Island button: overwrite the server's version with the edited copy
    notice.primary = IslandNoticeService::Action{QCoreApplication::translate("RemoteEditService", "Replace"), [this, weak] { retry(std::weak_ptr<Edit>(weak)); }};
    //: Island button: keep the server's version of an edited file
    notice.secondary = IslandNoticeService::Action{QCoreApplication::translate("RemoteEditService", "Don’t Upload"), [this, weak] {
                                                       const std::shared_ptr<Edit> edit = weak.lock();
                                                       RemoteEditService *service = this;
                                                       IslandNoticeService::shared().dismissNotice();
                                                       service->declineUpload(edit);
                                                   }};
    notice.state = edit->pane;
    IslandNoticeService::shared().show(notice);
}

void RemoteEditService::retry(std::weak_ptr<Edit> weak)
{
    // The button's handler goes with the notice: `weak` is this call's own copy.
    const std::shared_ptr<Edit> edit = weak.lock();
    IslandNoticeService::shared().dismissNotice();
    if (edit) {
        QCoro::Task<> uploading = upload(edit, true);
    }
}

void RemoteEditService::declineUpload(const std::shared_ptr<Edit> &edit)
{
    if (edit)
        edit->declined = edit->setAside;
}

QString RemoteEditService::serverLabel(const QUrl &remote)
{
    // The saved server's name, else the host as the URL writes it.
    if (const std::optional<QString> key = remoteServerKey(remote)) {
        for (const RemoteConnection &connection : ServerStore::shared().connections()) {
            if (connection.sessionKey() == *key)
                return connection.displayName();
        }
    }
    return bracketedHost(remote);
}

void RemoteEditService::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_time = time ? std::move(time) : platform::TimeSource::system();
}

void RemoteEditService::resetForTesting()
{
    for (const std::shared_ptr<Edit> &edit : std::as_const(m_edits)) {
        if (edit->settle)
            edit->settle->cancel();
        if (edit->watcher)
            edit->watcher->stop();
    }
    m_edits.clear();
    openLocally = {};
    revealCopy = [](const QUrl &) { platform::beep(); };
    reloadPane = {};
}

} // namespace wf
