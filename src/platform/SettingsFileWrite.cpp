#include "platform/SettingsFileWrite.h"

#include "platform/Paths.h"
#include "platform/PosixError.h"

#include <QtCore/QFile>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> resolvedTarget(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        char buffer[4096];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length < 0)
            return path; // not a link (or not there): this is the file
        if (size_t(length) >= sizeof buffer)
            return std::nullopt;
        std::string next(buffer, size_t(length));
        path = next.starts_with('/') ? next : folderOf(path) + "/" + next;
    }
    return std::nullopt;
}

/// The process's umask, read without changing it (umask(2) alone cannot, and would race with
/// other threads creating files).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
        }
    }
    return 022;
}

/// Makes `folder` and the folders above it that are missing, each new one with `mode`.
std::optional<int> makeFolders(const std::string &folder, mode_t mode)
{
    struct stat existing {};
    if (folder.empty() || ::stat(folder.c_str(), &existing) == 0)
        return std::nullopt;
    if (errno != ENOENT)
        return errno;
    if (const std::string parent = folderOf(folder); parent != folder) {
        if (const std::optional<int> error = makeFolders(parent, mode))
            return error;
    }
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return errno;
    return std::nullopt;
}

} // namespace

std::optional<QString> resolvedLinkTarget(const QString &path)
{
    const std::optional<QByteArray> bytes = nativePath(path);
    if (!bytes)
        return std::nullopt;
    const std::optional<std::string> target = resolvedTarget(bytes->toStdString());
    if (!target)
        return std::nullopt;
    return pathFromNative(QByteArray::fromStdString(*target));
}

std::optional<QString> replaceSettingsFile(const QString &path, const QByteArray &bytes, std::optional<mode_t> newFileMode,
                                           std::optional<mode_t> newFolderMode)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native || native->isEmpty())
        return PosixError::fromErrno(ENOENT).description;
    const std::optional<std::string> target = resolvedTarget(native->toStdString());
    if (!target)
        return PosixError::fromErrno(ELOOP).description;
    const std::string folder = folderOf(*target);
    if (const std::optional<int> error = makeFolders(folder, newFolderMode.value_or(0777 & ~currentUmask())))
        return PosixError::fromErrno(*error).description;

    std::optional<mode_t> mode;
    struct stat existing {};
    if (::stat(target->c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;
    else if (errno != ENOENT)
        return PosixError::fromErrno(errno).description;

    std::string temporary = folder + "/." + nameOf(*target) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return PosixError::fromErrno(errno).description;
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return PosixError::fromErrno(error).description;
    };
    if (::fchmod(fd, mode.value_or(newFileMode.value_or(0666 & ~currentUmask()))) != 0)
        return fail(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : EIO);
        done += written;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return PosixError::fromErrno(error).description;
    }
    if (::rename(temporary.c_str(), target->c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return PosixError::fromErrno(error).description;
    }
    return std::nullopt;
}

} // namespace wf::platform
