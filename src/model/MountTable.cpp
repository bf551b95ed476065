#include "model/MountTable.h"
#include "platform/ShareNameBook.h"

#include "model/MountSizes.h"
#include "platform/GvfsMounts.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"

#include <atomic>
#include <limits>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

WF_DEFINE_LOG(lcMountTable, "mounts")

namespace wf {

struct MountTable::GvfsSnapshot {
    quint64 generation = 0;
    QList<platform::GvfsMounts::Mount> mounts;
};

namespace {

std::atomic<MountTable *> g_override{nullptr};

const QString kGvfsRootType = QStringLiteral("fuse.gvfsd-fuse");
constexpr quint64 kNotBuilt = std::numeric_limits<quint64>::max();

bool hasReadOnlyOption(QByteArrayView options)
{
    for (const QByteArrayView option : QByteArray::fromRawData(options.data(), options.size()).split(',')) {
        if (option == "ro")
            return true;
    }
    return false;
}

std::optional<quint64> deviceNumber(const QByteArray &field)
{
    const QList<QByteArray> numbers = field.split(':');
    bool majorOk = false, minorOk = false;
    const uint major = numbers.size() == 2 ? numbers[0].toUInt(&majorOk) : 0;
    const uint minor = numbers.size() == 2 ? numbers[1].toUInt(&minorOk) : 0;
    if (!majorOk || !minorOk)
        return std::nullopt;
    return quint64(makedev(major, minor));
}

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
    : m_mountInfoPath(std::move(mountInfoPath)), m_clock(std::move(clock)), m_sizes(std::make_unique<MountSizes>(m_clock))
{
}

namespace {
// A table a test installs is read on the pools too (the volumes list reads it there): before
// the old one may go, the readers that took it finish. Bounded, so that a test holding the pool
// itself is not stopped for good.
void waitForPoolReaders()
{
    wf::platform::ThreadPools::utility()->waitForDone(30000);
}
} // namespace

MountTable::~MountTable()
{
    MountTable *self = this;
    if (g_override.compare_exchange_strong(self, nullptr))
        waitForPoolReaders();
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
    if (g_override.exchange(table) != table)
        waitForPoolReaders();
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
        MountEntry entry;
        entry.mountPoint = decodedPath(fields[4]);
        entry.fileSystemType = decoded(fields[separator + 1]);
        entry.source = separator + 2 < fields.size() ? decoded(fields[separator + 2]) : QString();
        entry.device = deviceNumber(fields[2]).value_or(0);
        entry.isLocal = !isNetworkFileSystem(entry.fileSystemType);
        entry.isReadOnly = hasReadOnlyOption(fields[5])
            || (separator + 3 < fields.size() && hasReadOnlyOption(fields[separator + 3]));
        entry.shareKind = shareKindOf(entry.fileSystemType);
        entries.push_back(std::move(entry));
    }
    return entries;
}

MountShareKind MountTable::shareKindOf(const QString &fileSystemType, const QString &gvfsType)
{
    if (!gvfsType.isEmpty()) {
        if (gvfsType == QLatin1String("smb-share"))
            return MountShareKind::smb;
        if (gvfsType == QLatin1String("dav"))
            return MountShareKind::webdav;
        return MountShareKind::none;
    }
    if (fileSystemType == QLatin1String("cifs") || fileSystemType == QLatin1String("smb3")
        || fileSystemType == QLatin1String("smbfs"))
        return MountShareKind::smb;
    if (fileSystemType == QLatin1String("davfs") || fileSystemType == QLatin1String("webdav"))
        return MountShareKind::webdav;
    return MountShareKind::none;
}

QString MountTable::shareName(const MountEntry &entry)
{
    const QString &source = entry.source;
    if (source.startsWith(QLatin1String("//"))) {
        // "//user@host:port/share/sub": the first component after the host.
        const QStringList parts = source.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            if (entry.gvfsType.isEmpty())
                return parts.at(1);
            // GVfs lower-cases the share: it is named as the person or the server gave it.
            const QUrl server(QStringLiteral("smb://") + parts.at(0));
            return platform::shareNameAsGiven(server.isValid() ? server.host() : parts.at(0), parts.at(1));
        }
    } else if (const qsizetype scheme = source.indexOf(QLatin1String("://")); scheme > 0) {
        const QUrl url(source);
        if (url.isValid() && !url.host().isEmpty()) {
            const QString path = url.path(QUrl::FullyDecoded);
            const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                return url.host();
            return entry.gvfsType.isEmpty() ? parts.constLast() : platform::shareNameAsGiven(url.host(), parts.constLast());
        }
    }
    const QString point = normalizedPath(entry.mountPoint);
    return point == QLatin1String("/") ? point : platform::displayText(platform::lastPathComponent(point));
}

