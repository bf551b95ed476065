#include "remote/RemoteEditService.h"

#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/StandInCalls.h"
#include "platform/TimeSource.h"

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

RemoteEditService::RemoteEditService() : m_time(platform::TimeSource::system()) { }

RemoteEditService &RemoteEditService::shared()
{
    static RemoteEditService instance;
    return instance;
}

void RemoteEditService::removeOldCopies()
{
    platform::StandInCalls::record(QStringLiteral("RemoteEditService::removeOldCopies()"));
}

QStringList RemoteEditService::pendingUploadNames() const
{
    QStringList names;
    for (const std::shared_ptr<Edit> &edit : m_edits) {
        if (edit->hasUnsentChanges)
            names << edit->name;
    }
    std::sort(names.begin(), names.end());
    return names;
}

QCoro::Task<> RemoteEditService::upload(std::shared_ptr<Edit> edit)
{
    if (!edit || !edit->hasUnsentChanges)
        co_return;
    platform::StandInCalls::record(QStringLiteral("RemoteEditService::upload(%1)").arg(edit->name));
    const UploadScript script = m_scripts.value(edit->name);
    edit->uploading = true;
    if (script.duration > std::chrono::nanoseconds::zero()) {
        QCoro::Task<> transfer = platform::delay(m_time, script.duration);
        co_await std::move(transfer);
    }
    edit->uploading = false;
    if (!script.fails)
        edit->hasUnsentChanges = false;
}

std::shared_ptr<RemoteEditService::Edit> RemoteEditService::addEditForTesting(const QString &name, UploadScript script)
{
    auto edit = std::make_shared<Edit>();
    edit->name = name;
    m_edits << edit;
    m_scripts.insert(name, script);
    return edit;
}

void RemoteEditService::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_time = time ? std::move(time) : platform::TimeSource::system();
}

void RemoteEditService::resetForTesting()
{
    m_edits.clear();
    m_scripts.clear();
}

} // namespace wf
