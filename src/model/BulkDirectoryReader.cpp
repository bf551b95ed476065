#include "BulkDirectoryReader.h"

#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wf {

namespace {

// Only what an Entry holds; the device and the attribute bits come with every statx.
constexpr unsigned kEntryFields =
    STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_ATIME;

// Never follow a link, and never trigger an automount just by listing its mount point.
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

BulkDirectoryReader::Type typeOf(std::uint16_t mode)
{
    using Type = BulkDirectoryReader::Type;
    switch (mode & S_IFMT) {
    case S_IFREG: return Type::Regular;
    case S_IFDIR: return Type::Directory;
    case S_IFLNK: return Type::Symlink;
    default: return Type::Other;
    }
}

BulkDirectoryReader::Time timeOf(const struct statx_timestamp &t)
{
    return BulkDirectoryReader::Time(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
}

void fill(BulkDirectoryReader::Entry &entry, std::string_view name, const struct statx &sx)
{
    using Type = BulkDirectoryReader::Type;
    const unsigned got = sx.stx_mask;
    entry.name.assign(name);
    entry.type = (got & STATX_TYPE) ? typeOf(sx.stx_mode) : Type::None;
    entry.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    entry.modified = (got & STATX_MTIME) ? std::optional(timeOf(sx.stx_mtime)) : std::nullopt;
    entry.accessed = (got & STATX_ATIME) ? std::optional(timeOf(sx.stx_atime)) : std::nullopt;
    entry.flags = sx.stx_attributes;
    entry.fileID = (got & STATX_INO) ? sx.stx_ino : 0;
    if (entry.type == Type::Directory) {
        entry.linkCount = 1;
        entry.allocSize = 0;
        entry.dataSize = 0;
    } else {
        entry.linkCount = (got & STATX_NLINK) ? sx.stx_nlink : 1;
        entry.allocSize = (got & STATX_BLOCKS) ? sx.stx_blocks * 512 : 0;
        entry.dataSize = (got & STATX_SIZE) ? sx.stx_size : 0;
    }
}

} // namespace

QString BulkDirectoryReader::Entry::displayName() const
{
    return platform::decodedName(name.data(), qsizetype(name.size()));
}

QString BulkDirectoryReader::Error::message() const
{
    return QString::fromLocal8Bit(std::strerror(code));
}

BulkDirectoryReader::Folder &BulkDirectoryReader::Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

BulkDirectoryReader::Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

BulkDirectoryReader::BulkDirectoryReader() : m_buffer(new char[kBufferSize]) { }

BulkDirectoryReader::~BulkDirectoryReader() = default;

std::expected<BulkDirectoryReader::Folder, BulkDirectoryReader::Error>
BulkDirectoryReader::open(const QString &path, PathLink link)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(Error{Error::Stage::Open, EILSEQ});
    const int flags = link == PathLink::Follow ? (kOpenFlags & ~O_NOFOLLOW) : kOpenFlags;
    const int fd = ::open(native->constData(), flags);
    if (fd < 0)
        return std::unexpected(Error{Error::Stage::Open, errno});
    return Folder(fd);
}

std::expected<BulkDirectoryReader::Folder, BulkDirectoryReader::Error>
BulkDirectoryReader::openAt(int dirFd, const char *name)
{
    const int fd = ::openat(dirFd, name, kOpenFlags);
    if (fd < 0)
        return std::unexpected(Error{Error::Stage::Open, errno});
    return Folder(fd);
}

std::expected<void, BulkDirectoryReader::Error> BulkDirectoryReader::readNames(int dirFd, const NameVisitor &visit)
{
    char *const buffer = m_buffer.get();
    for (;;) {
        const ssize_t filled = ::getdents64(dirFd, buffer, kBufferSize);
        if (filled == 0)
            return {};
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Error{Error::Stage::Read, errno});
        }
        for (ssize_t offset = 0; offset < filled;) {
            const auto *record = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += record->d_reclen;
            const char *name = record->d_name;
            if (isDotOrDotDot(name))
                continue;
            if (!visit(std::string_view(name, std::strlen(name)), record->d_type))
                return {};
        }
    }
}

