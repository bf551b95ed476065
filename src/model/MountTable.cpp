#include "model/MountTable.h"

#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <atomic>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace wf {

namespace {

std::atomic<MountTable *> g_override{nullptr};

// mountinfo writes space, tab, newline and backslash in names as "\" and three octal digits.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out.append(char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString decoded(QByteArrayView field)
{
    const QByteArray raw = unescaped(field);
    return platform::decodedName(raw.constData(), raw.size());
}

// A mount point keeps every byte, so that a path below it compares equal to it.
QString decodedPath(QByteArrayView field)
{
    return platform::pathFromNative(unescaped(field));
}

QByteArray readWhole(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return {};
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // procfs reports size 0: read until the end.
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return data;
}

} // namespace

MountTable::MountTable(QString mountInfoPath, Clock clock)
    : m_mountInfoPath(std::move(mountInfoPath)), m_clock(std::move(clock))
{
}

MountTable::~MountTable()
{
    MountTable *self = this;
    g_override.compare_exchange_strong(self, nullptr);
}

MountTable &MountTable::shared()
{
    if (MountTable *table = g_override.load())
        return *table;
    static MountTable system;
    return system;
}

void MountTable::setShared(MountTable *table)
{
    g_override.store(table);
}

QString MountTable::normalizedPath(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

std::vector<MountEntry> MountTable::parseMountInfo(const QByteArray &text)
{
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue":
    // the mount point is the fifth field; optional fields run up to a lone "-", after which
    // comes the file-system type, then the source.
    std::vector<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 7)
            continue;
        qsizetype separator = -1;
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields[i] == "-") {
                separator = i;
                break;
            }
        }
        if (separator < 0 || separator + 1 >= fields.size() || fields[4].isEmpty())
            continue;
        const QString source = separator + 2 < fields.size() ? decoded(fields[separator + 2]) : QString();
        entries.push_back({decodedPath(fields[4]), decoded(fields[separator + 1]), source});
    }
    return entries;
}

bool MountTable::isNetworkFileSystem(const QString &type)
{
    // GIO-mounted shares (smb://, sftp://, dav://) appear below the gvfsd-fuse mount.
    static const QStringList kNetworkTypes = {
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),           QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),          QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.rclone"), QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("davfs"),
        QStringLiteral("9p"),         QStringLiteral("ceph"),
    };
    return kNetworkTypes.contains(type);
}

std::chrono::nanoseconds MountTable::bootTime()
{
    return platform::bootTime();
}

void MountTable::readIfStale(bool refresh)
{
    const std::chrono::nanoseconds now = m_clock();
    if (!refresh && m_readAt && now - *m_readAt <= kCacheLifetime)
        return;
    m_entries = parseMountInfo(readWhole(m_mountInfoPath));
    m_cached.clear();
    for (const MountEntry &entry : m_entries) {
        if (!isNetworkFileSystem(entry.fileSystemType))
            continue;
        const QString point = normalizedPath(entry.mountPoint);
        if (point != QLatin1String("/"))
            m_cached.append(point);
    }
    m_readAt = now;
}

QStringList MountTable::networkMountPoints(bool refresh)
{
    std::lock_guard guard(m_lock);
    readIfStale(refresh);
    return m_cached;
}

std::optional<MountEntry> MountTable::mountEntry(const QString &path, bool refresh)
{
    std::lock_guard guard(m_lock);
    readIfStale(refresh);
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (normalizedPath(entry->mountPoint) == path)
            return *entry;
    }
    return std::nullopt;
}

std::vector<MountEntry> MountTable::entries(bool refresh)
{
    std::lock_guard guard(m_lock);
    readIfStale(refresh);
    return m_entries;
}

const MountEntry *MountTable::entryHolding(const std::vector<MountEntry> &entries, const QString &canonicalPath)
{
    const QString path = normalizedPath(canonicalPath);
    const MountEntry *best = nullptr;
    qsizetype bestLength = -1;
    for (const MountEntry &entry : entries) {
        const QString point = normalizedPath(entry.mountPoint);
        if (point.size() >= bestLength && platform::isSameOrInside(path, point)) {
            best = &entry;
            bestLength = point.size();
        }
    }
    return best;
}

void MountTable::invalidate()
{
    std::lock_guard guard(m_lock);
    m_readAt.reset();
}

std::optional<QString> MountTable::networkMountPoint(const QUrl &url, bool refresh)
{
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return std::nullopt;
    return networkMountPointOfPath(*local, refresh);
}

std::optional<QString> MountTable::networkMountPointOfPath(const QString &canonicalPath, bool refresh)
{
    const QString path = normalizedPath(canonicalPath);
    for (const QString &point : networkMountPoints(refresh)) {
        if (path == point || (path.startsWith(point) && path.at(point.size()) == QLatin1Char('/')))
            return point;
    }
    return std::nullopt;
}

std::vector<MountedFileSystem> MountTable::parseMountedFileSystems(const QByteArray &text)
{
    // One line at a time through parseMountInfo(), which decides what parses; the device is
    // the third field ("98:0").
    std::vector<MountedFileSystem> systems;
    for (const QByteArray &line : text.split('\n')) {
        const std::vector<MountEntry> entry = parseMountInfo(line);
        if (entry.empty())
            continue;
        const QList<QByteArray> numbers = line.split(' ').at(2).split(':');
        bool majorOk = false, minorOk = false;
        const uint major = numbers.size() == 2 ? numbers[0].toUInt(&majorOk) : 0;
        const uint minor = numbers.size() == 2 ? numbers[1].toUInt(&minorOk) : 0;
        if (majorOk && minorOk)
            systems.push_back({normalizedPath(entry[0].mountPoint), entry[0].fileSystemType, quint64(makedev(major, minor))});
    }
    return systems;
}

std::optional<MountedFileSystem> MountTable::fileSystemHolding(const QString &path) const
{
    const QString normalized = normalizedPath(path);
    std::optional<MountedFileSystem> best;
    for (MountedFileSystem &system : parseMountedFileSystems(readWhole(m_mountInfoPath))) {
        const QString &point = system.mountPoint;
        if (platform::isSameOrInside(normalized, point) && (!best || point.size() >= best->mountPoint.size()))
            best = std::move(system);
    }
    return best;
}

namespace {
const QString kNetworkPage = QStringLiteral("/__wrenfold__/Network");
} // namespace

bool isNetworkPageLocation(const QUrl &url)
{
    const QString path = platform::localPath(url).value_or(QString());
    return path == kNetworkPage || isInsideNetworkPage(url);
}

bool isInsideNetworkPage(const QUrl &url)
{
    const QString path = platform::localPath(url).value_or(QString());
    return path.size() > kNetworkPage.size() + 1 && path.startsWith(kNetworkPage)
        && path.at(kNetworkPage.size()) == QLatin1Char('/');
}

QUrl networkPageURL()
{
    return platform::fileUrl(kNetworkPage);
}

} // namespace wf