bool MountTable::isGvfsRoot(const MountEntry &entry)
{
    return entry.fileSystemType == kGvfsRootType && entry.gvfsType.isEmpty();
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
    m_cachedGeneration = kNotBuilt;
    m_readAt = now;
}

MountTable::GvfsSnapshot MountTable::gvfsSnapshot()
{
    GvfsSnapshot snapshot;
    if (platform::GvfsMounts *gvfs = platform::GvfsMounts::shared()) {
        // The number first: a list newer than its number is only built once more.
        snapshot.generation = gvfs->generation() + 1;
        snapshot.mounts = gvfs->mounts();
    }
    return snapshot;
}

std::vector<MountEntry> MountTable::withShares(const GvfsSnapshot &gvfs, QStringList *faults) const
{
    if (gvfs.mounts.isEmpty())
        return m_entries;
    QStringList roots;
    for (const MountEntry &entry : m_entries) {
        if (isGvfsRoot(entry))
            roots.append(normalizedPath(entry.mountPoint));
    }
    std::vector<platform::GvfsMounts::Row> rows;
    for (const platform::GvfsMounts::Mount &mount : gvfs.mounts) {
        std::expected<platform::GvfsMounts::Row, platform::GvfsMounts::Fault> row = platform::GvfsMounts::check(mount, roots);
        if (row)
            rows.push_back(std::move(*row));
        else if (faults)
            faults->append(platform::GvfsMounts::faultName(row.error()));
    }
    std::vector<MountEntry> placed;
    placed.reserve(m_entries.size() + rows.size());
    QStringList rootsDone;
    for (const MountEntry &entry : m_entries) {
        const QString point = normalizedPath(entry.mountPoint);
        if (isGvfsRoot(entry) && !rootsDone.contains(point)) {
            rootsDone.append(point);
            for (const platform::GvfsMounts::Row &row : rows) {
                if (row.mountPoint.left(row.mountPoint.lastIndexOf(QLatin1Char('/'))) != point)
                    continue;
                MountEntry share;
                share.mountPoint = row.mountPoint;
                share.fileSystemType = kGvfsRootType;
                share.source = row.source;
                share.isLocal = false;
                share.gvfsType = row.type;
                share.shareKind = shareKindOf(share.fileSystemType, share.gvfsType);
                placed.push_back(std::move(share));
            }
        }
        placed.push_back(entry);
    }
    return placed;
}

void MountTable::logFaults(quint64 generation, const QStringList &faults)
{
    if (faults.isEmpty() || m_loggedGeneration.exchange(generation) == generation)
        return;
    // Kinds and counts only: the values came from another process.
    QMap<QString, int> counts;
    for (const QString &fault : faults)
        ++counts[fault];
    for (auto kind = counts.constBegin(); kind != counts.constEnd(); ++kind)
        qCWarning(lcMountTable).noquote() << "GVfs mounts dropped for" << kind.key() << ":" << kind.value();
}

QStringList MountTable::networkMountPoints(bool refresh)
{
    const GvfsSnapshot gvfs = gvfsSnapshot();
    QStringList faults;
    QStringList points;
    {
        std::lock_guard guard(m_lock);
        readIfStale(refresh);
        if (m_cachedGeneration != gvfs.generation) {
            m_cached.clear();
            for (const MountEntry &entry : withShares(gvfs, &faults)) {
                if (entry.isLocal && entry.fileSystemType != QLatin1String("autofs"))
                    continue;
                const QString point = normalizedPath(entry.mountPoint);
                if (point != QLatin1String("/"))
                    m_cached.append(point);
            }
            m_cachedGeneration = gvfs.generation;
        }
        points = m_cached;
    }
    logFaults(gvfs.generation, faults);
    return points;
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
    const GvfsSnapshot gvfs = gvfsSnapshot();
    QStringList faults;
    std::vector<MountEntry> list;
    {
        std::lock_guard guard(m_lock);
        readIfStale(refresh);
        list = withShares(gvfs, &faults);
    }
    logFaults(gvfs.generation, faults);
    m_sizes->fill(list);
    return list;
}

std::vector<MountEntry> MountTable::networkEntries()
{
    std::vector<MountEntry> list = entries(true);
    std::erase_if(list, [](const MountEntry &entry) {
        return entry.isLocal || entry.fileSystemType == QLatin1String("autofs") || isGvfsRoot(entry);
    });
    return list;
}

std::vector<MountTable::Share> MountTable::networkShares()
{
    std::vector<Share> shares;
    for (const MountEntry &entry : entries()) {
        if (!entry.isLocal && entry.shareKind != MountShareKind::none)
            shares.push_back({normalizedPath(entry.mountPoint), entry.source});
    }
    return shares;
}

QString MountTable::startupVolume()
{
    const std::vector<MountEntry> list = entries();
    const MountEntry *holding = entryHolding(list, platform::homeFolderPath());
    return holding ? normalizedPath(holding->mountPoint) : QStringLiteral("/");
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