std::expected<void, BulkDirectoryReader::Error> BulkDirectoryReader::read(int dirFd, const EntryVisitor &visit)
{
    Entry entry; // reused, so that a walk allocates only for names longer than any before
    return readNames(dirFd, [&](std::string_view name, unsigned char) {
        if (m_beforeStat)
            m_beforeStat(dirFd, name.data());
        struct statx sx;
        if (::statx(dirFd, name.data(), kStatFlags, kEntryFields, &sx) != 0)
            return true; // gone or unreadable since the listing: no entry
        fill(entry, name, sx);
        return visit(entry);
    });
}

std::expected<void, BulkDirectoryReader::Error>
BulkDirectoryReader::read(const QString &path, const EntryVisitor &visit, PathLink link)
{
    auto folder = open(path, link);
    if (!folder)
        return std::unexpected(folder.error());
    return read(folder->fd(), visit);
}

std::expected<std::vector<BulkDirectoryReader::Entry>, BulkDirectoryReader::Error>
BulkDirectoryReader::entries(const QString &path)
{
    std::vector<Entry> out;
    auto result = read(path, [&](const Entry &entry) {
        out.push_back(entry);
        return true;
    });
    if (!result)
        return std::unexpected(result.error());
    return out;
}

std::expected<void, BulkDirectoryReader::Error>
BulkDirectoryReader::walk(const QString &root, const WalkOptions &options, const EntryVisitor &visit)
{
    return walkWithPaths(root, options, [&](const std::string &, const Entry &entry) { return visit(entry); });
}

std::expected<void, BulkDirectoryReader::Error>
BulkDirectoryReader::walkWithPaths(const QString &root, const WalkOptions &options, const PathVisitor &visit)
{
    auto rootFolder = open(root);
    if (!rootFolder)
        return std::unexpected(rootFolder.error());
    struct stat rootStat {};
    if (::fstat(rootFolder->fd(), &rootStat) != 0)
        return std::unexpected(Error{Error::Stage::Open, errno});
    const std::uint64_t device = rootStat.st_dev;

    // Sub-folders are opened relative to their parent's descriptor, so a folder swapped for a
    // link mid-walk is refused by O_NOFOLLOW instead of leading out of the tree. A parent stays
    // open while any of its sub-folders waits.
    struct Pending {
        std::shared_ptr<const Folder> parent;
        std::string name;
        std::string path; ///< relative to the root
    };
    std::vector<Pending> pending;
    std::vector<std::string> subfolders;
    bool stopped = false;

    auto readFolder = [&](std::shared_ptr<const Folder> folder, const std::string &path) {
        subfolders.clear();
        auto result = read(folder->fd(), [&](const Entry &entry) {
            if (options.skipHidden && entry.isHidden())
                return true;
            if (!visit(path, entry)) {
                stopped = true;
                return false;
            }
            if (entry.type == Type::Directory && entry.device == device)
                subfolders.push_back(entry.name);
            return true;
        });
        // Reversed, so that sub-folders are entered in listing order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            std::string childPath = path.empty() ? *it : path + '/' + *it;
            pending.push_back(Pending{folder, std::move(*it), std::move(childPath)});
        }
        return result;
    };

    auto first = readFolder(std::make_shared<const Folder>(std::move(*rootFolder)), std::string());
    if (!first)
        return first;
    while (!stopped && !pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        auto folder = openAt(next.parent->fd(), next.name.c_str());
        next.parent.reset();
        if (folder)
            (void)readFolder(std::make_shared<const Folder>(std::move(*folder)), next.path);
    }
    return {};
}

QDateTime BulkDirectoryReader::toDateTime(Time time)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

BulkDirectoryReader::Time BulkDirectoryReader::fromDateTime(const QDateTime &dateTime)
{
    return Time(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

void BulkDirectoryReader::setBeforeStatHookForTesting(std::function<void(int, const char *)> hook)
{
    m_beforeStat = std::move(hook);
}

} // namespace wf
