#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {

/// Reads folders a whole buffer of entries at a time, for the walkers of whole trees (the
/// file-name index crawler, the disk-space scanner, folder use dates).
///
/// One call of getdents64 fills a 256 KiB buffer; each entry is then statx'ed relative to its
/// folder, never through a link, asking only for the fields an Entry holds. Names stay bytes
/// inside the walk; QString is made only where a caller shows or stores a name.
///
/// A reader owns its buffer and is not shared between threads: give each thread its own.
/// Every read blocks on the disk: call off the GUI thread.
class BulkDirectoryReader
{
public:
    /// What an entry is, from its mode.
    enum class Type : std::uint32_t { None = 0, Regular, Directory, Symlink, Other };

    /// A point in time with the file system's nanoseconds.
    using Time = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

    /// One entry of a folder. Fields the file system did not return keep their defaults;
    /// directories keep linkCount 1 and no sizes (unless the reader keeps folder sizes), so that
    /// sums over a tree count contents once.
    struct Entry {
        std::string name;              ///< bytes as the disk holds them
        Type type = Type::None;
        std::uint64_t device = 0;      ///< as st_dev
        std::optional<Time> modified;
        std::optional<Time> accessed;
        std::uint64_t flags = 0;       ///< the statx attribute bits (STATX_ATTR_*)
        std::uint64_t fileID = 0;      ///< the inode
        std::uint32_t linkCount = 1;
        std::uint64_t allocSize = 0;   ///< bytes allocated on disk (blocks × 512)
        std::uint64_t dataSize = 0;    ///< logical length
        /// The mount the entry lies on (statx's mount id): unlike the device, it tells a bind
        /// mount of the same file system apart, and keeps a btrfs subvolume with its mount.
        std::uint64_t mountID = 0;

        /// The name as text: UTF-8, invalid sequences shown as replacement characters.
        QString displayName() const;
        bool isHidden() const { return !name.empty() && name.front() == '.'; }

        bool operator==(const Entry &) const = default;
    };

    /// Why a folder could not be read: it did not open, or reading it failed part-way.
    struct Error {
        enum class Stage { Open, Read };
        Stage stage = Stage::Open;
        int code = 0; ///< errno

        QString message() const;
        bool operator==(const Error &) const = default;
    };

    /// What to do with a link at the folder's own path. Links inside a folder are never followed.
    enum class PathLink { Refuse, Follow };

    /// An open folder; closes itself.
    class Folder
    {
    public:
        explicit Folder(int fd = -1) : m_fd(fd) { }
        Folder(Folder &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
        Folder &operator=(Folder &&other) noexcept;
        Folder(const Folder &) = delete;
        Folder &operator=(const Folder &) = delete;
        ~Folder();
        int fd() const { return m_fd; }
        /// Gives up the descriptor without closing it.
        int release() { return std::exchange(m_fd, -1); }

    private:
        int m_fd;
    };

    /// Returns false to stop reading.
    using EntryVisitor = std::function<bool(const Entry &entry)>;
    /// `name` is NUL-terminated (it points into the buffer); `dType` is the DT_* hint.
    /// Returns false to stop reading.
    using NameVisitor = std::function<bool(std::string_view name, unsigned char dType)>;

    static constexpr std::size_t kBufferSize = 256 * 1024;
    static constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

    BulkDirectoryReader();
    ~BulkDirectoryReader();
    BulkDirectoryReader(const BulkDirectoryReader &) = delete;
    BulkDirectoryReader &operator=(const BulkDirectoryReader &) = delete;

    /// Opens a folder for reading. A path that names no file (see platform::nativePath()) fails
    /// with EILSEQ.
    static std::expected<Folder, Error> open(const QString &path, PathLink link = PathLink::Refuse);
    /// Opens the folder `name` inside an open folder, never through a link.
    static std::expected<Folder, Error> openAt(int dirFd, const char *name);

    /// Visits the entries of an open folder ("." and ".." never appear). An entry that
    /// vanishes before it can be statx'ed is left out.
    std::expected<void, Error> read(int dirFd, const EntryVisitor &visit);
    std::expected<void, Error> read(const QString &path, const EntryVisitor &visit,
                                    PathLink link = PathLink::Refuse);
    /// Every entry of a folder, in the order the file system gives them.
    std::expected<std::vector<Entry>, Error> entries(const QString &path);

    /// Visits only the names of an open folder, with no statx ("." and ".." never appear).
    std::expected<void, Error> readNames(int dirFd, const NameVisitor &visit);

    struct WalkOptions {
        bool skipHidden = false; ///< leave out dot-entries and never enter dot-folders
        /// Also enter folders on other devices: file systems mounted below the root, as a
        /// copy of the tree (`cp -a`) would.
        bool crossDevices = false;
    };
    /// Visits every entry below `root`: each folder's entries before those of its sub-folders.
    /// Never follows a link and, unless `crossDevices` is set, never leaves the root's device. Fails when the root cannot be
    /// opened or read, when the process runs out of descriptors, and when a folder that had to be
    /// reopened is no longer the one that was read (ESTALE); a sub-folder that cannot be opened
    /// or read for any other reason is passed over. Holds at most a few dozen folders open,
    /// whatever the tree's depth.
    std::expected<void, Error> walk(const QString &root, const WalkOptions &options,
                                    const EntryVisitor &visit);
    /// Returns false to stop the walk. `folder` is the path of the entry's folder relative to
    /// the root: empty for the root itself, else its names joined by "/".
    using PathVisitor = std::function<bool(const std::string &folder, const Entry &entry)>;
    /// walk() with the folder of each entry.
    std::expected<void, Error> walkWithPaths(const QString &root, const WalkOptions &options,
                                             const PathVisitor &visit);

    /// The date of a Time at millisecond precision (UTC).
    static QDateTime toDateTime(Time time);
    static Time fromDateTime(const QDateTime &dateTime);

    /// Keeps a folder entry's own allocated and logical size, as `du` counts a folder's own
    /// blocks. Off by default.
    void setKeepFolderSizes(bool keep) { m_keepFolderSizes = keep; }

    /// Runs just before each statx, with the folder and the entry's name: lets a test change
    /// the folder between listing and statx.
    void setBeforeStatHookForTesting(std::function<void(int dirFd, const char *name)> hook);

private:
    std::unique_ptr<char[]> m_buffer;
    std::function<void(int, const char *)> m_beforeStat;
    bool m_keepFolderSizes = false;
};

} // namespace wf
