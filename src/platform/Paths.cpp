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

namespace {

// Whether an absolute path has no empty, "." or ".." component and no trailing "/": most
// paths asked about are, and one scan spares rebuilding them.
bool isCanonical(QStringView path)
{
    // One pass over the units: every component begins after a '/' and must not be empty, "."
    // or "..". Every path a file operation touches comes through here, item by item.
    const char16_t *units = path.utf16();
    const qsizetype size = path.size();
    if (size == 0 || units[0] != u'/')
        return false;
    if (size == 1)
        return true;
    if (units[size - 1] == u'/')
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] != u'/')
            continue;
        const qsizetype rest = size - i - 1; // at least 1: the path does not end in '/'
        if (units[i + 1] == u'/')
            return false;
        if (units[i + 1] == u'.') {
            if (rest == 1 || units[i + 2] == u'/')
                return false;
            if (units[i + 2] == u'.' && (rest == 2 || units[i + 3] == u'/'))
                return false;
        }
    }
    return true;
}

} // namespace

QString canonicalPath(const QString &path)
{
    if (isCanonical(path))
        return path;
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
    if (const std::optional<QString> path = localPath(url))
        return fileUrl(*path);
    return url;
}

namespace {

// A byte of a name that is not UTF-8 is kept as one of these lone surrogates.
constexpr char16_t kFirstKeptByte = 0xDC80;
constexpr char16_t kLastKeptByte = 0xDCFF;

bool isKeptByte(QChar c)
{
    return c.unicode() >= kFirstKeptByte && c.unicode() <= kLastKeptByte;
}

bool holdsSurrogate(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none (overlong forms,
// encoded surrogates and values past U+10FFFF included).
int validSequenceLength(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - at < length || at[1] < low || at[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// A path's bytes as a URL writes them: every byte that is not UTF-8 stays percent-encoded as
// itself, where QUrl's own encoding of text would turn it into U+FFFD.
QString percentEncodedPath(const QString &path)
{
    return QString::fromLatin1(nativePath(path).value_or(QByteArray()).toPercentEncoding("/!$&'()*+,;=:@~"));
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *end = at + bytes.size();
    while (at < end) {
        const int length = validSequenceLength(at, end);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QUrl fileUrl(const QString &path)
{
    const QString canonical = canonicalPath(path);
    if (!holdsSurrogate(canonical))
        return QUrl::fromLocalFile(canonical);
    if (!nativePath(canonical))
        return QUrl(); // names no file
    return QUrl::fromEncoded("file://" + percentEncodedPath(canonical).toLatin1(), QUrl::StrictMode);
}

QString pathFromNative(const char *bytes, qsizetype length)
{
    if (QByteArrayView(bytes, length).isValidUtf8())
        return QString::fromUtf8(bytes, length);
    QString out;
    out.reserve(length);
    const auto *at = reinterpret_cast<const unsigned char *>(bytes);
    const auto *end = at + length;
    while (at < end) {
        const int valid = validSequenceLength(at, end);
        if (valid == 0) {
            out += QChar(char16_t(kFirstKeptByte + (*at - 0x80)));
            ++at;
        } else {
            out += QString::fromUtf8(reinterpret_cast<const char *>(at), valid);
            at += valid;
        }
    }
    return out;
}

QString pathFromNative(const QByteArray &bytes)
{
    return pathFromNative(bytes.constData(), bytes.size());
}

std::optional<QByteArray> nativePath(const QString &path)
{
    if (path.contains(QChar(0)))
        return std::nullopt;
    if (!holdsSurrogate(path))
        return path.toUtf8();
    QByteArray out;
    out.reserve(path.size() * 3);
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = path.at(i);
        if (c.isHighSurrogate() && i + 1 < size && path.at(i + 1).isLowSurrogate()) {
            out += QStringView(path).mid(i, 2).toUtf8();
            ++i;
        } else if (isKeptByte(c)) {
            out += char(c.unicode() - kFirstKeptByte + 0x80);
        } else if (c.isSurrogate()) {
            return std::nullopt;
        } else {
            out += QStringView(&c, 1).toUtf8();
        }
    }
    return out;
}

QString displayText(const QString &path)
{
    if (!holdsSurrogate(path))
        return path;
    QString out = path;
    const qsizetype size = out.size();
    for (qsizetype i = 0; i < size; ++i) {
        // The low half of a pair can fall in the kept bytes' range too (U+1F4C1 is
        // U+D83D U+DCC1): a pair is one character, and only a unit outside one is a byte.
        if (out.at(i).isHighSurrogate() && i + 1 < size && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (isKeptByte(out.at(i)))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString mappedAroundKeptBytes(QStringView text, const std::function<QString(const QString &run)> &map)
{
    QString out;
    out.reserve(text.size());
    qsizetype run = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i; // a pair is one character
            continue;
        }
        if (!c.isSurrogate())
            continue;
        if (i > run)
            out += map(text.mid(run, i - run).toString());
        out += c;
        run = i + 1;
    }
    if (run < size)
        out += map(text.mid(run).toString());
    return out;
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

QString lastPathComponentSharing(const QString &path)
{
    const qsizetype from = path.lastIndexOf(QLatin1Char('/')) + 1;
    if (from == 0)
        return path; // no folder part: the name is the whole text
    if (from >= path.size())
        return lastPathComponent(path);
    // A copy of the path's data pointer (one more reference to its characters), narrowed to
    // the tail: the text ends where the path's does, so it stays terminated as QString wants.
    QString::DataPointer tail = path.data_ptr();
    tail.setBegin(tail.data() + from);
    tail.size -= from;
    return QString(std::move(tail));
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
    // Made at its exact size: appending to a copy of the folder would leave the growth room
    // of an append in every path, which a listing keeps in each of its records' URLs.
    const bool slash = !folder.endsWith(QLatin1Char('/'));
    QString path;
    path.reserve(folder.size() + (slash ? 1 : 0) + name.size());
    path.append(folder);
    if (slash)
        path.append(QLatin1Char('/'));
    path.append(name);
    return path;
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

namespace {

/// This computer's host name as gethostname() gives it, read once: it names the machine in a
/// file URL another program wrote ("file://ann-laptop/home/ann/a.txt").
const QString &ownHostName()
{
    static const QString name = [] {
        char buffer[256] = {};
        if (::gethostname(buffer, sizeof buffer - 1) != 0)
            return QString();
        return QString::fromLocal8Bit(buffer);
    }();
    return name;
}

bool namesThisComputer(const QString &host)
{
    if (host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QString &own = ownHostName();
    return !own.isEmpty() && host.compare(own, Qt::CaseInsensitive) == 0;
}

} // namespace

bool isOtherComputerFileUrl(const QUrl &url)
{
    return url.isLocalFile() && !namesThisComputer(url.host());
}

bool isRefusedFileUrl(const QUrl &url)
{
    return url.isLocalFile() && !localPath(url);
}

std::optional<QString> localPath(const QUrl &url)
{
    // A host other than this computer is not a path here: Qt's reading of "file://tmp/x.txt"
    // is "//tmp/x.txt", which folds to /tmp/x.txt, a file the URL never named.
    if (!url.isLocalFile() || !namesThisComputer(url.host()))
        return std::nullopt;
    // A file has no port and no user: such an address names a service, not a file here.
    if (url.port() != -1 || !url.userInfo().isEmpty())
        return std::nullopt;
    // A "/" escaped inside a name cannot be a file name; unescaped, it would name another file.
    // Nor can a NUL, which would end the name early.
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.contains(u"%2F", Qt::CaseInsensitive) || encoded.contains(u"%00"))
        return std::nullopt;
    // The path as the URL encodes it, so that a byte that is not UTF-8 comes back as itself
    // instead of as U+FFFD.
    const QString path = urlPath(url);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return canonicalPath(path);
}

QString localPathOrEmpty(const QUrl &url)
{
    return localPath(url).value_or(QString());
}

QString urlPath(const QUrl &url)
{
    return pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

void setUrlPath(QUrl &url, const QString &path)
{
    if (!holdsSurrogate(path)) {
        url.setPath(path, QUrl::DecodedMode);
        return;
    }
    url.setPath(percentEncodedPath(path), QUrl::TolerantMode);
}

QString urlFileName(const QUrl &url)
{
    const QString path = urlPath(url);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString decodedName(const char *bytes, qsizetype length)
{
    return displayText(pathFromNative(bytes, length));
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
    const QString result = pathFromNative(resolved, qsizetype(std::strlen(resolved)));
    std::free(resolved);
    return result;
}

bool existsWithoutFollowingLinks(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status {};
    return native && ::lstat(native->constData(), &status) == 0;
}

namespace {

/// Writes all of `contents` to `fd`; errno's error, or EIO for a write that took nothing.
std::expected<void, PosixError> writeWhole(int fd, const QByteArray &contents)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::unexpected(PosixError::fromErrno(n < 0 ? errno : EIO));
        written += n;
    }
    return {};
}

/// The file written whole while it has no name, then given `native` in one step: a process
/// killed meanwhile leaves nothing, where a named file would stay empty or cut short (a Trash
/// info file so left holds no way back and blocks its name). None when the file system makes
/// no unnamed files or the process table is not mounted: the caller writes the named file.
std::optional<std::expected<void, PosixError>> createWholeFile(const QByteArray &native, const QByteArray &contents)
{
#ifdef O_TMPFILE
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? native.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    std::expected<void, PosixError> made = writeWhole(fd, contents);
    if (made) {
        // The unnamed file is linked by its descriptor's entry; the name must still be free.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native.constData(), AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
                ::close(fd);
                return std::nullopt;
            }
            made = std::unexpected(PosixError::fromErrno(error));
        }
    }
    ::close(fd);
    return made;
#else
    (void)native;
    (void)contents;
    return std::nullopt;
#endif
}

} // namespace

std::expected<void, PosixError> createFileExclusively(const QString &path, const QByteArray &contents)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    if (std::optional<std::expected<void, PosixError>> whole = createWholeFile(*native, contents))
        return *whole;
    const int fd = ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return std::unexpected(PosixError::fromErrno(errno));
    if (const std::expected<void, PosixError> written = writeWhole(fd, contents); !written) {
        ::close(fd);
        ::unlink(native->constData()); // only what was created here
        return written;
    }
    if (::close(fd) != 0) {
        const PosixError error = PosixError::fromErrno(errno);
        ::unlink(native->constData());
        return std::unexpected(error);
    }
    return {};
}

std::expected<int, PosixError> openExistingForWriting(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    int fd = -1;
    do
        fd = ::open(native->constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(PosixError::fromErrno(errno));
    return fd;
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
    const std::optional<QByteArray> nativeOrNone = nativePath(path);
    if (!nativeOrNone)
        return false;
    const QByteArray &native = *nativeOrNone;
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

QString instanceSocketPath()
{
    return runtimeDir() + QStringLiteral("/instance");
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
