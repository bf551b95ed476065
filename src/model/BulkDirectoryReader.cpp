#include "BulkDirectoryReader.h"

#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>

namespace wf {

namespace {

// Only what an Entry holds; the device and the attribute bits come with every statx.
constexpr unsigned kEntryFields =
    STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_ATIME | STATX_MNT_ID;

std::uint64_t mountIDOf(const struct statx &sx)
{
    return (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
}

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

void fill(BulkDirectoryReader::Entry &entry, std::string_view name, const struct statx &sx, bool keepFolderSizes)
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
    entry.mountID = mountIDOf(sx);
    if (entry.type == Type::Directory) {
        entry.linkCount = 1;
        entry.allocSize = keepFolderSizes && (got & STATX_BLOCKS) ? sx.stx_blocks * 512 : 0;
        entry.dataSize = keepFolderSizes && (got & STATX_SIZE) ? sx.stx_size : 0;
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
        fill(entry, name, sx, m_keepFolderSizes);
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

namespace {

// How many folders below the root a walk keeps open at once. Each folder waiting for its
// sub-folders to be entered would otherwise hold a descriptor, and a tree deeper than the
// process's descriptor limit (1,024 on a usual desktop) would run out of them.
constexpr std::size_t kMaxHeldFolders = 64;

bool isOutOfDescriptors(int code)
{
    return code == EMFILE || code == ENFILE;
}

// A folder of the walk whose sub-folders are still to be entered. Its descriptor may be
// closed to stay under kMaxHeldFolders and opened again, by name from its nearest open
// ancestor, when the walk comes back to it.
struct HeldFolder {
    struct Open {
        std::list<HeldFolder *> order; // oldest first
    };

    HeldFolder(Open &open, std::shared_ptr<HeldFolder> parent, std::string name, std::uint64_t device,
               std::uint64_t inode)
        : open(open), parent(std::move(parent)), name(std::move(name)), device(device), inode(inode)
    {
    }
    ~HeldFolder() { close(); }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    void hold(int descriptor)
    {
        fd = descriptor;
        if (!parent)
            return; // the root stays open for the whole walk
        place = open.order.insert(open.order.end(), this);
        while (open.order.size() > kMaxHeldFolders)
            open.order.front()->close();
    }
    void close()
    {
        if (fd < 0)
            return;
        ::close(std::exchange(fd, -1));
        if (parent)
            open.order.erase(place);
    }

    Open &open;
    const std::shared_ptr<HeldFolder> parent; // null for the root
    const std::string name;
    const std::uint64_t device;
    const std::uint64_t inode;
    int fd = -1;
    std::list<HeldFolder *>::iterator place;
};

// Opens `folder` again from its nearest open ancestor, one name at a time and never through a
// link; every folder on the way must still be the one the walk read.
std::expected<void, BulkDirectoryReader::Error> reopen(HeldFolder &folder)
{
    using Error = BulkDirectoryReader::Error;
    std::vector<HeldFolder *> chain;
    for (HeldFolder *at = &folder; at->fd < 0; at = at->parent.get())
        chain.push_back(at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        HeldFolder &step = **it;
        const int fd = ::openat(step.parent->fd, step.name.c_str(), BulkDirectoryReader::kOpenFlags);
        if (fd < 0)
            return std::unexpected(Error{Error::Stage::Open, errno});
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int code = errno;
            ::close(fd);
            return std::unexpected(Error{Error::Stage::Open, code});
        }
        if (std::uint64_t(st.st_dev) != step.device || std::uint64_t(st.st_ino) != step.inode) {
            ::close(fd);
            return std::unexpected(Error{Error::Stage::Open, ESTALE});
        }
        step.hold(fd);
    }
    return {};
}

} // namespace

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
    // link mid-walk is refused by O_NOFOLLOW instead of leading out of the tree. A parent is
    // kept while any of its sub-folders waits, open or (past kMaxHeldFolders) to be reopened.
    HeldFolder::Open held;
    struct Pending {
        std::shared_ptr<HeldFolder> parent;
        std::string name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::string path; ///< relative to the root
    };
    std::vector<Pending> pending;
    struct Subfolder {
        std::string name;
        std::uint64_t device;
        std::uint64_t inode;
    };
    std::vector<Subfolder> subfolders;
    bool stopped = false;

    auto readFolder = [&](const std::shared_ptr<HeldFolder> &folder, const std::string &path) {
        subfolders.clear();
        auto result = read(folder->fd, [&](const Entry &entry) {
            if (options.skipHidden && entry.isHidden())
                return true;
            if (!visit(path, entry)) {
                stopped = true;
                return false;
            }
            if (entry.type == Type::Directory && (options.crossDevices || entry.device == device))
                subfolders.push_back(Subfolder{entry.name, entry.device, entry.fileID});
            return true;
        });
        // Reversed, so that sub-folders are entered in listing order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            std::string childPath = path.empty() ? it->name : path + '/' + it->name;
            pending.push_back(Pending{folder, std::move(it->name), it->device, it->inode, std::move(childPath)});
        }
        return result;
    };

    auto rootHeld = std::make_shared<HeldFolder>(held, nullptr, std::string(), device, rootStat.st_ino);
    rootHeld->hold(rootFolder->release());
    auto first = readFolder(rootHeld, std::string());
    if (!first)
        return first;
    while (!stopped && !pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        if (next.parent->fd < 0) {
            // A folder that changed since it was read cannot be trusted to hold what is still
            // to be walked: the walk fails rather than report a tree with parts missing.
            if (auto reopened = reopen(*next.parent); !reopened)
                return reopened;
        }
        auto folder = openAt(next.parent->fd, next.name.c_str());
        if (!folder) {
            // Any other failure (no permission, gone, swapped for a link) passes over the one
            // sub-folder, as a person's own find would.
            if (isOutOfDescriptors(folder.error().code))
                return std::unexpected(folder.error());
            continue;
        }
        auto child = std::make_shared<HeldFolder>(held, std::move(next.parent), std::move(next.name), next.device,
                                                  next.inode);
        child->hold(folder->release());
        (void)readFolder(child, next.path);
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
