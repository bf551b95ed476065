#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wf::platform {

QString canonicalPath(const QString &path)
{
    QString absolute = path;
    if (absolute.isEmpty() || !absolute.startsWith(QLatin1Char('/')))
        absolute = QDir::currentPath() + QLatin1Char('/') + absolute;

    QList<QStringView> parts;
    const QStringView view(absolute);
    qsizetype start = 0;
    while (start <= view.size()) {
        qsizetype end = view.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = view.size();
        const QStringView part = view.mid(start, end - start);
        if (part.isEmpty() || part == u".") {
            // nothing
        } else if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else {
            parts.append(part);
        }
        start = end + 1;
    }
    if (parts.isEmpty())
        return QStringLiteral("/");
    QString out;
    out.reserve(absolute.size());
    for (const QStringView part : parts) {
        out += QLatin1Char('/');
        out += part;
    }
    return out;
}

QUrl canonicalUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    return fileUrl(url.toLocalFile());
}

QUrl fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(canonicalPath(path));
}

std::optional<QByteArray> nativePath(const QString &path)
{
    if (path.contains(QChar::ReplacementCharacter) || path.contains(QChar(0)))
        return std::nullopt;
    return path.toUtf8();
}

namespace {

QStringView withoutTrailingSlashes(QStringView path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString lastPathComponent(const QString &path)
{
    const QStringView trimmed = withoutTrailingSlashes(path);
    if (trimmed == u"/")
        return trimmed.toString();
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

QString deletingLastPathComponent(const QString &path)
{
    const QStringView trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.first(slash).toString();
}

QString appendingPathComponent(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isSameOrInside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    if (root == u"/")
        return path.startsWith(QLatin1Char('/'));
    return path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == QLatin1Char('/'));
}

bool isActionablePath(const QString &path)
{
    return nativePath(path).has_value();
}

std::optional<QString> localPath(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return canonicalPath(path);
}

QString decodedName(const char *bytes, qsizetype length)
{
    return QString::fromUtf8(bytes, length);
}

QString resolvingSymlinks(const QString &path)
{
    const QString canonical = canonicalPath(path);
    const std::optional<QByteArray> native = nativePath(canonical);
    if (!native)
        return canonical;
    char *resolved = ::realpath(native->constData(), nullptr);
    if (!resolved)
        return canonical;
    const QString result = decodedName(resolved, qsizetype(std::strlen(resolved)));
    std::free(resolved);
    return result;
}

bool existsWithoutFollowingLinks(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status {};
    return native && ::lstat(native->constData(), &status) == 0;
}

std::expected<void, PosixError> createFileExclusively(const QString &path, const QByteArray &contents)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    const int fd = ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return std::unexpected(PosixError::fromErrno(errno));
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const PosixError error = PosixError::fromErrno(n < 0 ? errno : EIO);
            ::close(fd);
            ::unlink(native->constData()); // only what was created here
            return std::unexpected(error);
        }
        written += n;
    }
    if (::close(fd) != 0) {
        const PosixError error = PosixError::fromErrno(errno);
        ::unlink(native->constData());
        return std::unexpected(error);
    }
    return {};
}

namespace {

QString appFolder(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    const QString dir = base + QLatin1Char('/') + QLatin1String(kBundleIdentifier);
    QDir().mkpath(dir);
    return dir;
}

} // namespace

QString dataDir() { return appFolder(QStandardPaths::GenericDataLocation); }
QString cacheDir() { return appFolder(QStandardPaths::GenericCacheLocation); }
QString configDir() { return appFolder(QStandardPaths::GenericConfigLocation); }

bool ensurePrivateDir(const QString &path, int mode)
{
    const QByteArray native = path.toUtf8();
    if (::mkdir(native.constData(), mode) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 07777) != static_cast<mode_t>(mode) && ::chmod(native.constData(), mode) != 0)
        return false;
    return true;
}

QString runtimeDir()
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!base.isEmpty()) {
        const QString dir = base + QStringLiteral("/wrenfold");
        if (ensurePrivateDir(dir))
            return dir;
    }
    const QString fallback = cacheDir() + QStringLiteral("/run");
    return ensurePrivateDir(fallback) ? fallback : QString();
}

QString scratchDir()
{
    const QString run = runtimeDir();
    if (!run.isEmpty()) {
        const QString dir = run + QStringLiteral("/tmp");
        if (ensurePrivateDir(dir))
            return dir;
    }
    const QString dir = cacheDir() + QStringLiteral("/tmp");
    return ensurePrivateDir(dir) ? dir : QString();
}

} // namespace wf::platform
