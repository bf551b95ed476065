// Writing an archive's entries into a folder. The archive is outside input: every path is
// walked from an open descriptor of the destination and never through a link, every file is
// written nameless (or under a temporary name where the file system cannot) and only then
// given its name, and only plain files, folders and links that stay inside are made.

#include "archives/ArchiveNames.h"
#include "archives/ArchiveLimits.h"
#include "archives/ArchiveReader.h"
#include "archives/LibArchive.h"

#include "platform/ByteCountFormatter.h"
#include "platform/FileSystemCalls.h"
#include "platform/NewFileMode.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/SafeNames.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <linux/openat2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wf {

namespace {

struct ExtractText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveReader)
};

using archive_limits::kChunkSize;
using archive_limits::kSpaceCheckInterval;
using archive_limits::kSpaceFloor;
// The longest name a Linux file system takes.
constexpr qsizetype kMaxNameBytes = 255;

using Error = ArchiveReaderError;
using Case = ArchiveReaderError::Case;

Error pathError(Case kind, const QString &path, int code)
{
    Error error = Error::of(kind);
    error.path = path;
    error.errorCode = code;
    return error;
}

/// A descriptor closed when it goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) { }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    /// Closes now and answers the errno of a failed close (a file system may report a failed
    /// write only here), else 0.
    int close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd = -1;
};

// openat2 is missing on kernels before 5.6 and in some sandboxes: then the walk goes one
// component at a time.
std::atomic_bool g_noOpenat2{false};

int openBeneath(int folder, const QByteArray &relative)
{
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how));
}

bool isLinkOrFileInTheWay(int code)
{
    return code == ELOOP || code == ENOTDIR || code == EXDEV;
}

// Whether a nameless file (O_TMPFILE) gets its name with linkat(AT_EMPTY_PATH), which kernels
// before 6.10 allow only with CAP_DAC_READ_SEARCH, or through its /proc/self/fd link.
std::atomic_bool g_linkThroughProc{false};
std::atomic_bool g_noNamelessForTesting{false};

// The errors of linkat() that mean the file system keeps no hard links (FAT, some FUSE file
// systems), or no more of them for this file.
bool linksRefused(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == EMLINK || code == ENOSYS || code == EXDEV;
}

/// Names sorted as the result lists them: by code point after canonical composition.
bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

/// One extraction from its first header to its closing pass.
class Extraction
{
public:
    Extraction(const QUrl &archive, const QString &destination, std::optional<QStringList> chosen,
               const std::optional<QString> &password, bool readOnly, const ExtractHooks &hooks)
        : m_archive(archive), m_destination(destination), m_chosen(std::move(chosen)), m_password(password),
          m_readOnly(readOnly), m_hooks(hooks), m_umask(platform::processUmask())
    {
    }

    ~Extraction()
    {
        if (m_handle)
            m_lib->read_free(m_handle);
    }

    ArchiveReader::ExtractResult run();

private:
    enum class Kind { file, folder, link };
    struct Written {
        Kind kind = Kind::file;
        int group = -1; // the names sharing this file's data, an index of m_groups
    };
    struct FolderAttributes {
        std::optional<mode_t> mode; // none: a folder the archive never listed
        std::optional<qint64> modified;
    };
    struct PendingLink {
        QString name;       // where the link goes, relative to the destination
        QString targetName; // the normalised archive name of the file it names
    };
    /// An open parent folder and the name in it.
    struct Place {
        Fd folder;
        QByteArray leaf;
        QString path; // relative to the destination, as the entry's name
    };
    enum class Walk { opened, skip };

    std::expected<void, Error> openArchive();
    std::expected<void, Error> checkSpaceBefore();
    std::expected<void, Error> makeDestination();
    std::expected<void, Error> checkpoint();
    std::expected<void, Error> writeEntry(struct archive_entry *header, bool &consumed);
    std::expected<void, Error> writeSingleStream();
    std::expected<void, Error> resolvePendingLinks();
    void closingPass();
    bool skipForItsName(const Error &error);

    std::optional<QString> claim(const QString &name, bool record);
    std::expected<std::optional<QList<QByteArray>>, Error> componentsOf(const QString &path) const;
    std::expected<Walk, Error> openFolder(const QString &path, const QList<QByteArray> &components, qsizetype count, bool create,
                                          Fd &out);
    std::expected<std::optional<Place>, Error> placeOf(const QString &path);

    std::expected<void, Error> writeFile(Place &place, struct archive_entry *header, std::optional<int> joinGroup);
    std::expected<void, Error> writeData(int fd, const QString &path, std::optional<qint64> declared);
    std::expected<void, Error> moveIntoPlace(Place &place, const QByteArray &temporary, bool replace);
    std::expected<void, Error> linkOrCopy(const QString &target, Place &place);
    std::expected<QByteArray, Error> createTemporary(const Place &place, Fd &out);
    bool createNameless(const Place &place, Fd &out);
    /// Writes the rest of `from`, with its mode and date, under a temporary name moved into place.
    std::expected<void, Error> copyIntoPlace(int from, Place &place, bool replace);
    std::expected<void, Error> nameNameless(Place &place, Fd &file);
    void finishAttributes(int fd, struct archive_entry *header, bool file) const;
    std::expected<void, Error> writeHardLink(struct archive_entry *header, Place &place, const QString &targetName);
    std::expected<void, Error> writeSymlink(struct archive_entry *header, Place &place);
    std::expected<void, Error> writeFolder(struct archive_entry *header, Place &place);
    int joinedGroup(const QString &target);

    Error libraryError() const { return ArchiveReader::error(m_handle, m_password); }

    QUrl m_archive;
    QString m_destination;
    std::optional<QStringList> m_chosen;
    std::optional<QString> m_password;
    bool m_readOnly = false;
    const ExtractHooks &m_hooks;
    mode_t m_umask = 022; // the process's, read once: every mode written is less it

    struct archive *m_handle = nullptr;
    const LibArchive *m_lib = nullptr; // with m_handle: the library that made it
    Fd m_root;
    QSet<QString> m_found;
    QHash<QString, Written> m_written;
    QSet<QString> m_links; // every symbolic link entry met where nothing was yet, made or refused
    QList<QStringList> m_groups;
    QHash<QString, FolderAttributes> m_folders;
    QList<PendingLink> m_pending;
    QString m_current;     // the entry being written, relative to the destination
    QSet<QString> m_skipped; // entries left out for their names, and folders nothing is made below
    QString m_cachedFolderPath;
    Fd m_cachedFolder;
    std::unique_ptr<char[]> m_buffer;
    bool m_namelessRefused = false; // the destination's file system makes no O_TMPFILE files
    qint64 m_bytesWritten = 0;
    qint64 m_nextSpaceCheck = kSpaceCheckInterval;
};

std::expected<void, Error> Extraction::openArchive()
{
    if (m_handle)
        m_lib->read_free(std::exchange(m_handle, nullptr));
    const auto opened = ArchiveReader::open(
        m_archive, m_password, m_hooks.singleFileName ? ArchiveReader::Formats::rawStream : ArchiveReader::Formats::all);
    if (!opened)
        return std::unexpected(opened.error());
    m_handle = *opened;
    m_lib = LibArchive::get();
    return {};
}

std::expected<void, Error> Extraction::checkSpaceBefore()
{
    if (!m_hooks.expectedBytes)
        return {};
    // The destination may not exist yet: its nearest existing folder is on the same disk.
    QString probe = m_destination;
    std::expected<struct statvfs, int> space = std::unexpected(ENOENT);
    while (!probe.isEmpty()) {
        const std::optional<QByteArray> bytes = platform::nativePath(probe);
        if (bytes)
            space = platform::FileSystemCalls::shared().statvfs(*bytes);
        if (space || space.error() != ENOENT || probe == QLatin1String("/"))
            break;
        probe = parentOf(probe);
        if (probe.isEmpty())
            probe = QStringLiteral("/");
    }
    if (!space)
        return {};
    const qint64 available = qint64(space->f_bavail) * qint64(space->f_frsize);
    if (*m_hooks.expectedBytes > available - kSpaceFloor) {
        Error error = Error::of(Case::notEnoughSpace);
        error.needed = *m_hooks.expectedBytes;
        error.available = available;
        return std::unexpected(error);
    }
    return {};
}

std::expected<void, Error> Extraction::makeDestination()
{
    const std::optional<QByteArray> native = platform::nativePath(m_destination);
    if (!native)
        return std::unexpected(pathError(Case::createFailed, m_destination, EILSEQ));
    // The destination is the caller's own choice: its path is followed as given, and missing
    // folders on the way are made with the default mode.
    QList<qsizetype> ends;
    for (qsizetype slash = native->indexOf('/', 1); slash >= 0; slash = native->indexOf('/', slash + 1))
        ends.append(slash);
    ends.append(native->size());
    for (const qsizetype end : ends) {
        if (::mkdir(native->left(end).constData(), 0777) != 0 && errno != EEXIST)
            return std::unexpected(pathError(Case::createFailed, m_destination, errno));
    }
    m_root = Fd(::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_root.valid())
        return std::unexpected(pathError(Case::createFailed, m_destination, errno));
    return {};
}

std::expected<void, Error> Extraction::checkpoint()
{
    if (m_hooks.pausePoint)
        m_hooks.pausePoint();
    if (m_hooks.cancel.isCancelled())
        return std::unexpected(Error::of(Case::cancelled));
    return {};
}

std::optional<QString> Extraction::claim(const QString &name, bool record)
{
    if (!m_chosen) {
        if (record)
            m_found.insert(name.left(name.indexOf(QLatin1Char('/'))));
        return name;
    }
    for (const QString &chosen : *m_chosen) {
        if (name == chosen || (name.startsWith(chosen) && name.at(chosen.size()) == QLatin1Char('/'))) {
            if (record)
                m_found.insert(chosen);
            return lastComponent(chosen) + name.mid(chosen.size());
        }
    }
    return std::nullopt;
}

std::expected<std::optional<QList<QByteArray>>, Error> Extraction::componentsOf(const QString &path) const
{
    QList<QByteArray> components;
    for (const QString &component : path.split(QLatin1Char('/'))) {
        if (!platform::isSafeChildName(component))
            return std::nullopt;
        const std::optional<QByteArray> native = platform::nativePath(component);
        if (!native)
            return std::nullopt;
        if (native->size() > kMaxNameBytes)
            return std::unexpected(pathError(Case::createFailed, path, ENAMETOOLONG));
        components.append(*native);
    }
    return components;
}

std::expected<Extraction::Walk, Error> Extraction::openFolder(const QString &path, const QList<QByteArray> &components,
                                                             qsizetype count, bool create, Fd &out)
{
    if (count == 0) {
        out = Fd(::fcntl(m_root.get(), F_DUPFD_CLOEXEC, 0));
        return Walk::opened;
    }
    QByteArray relative;
    for (qsizetype i = 0; i < count; ++i)
        relative += (i ? "/" : "") + components.at(i);
    if (!g_noOpenat2.load(std::memory_order_relaxed)) {
        const int fd = openBeneath(m_root.get(), relative);
        if (fd >= 0) {
            out = Fd(fd);
            return Walk::opened;
        }
        const int code = errno;
        if (code == ENOSYS || code == EPERM) // EPERM: a seccomp filter that does not know the call
            g_noOpenat2.store(true, std::memory_order_relaxed);
        else if (isLinkOrFileInTheWay(code) || (code == ENOENT && !create))
            return Walk::skip;
        else if (code != ENOENT && code != EAGAIN) // EAGAIN: a rename raced the walk; go step by step
            return std::unexpected(pathError(Case::createFailed, path, code));
    }
    // One component at a time, each opened without following a link, making what is missing.
    Fd current(::fcntl(m_root.get(), F_DUPFD_CLOEXEC, 0));
    QString walked;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray &name = components.at(i);
        walked += (i ? QStringLiteral("/") : QString()) + platform::pathFromNative(name);
        int fd = ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), name.constData(), 0700) == 0) {
                m_folders.insert(walked, FolderAttributes{});
                m_written.insert(walked, Written{Kind::folder, -1});
            } else if (errno != EEXIST) {
                return std::unexpected(pathError(Case::createFailed, walked, errno));
            }
            fd = ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            const int code = errno;
            if (isLinkOrFileInTheWay(code) || code == ENOENT)
                return Walk::skip;
            return std::unexpected(pathError(Case::createFailed, walked, code));
        }
        current = Fd(fd);
    }
    out = std::move(current);
    return Walk::opened;
}

std::expected<std::optional<Extraction::Place>, Error> Extraction::placeOf(const QString &path)
{
    const auto components = componentsOf(path);
    if (!components)
        return std::unexpected(components.error());
    if (!*components)
        return std::nullopt;
    const QString parent = parentOf(path);
    Place place;
    place.leaf = (*components)->last();
    place.path = path;
    // Entries come folder by folder: the folder of the last one is usually the next one's.
    if (!m_cachedFolder.valid() || m_cachedFolderPath != parent) {
        m_cachedFolder.reset();
        const auto walk = openFolder(parent, **components, (*components)->size() - 1, true, m_cachedFolder);
        if (!walk)
            return std::unexpected(walk.error());
        if (*walk == Walk::skip)
            return std::nullopt;
        m_cachedFolderPath = parent;
    }
    place.folder = Fd(::fcntl(m_cachedFolder.get(), F_DUPFD_CLOEXEC, 0));
    if (!place.folder.valid())
        return std::unexpected(pathError(Case::createFailed, path, errno));
    return place;
}

std::expected<QByteArray, Error> Extraction::createTemporary(const Place &place, Fd &out)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = ".wf-part-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(place.folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out = Fd(fd);
            return name;
        }
        if (errno != EEXIST)
            return std::unexpected(pathError(Case::createFailed, place.path, errno));
    }
    return std::unexpected(pathError(Case::createFailed, place.path, EEXIST));
}

std::expected<void, Error> Extraction::copyIntoPlace(int from, Place &place, bool replace)
{
    Fd output;
    const auto temporary = createTemporary(place, output);
    if (!temporary)
        return std::unexpected(temporary.error());
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kChunkSize);
    std::optional<int> failure;
    for (;;) {
        const ssize_t count = ::read(from, m_buffer.get(), kChunkSize);
        if (count <= 0) {
            if (count < 0)
                failure = errno;
            break;
        }
        for (ssize_t done = 0; done < count && !failure;) {
            const ssize_t wrote = ::write(output.get(), m_buffer.get() + done, size_t(count - done));
            if (wrote <= 0)
                failure = wrote < 0 ? errno : ENOSPC;
            else
                done += wrote;
        }
        if (failure)
            break;
    }
    struct stat status {};
    if (!failure && ::fstat(from, &status) == 0) {
        ::fchmod(output.get(), status.st_mode & 0777);
        const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
        ::futimens(output.get(), times);
    }
    if (!failure) {
        if (const int code = output.close())
            failure = code;
    }
    if (failure) {
        output.reset();
        ::unlinkat(place.folder.get(), temporary->constData(), 0);
        return std::unexpected(pathError(Case::writeFailed, place.path, *failure));
    }
    return moveIntoPlace(place, *temporary, replace);
}

bool Extraction::createNameless(const Place &place, Fd &out)
{
    // Readable too: should it get no name after all, its bytes go to a named temporary.
    if (m_namelessRefused || g_noNamelessForTesting.load(std::memory_order_relaxed))
        return false;
    const int fd = ::openat(place.folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // EOPNOTSUPP: the file system cannot; EISDIR: a kernel without the flag. Anything else
        // (no space, no permission) the named temporary meets and reports too.
        m_namelessRefused = true;
        return false;
    }
    out = Fd(fd);
    return true;
}

std::expected<void, Error> Extraction::nameNameless(Place &place, Fd &file)
{
    // The file appears complete under its name or not at all, and linkat() never replaces
    // what is there.
    const int folder = place.folder.get();
    const char *to = place.leaf.constData();
    int code = 0;
    if (!g_linkThroughProc.load(std::memory_order_relaxed)) {
        if (::linkat(file.get(), "", folder, to, AT_EMPTY_PATH) == 0)
            return {};
        code = errno;
        if (code == ENOENT || code == EPERM)
            g_linkThroughProc.store(true, std::memory_order_relaxed);
    }
    if (g_linkThroughProc.load(std::memory_order_relaxed)) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
        if (::linkat(AT_FDCWD, self.constData(), folder, to, AT_SYMLINK_FOLLOW) == 0)
            return {};
        code = errno;
    }
    if (code == EEXIST || code == ENOSPC || code == EDQUOT || code == ENAMETOOLONG)
        return std::unexpected(pathError(Case::createFailed, place.path, code));
    // No way to name it here (no /proc): its bytes go to a named temporary renamed into place.
    m_namelessRefused = true;
    if (::lseek(file.get(), 0, SEEK_SET) != 0)
        return std::unexpected(pathError(Case::writeFailed, place.path, errno));
    return copyIntoPlace(file.get(), place, false);
}

std::expected<void, Error> Extraction::writeData(int fd, const QString &path, std::optional<qint64> declared)
{
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kChunkSize);
    if (m_hooks.cancel.isCancelled())
        return std::unexpected(Error::of(Case::cancelled));
    // An entry that declares no size is bounded by the disk alone.
    const qint64 limit = declared.value_or(std::numeric_limits<qint64>::max());
    qint64 fileBytes = 0;
    for (;;) {
        const la_ssize_t count = m_lib->read_data(m_handle, m_buffer.get(), kChunkSize);
        if (count == 0)
            return {};
        if (count < 0)
            return std::unexpected(libraryError());
        fileBytes += count;
        // The library hands out what the data inflates to, whatever the archive declared: a
        // small declared entry never fills the disk.
        if (fileBytes > limit) {
            Error error = Error::of(Case::entryTooLarge);
            error.path = path;
            return std::unexpected(error);
        }
        for (la_ssize_t done = 0; done < count;) {
            const ssize_t wrote = ::write(fd, m_buffer.get() + done, size_t(count - done));
            if (wrote <= 0) {
                if (wrote < 0 && errno == EINTR)
                    continue;
                return std::unexpected(pathError(Case::writeFailed, path, wrote < 0 ? errno : ENOSPC));
            }
            done += wrote;
        }
        m_bytesWritten += count;
        if (m_hooks.progress)
            m_hooks.progress(m_bytesWritten, m_lib->filter_bytes(m_handle, -1));
        if (m_bytesWritten >= m_nextSpaceCheck) {
            m_nextSpaceCheck = m_bytesWritten + kSpaceCheckInterval;
            const std::optional<QByteArray> native = platform::nativePath(m_destination);
            const auto space = native ? platform::FileSystemCalls::shared().statvfs(*native) : std::unexpected(EINVAL);
            if (space && qint64(space->f_bavail) * qint64(space->f_frsize) < kSpaceFloor)
                return std::unexpected(Error::of(Case::notEnoughSpace));
        }
        if (auto go = checkpoint(); !go)
            return go;
    }
}

void Extraction::finishAttributes(int fd, struct archive_entry *header, bool file) const
{
    // Only the permission bits, never set-user-id, set-group-id or sticky, less the umask (an
    // archive never opens what it holds to others beyond what the person allows), and always
    // enough for the owner to use what was extracted. Failures (a FAT volume) are harmless.
    mode_t mode = (mode_t(m_lib->entry_perm(header)) | (file ? 0600 : 0700)) & 0777 & ~m_umask;
    if (file && m_readOnly)
        mode &= 0555;
    ::fchmod(fd, mode);
    if (m_lib->entry_mtime_is_set(header)) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {m_lib->entry_mtime(header), m_lib->entry_mtime_nsec(header)}};
        ::futimens(fd, times);
    }
}

std::expected<void, Error> Extraction::moveIntoPlace(Place &place, const QByteArray &temporary, bool replace)
{
    const int folder = place.folder.get();
    const char *from = temporary.constData();
    const char *to = place.leaf.constData();
    int code = 0;
    if (replace) {
        if (::renameat(folder, from, folder, to) != 0)
            code = errno;
    } else if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // A file system without the flag (some FUSE ones): look, then rename. Nothing
            // else writes into a folder this extraction is filling.
            struct stat existing {};
            if (::fstatat(folder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0)
                code = EEXIST;
            else if (errno != ENOENT)
                code = errno;
            else
                code = ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
        }
    }
    if (code == 0)
        return {};
    ::unlinkat(folder, from, 0);
    return std::unexpected(pathError(Case::createFailed, place.path, code));
}

int Extraction::joinedGroup(const QString &target)
{
    Written &written = m_written[target];
    if (written.group < 0) {
        written.group = int(m_groups.size());
        m_groups.append(QStringList{target});
    }
    return written.group;
}

std::expected<void, Error> Extraction::writeFile(Place &place, struct archive_entry *header, std::optional<int> joinGroup)
{
    // A second copy of a file (an archive appended to) replaces the first; anything else at
    // the path, made here or there before, is never written over or through.
    const auto existing = m_written.constFind(place.path);
    const bool replace = existing != m_written.cend() && existing->kind == Kind::file;
    if (existing != m_written.cend() && !replace)
        return std::unexpected(pathError(Case::createFailed, place.path, EEXIST));
    Fd file;
    // A file that replaces another is renamed over it; a new one is made nameless.
    std::optional<QByteArray> temporary;
    if (replace || !createNameless(place, file)) {
        auto named = createTemporary(place, file);
        if (!named)
            return std::unexpected(named.error());
        temporary = *named;
    }
    const std::optional<qint64> declared =
        m_lib->entry_size_is_set(header) ? std::optional<qint64>(m_lib->entry_size(header)) : std::nullopt;
    auto written = writeData(file.get(), place.path, declared);
    if (written) {
        finishAttributes(file.get(), header, true);
        bool named = false;
        if (!temporary) {
            written = nameNameless(place, file);
            named = bool(written);
        }
        if (const int code = file.close(); written && code) {
            // A file system may report a failed write only now: the name just given goes.
            if (named)
                ::unlinkat(place.folder.get(), place.leaf.constData(), 0);
            written = std::unexpected(pathError(Case::writeFailed, place.path, code));
        }
    }
    if (!written) {
        file.reset();
        if (temporary)
            ::unlinkat(place.folder.get(), temporary->constData(), 0);
        return written;
    }
    if (temporary) {
        if (auto moved = moveIntoPlace(place, *temporary, replace); !moved)
            return moved;
    }
    // A replaced file is a new file: it no longer shares the old one's links.
    if (replace && existing->group >= 0)
        m_groups[existing->group].removeAll(place.path);
    Written record{Kind::file, -1};
    if (joinGroup) {
        record.group = *joinGroup;
        m_groups[*joinGroup].append(place.path);
    }
    m_written.insert(place.path, record);
    return {};
}

std::expected<void, Error> Extraction::linkOrCopy(const QString &target, Place &place)
{
    const auto existing = m_written.constFind(place.path);
    const bool replace = existing != m_written.cend() && existing->kind == Kind::file;
    if (existing != m_written.cend() && !replace)
        return std::unexpected(pathError(Case::createFailed, place.path, EEXIST));
    auto source = placeOf(target);
    if (!source)
        return std::unexpected(source.error());
    if (!*source)
        return {};
    const QByteArray temporary = ".wf-part-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    if (::linkat((*source)->folder.get(), (*source)->leaf.constData(), place.folder.get(), temporary.constData(), 0) != 0) {
        if (!linksRefused(errno))
            return std::unexpected(pathError(Case::createFailed, place.path, errno));
        // No hard links here: the second name gets a copy of the bytes.
        const int from = ::openat((*source)->folder.get(), (*source)->leaf.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0)
            return std::unexpected(pathError(Case::createFailed, place.path, errno));
        const Fd input(from);
        if (auto copied = copyIntoPlace(input.get(), place, replace); !copied)
            return copied;
    } else if (auto moved = moveIntoPlace(place, temporary, replace); !moved) {
        return moved;
    }
    if (replace && existing->group >= 0)
        m_groups[existing->group].removeAll(place.path);
    const int group = joinedGroup(target);
    m_groups[group].append(place.path);
    m_written.insert(place.path, Written{Kind::file, group});
    return {};
}

std::expected<void, Error> Extraction::writeHardLink(struct archive_entry *header, Place &place, const QString &targetName)
{
    const std::optional<QString> target = claim(targetName, false);
    const auto found = target ? m_written.constFind(*target) : m_written.cend();
    const bool targetWritten = found != m_written.cend() && found->kind == Kind::file;
    const bool hasData = m_lib->entry_size_is_set(header) && m_lib->entry_size(header) > 0;
    if (!targetWritten) {
        // Its own bytes are its file's; without them a link to what was not written makes
        // nothing, unless the file is in the archive but was not chosen.
        if (hasData)
            return writeFile(place, header, std::nullopt);
        if (m_chosen && !target)
            m_pending.append(PendingLink{place.path, targetName});
        return {};
    }
    if (!hasData)
        return linkOrCopy(*target, place);
    // The data comes with the last name (cpio): every earlier name of the file gets it too.
    const QString first = *target;
    if (auto written = writeFile(place, header, joinedGroup(first)); !written)
        return written;
    const QStringList names = m_groups.value(m_written.value(place.path).group);
    for (const QString &name : names) {
        if (name == place.path)
            continue;
        auto other = placeOf(name);
        if (!other)
            return std::unexpected(other.error());
        if (!*other)
            continue;
        if (auto linked = linkOrCopy(place.path, **other); !linked)
            return linked;
    }
    return {};
}

std::expected<void, Error> Extraction::writeSymlink(struct archive_entry *header, Place &place)
{
    const std::optional<QString> text = archive_names::nameOf(m_lib->entry_symlink_utf8(header), m_lib->entry_symlink(header));
    if (!text || text->isEmpty() || text->startsWith(QLatin1Char('/')) || m_written.contains(place.path))
        return {};
    // Resolved by its text alone, from the link's folder: it must stay inside and not name
    // the destination itself.
    QStringList resolved = parentOf(place.path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : text->split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (resolved.isEmpty())
                return {};
            resolved.removeLast();
        } else {
            resolved.append(component);
        }
    }
    const std::optional<QByteArray> native = platform::nativePath(*text);
    if (resolved.isEmpty() || !native)
        return {};
    if (::symlinkat(native->constData(), place.folder.get(), place.leaf.constData()) == 0)
        m_written.insert(place.path, Written{Kind::link, -1});
    return {};
}

std::expected<void, Error> Extraction::writeFolder(struct archive_entry *header, Place &place)
{
    const auto existing = m_written.constFind(place.path);
    if (existing != m_written.cend() && existing->kind != Kind::folder)
        return {};
    if (::mkdirat(place.folder.get(), place.leaf.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(pathError(Case::createFailed, place.path, errno));
    // Something there already must be a folder, reached without a link.
    const Fd folder(::openat(place.folder.get(), place.leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return {};
    m_written.insert(place.path, Written{Kind::folder, -1});
    FolderAttributes attributes;
    attributes.mode = (mode_t(m_lib->entry_perm(header)) | 0700) & 0777 & ~m_umask;
    if (m_lib->entry_mtime_is_set(header))
        attributes.modified = m_lib->entry_mtime(header);
    m_folders.insert(place.path, attributes);
    return {};
}

std::expected<void, Error> Extraction::writeEntry(struct archive_entry *header, bool &consumed)
{
    consumed = false;
    if (auto go = checkpoint(); !go)
        return go;
    const std::optional<QString> name =
        ArchiveReader::normalizedPath(archive_names::nameOf(m_lib->entry_pathname_utf8(header), m_lib->entry_pathname(header)));
    if (!name || archive_names::isMacResourceEntry(*name))
        return {};
    m_current.clear();
    const std::optional<QString> relative = claim(*name, true);
    if (!relative)
        return {};
    for (QString folder = *relative; !m_skipped.isEmpty() && !folder.isEmpty(); folder = parentOf(folder)) {
        if (m_skipped.contains(folder))
            return {};
    }
    m_current = *relative;
    const char *rawLink = m_lib->entry_hardlink(header);
    const std::optional<QString> linkTarget =
        rawLink ? ArchiveReader::normalizedPath(archive_names::nameOf(m_lib->entry_hardlink_utf8(header), rawLink)) : std::nullopt;
    const auto type = m_lib->entry_filetype(header) & AE_IFMT;
    // Nothing is made below a link of the archive, whether the link was made or refused: the
    // listing shows nothing there either.
    for (QString folder = parentOf(*relative); !m_links.isEmpty() && !folder.isEmpty(); folder = parentOf(folder)) {
        if (m_links.contains(folder))
            return {};
    }
    if (type == AE_IFLNK && !rawLink && !m_written.contains(*relative))
        m_links.insert(*relative);
    // Devices, pipes and sockets are never made, and a link to a name that is refused never
    // names anything inside.
    if (!rawLink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return {};
    if (rawLink && !linkTarget)
        return {};
    if ((type == AE_IFREG || rawLink) && m_lib->entry_is_data_encrypted(header)) {
        const int format = m_lib->format(m_handle) & ARCHIVE_FORMAT_BASE_MASK;
        if (format == ARCHIVE_FORMAT_RAR || format == ARCHIVE_FORMAT_RAR_V5)
            //: Error when an archive entry uses an encryption Wrenfold can't read; the entry's name
            return std::unexpected(Error::of(Case::unreadable, ExtractText::tr("“%1” is encrypted in a way Wrenfold can’t open.")
                                                                   .arg(platform::displayText(lastComponent(*name)))));
    }
    auto place = placeOf(*relative);
    if (!place)
        return std::unexpected(place.error());
    if (!*place)
        return {};
    if (rawLink) {
        consumed = m_lib->entry_size_is_set(header) && m_lib->entry_size(header) > 0;
        return writeHardLink(header, **place, *linkTarget);
    }
    switch (type) {
    case AE_IFREG:
        consumed = true;
        return writeFile(**place, header, std::nullopt);
    case AE_IFLNK:
        return writeSymlink(header, **place);
    default:
        return writeFolder(header, **place);
    }
}

std::expected<void, Error> Extraction::writeSingleStream()
{
    struct archive_entry *header = nullptr;
    if (m_lib->read_next_header(m_handle, &header) < ARCHIVE_WARN || !header)
        return std::unexpected(libraryError());
    // A file with no compression at all is no stream to unpack: a damaged archive must not
    // come out as its own bytes.
    if (m_lib->filter_count(m_handle) < 2 || m_lib->filter_code(m_handle, 0) == ARCHIVE_FILTER_NONE)
        return std::unexpected(Error::of(Case::unreadable));
    const QString name = *m_hooks.singleFileName;
    if (!platform::isSafeChildName(name))
        return std::unexpected(pathError(Case::createFailed, name, EINVAL));
    m_found.insert(name);
    auto place = placeOf(name);
    if (!place)
        return std::unexpected(place.error());
    if (!*place)
        return std::unexpected(pathError(Case::createFailed, name, EINVAL));
    if (auto go = checkpoint(); !go)
        return go;
    // The stream's own header has no size worth trusting, and no mode.
    m_lib->entry_unset_size(header);
    m_lib->entry_set_perm(header, 0644);
    return writeFile(**place, header, std::nullopt);
}

std::expected<void, Error> Extraction::resolvePendingLinks()
{
    // A second pass, only for links whose file was not among the chosen paths: the file's
    // bytes are read again and go to the link.
    if (auto opened = openArchive(); !opened)
        return opened;
    for (;;) {
        if (m_pending.isEmpty())
            return {};
        struct archive_entry *header = nullptr;
        const int next = m_lib->read_next_header(m_handle, &header);
        if (next == ARCHIVE_EOF)
            return {};
        if (next < ARCHIVE_WARN || !header)
            return std::unexpected(libraryError());
        const std::optional<QString> name =
            ArchiveReader::normalizedPath(archive_names::nameOf(m_lib->entry_pathname_utf8(header), m_lib->entry_pathname(header)));
        const bool isFile = (m_lib->entry_filetype(header) & AE_IFMT) == AE_IFREG && !m_lib->entry_hardlink(header);
        QStringList links;
        for (qsizetype i = m_pending.size() - 1; name && isFile && i >= 0; --i) {
            if (m_pending.at(i).targetName == *name)
                links.prepend(m_pending.takeAt(i).name);
        }
        bool consumed = false;
        if (!links.isEmpty()) {
            if (auto go = checkpoint(); !go)
                return go;
            auto place = placeOf(links.first());
            if (!place)
                return std::unexpected(place.error());
            if (*place) {
                consumed = true;
                if (auto written = writeFile(**place, header, std::nullopt); !written)
                    return written;
                for (qsizetype i = 1; i < links.size(); ++i) {
                    auto other = placeOf(links.at(i));
                    if (!other)
                        return std::unexpected(other.error());
                    if (*other) {
                        if (auto linked = linkOrCopy(links.first(), **other); !linked)
                            return linked;
                    }
                }
            }
        }
        if (!consumed && m_lib->read_data_skip(m_handle) < ARCHIVE_WARN)
            return std::unexpected(libraryError());
    }
}

bool Extraction::skipForItsName(const Error &error)
{
    // Only a name this file system cannot hold: anything else (no space, a damaged archive)
    // would fail every entry after it too.
    const bool refusedName = error.kind == Case::createFailed
        && (error.errorCode == ENAMETOOLONG || error.errorCode == EINVAL || error.errorCode == EILSEQ);
    if (!refusedName || !m_hooks.skipped || m_current.isEmpty())
        return false;
    // The first component too long is what is left out, with everything below it; without
    // one, the entry itself.
    QString skipped = m_current;
    QString prefix;
    for (const QString &component : m_current.split(QLatin1Char('/'))) {
        prefix += (prefix.isEmpty() ? QString() : QStringLiteral("/")) + component;
        const std::optional<QByteArray> native = platform::nativePath(component);
        if (native && native->size() > kMaxNameBytes) {
            skipped = prefix;
            break;
        }
    }
    m_skipped.insert(skipped);
    if (!skipped.contains(QLatin1Char('/')) && !m_written.contains(skipped))
        m_found.remove(skipped);
    // The failed walk may have left the cached folder on another path.
    m_cachedFolder.reset();
    m_hooks.skipped(skipped, error);
    return true;
}

void Extraction::closingPass()
{
    // Deepest first, so that writing inside a folder never changes a date already set.
    QStringList folders = m_folders.keys();
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/')); });
    const mode_t defaultMode = 0777 & ~m_umask;
    m_cachedFolder.reset();
    for (const QString &path : folders) {
        const auto components = componentsOf(path);
        if (!components || !*components)
            continue;
        Fd folder;
        const auto walk = openFolder(path, **components, (*components)->size(), false, folder);
        if (!walk || *walk != Walk::opened || !folder.valid())
            continue;
        const FolderAttributes &attributes = m_folders.value(path);
        ::fchmod(folder.get(), attributes.mode.value_or(defaultMode));
        if (attributes.modified) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {*attributes.modified, 0}};
            ::futimens(folder.get(), times);
        }
    }
}

ArchiveReader::ExtractResult Extraction::run()
{
    if (auto space = checkSpaceBefore(); !space)
        return std::unexpected(space.error());
    if (auto opened = openArchive(); !opened)
        return std::unexpected(opened.error());
    if (auto made = makeDestination(); !made)
        return std::unexpected(made.error());

    std::expected<void, Error> outcome;
    if (m_hooks.singleFileName) {
        outcome = writeSingleStream();
    } else {
        for (;;) {
            struct archive_entry *header = nullptr;
            const int next = m_lib->read_next_header(m_handle, &header);
            if (next == ARCHIVE_EOF)
                break;
            if (next < ARCHIVE_WARN || !header) {
                outcome = std::unexpected(libraryError());
                break;
            }
            bool consumed = false;
            outcome = writeEntry(header, consumed);
            if (!outcome && skipForItsName(outcome.error())) {
                outcome = {};
                consumed = false; // what is left of its data, if any
            }
            if (!outcome)
                break;
            if (!consumed && m_lib->read_data_skip(m_handle) < ARCHIVE_WARN) {
                outcome = std::unexpected(libraryError());
                break;
            }
        }
        if (outcome && !m_pending.isEmpty())
            outcome = resolvePendingLinks();
    }
    closingPass();
    if (!outcome)
        return std::unexpected(outcome.error());

    QList<QUrl> urls;
    const QString prefix = m_destination.endsWith(QLatin1Char('/')) ? m_destination : m_destination + QLatin1Char('/');
    if (m_hooks.singleFileName) {
        urls.append(platform::fileUrl(prefix + *m_hooks.singleFileName));
    } else if (!m_chosen) {
        QStringList names = m_found.values();
        std::sort(names.begin(), names.end(), codePointLess);
        for (const QString &name : names)
            urls.append(platform::fileUrl(prefix + name));
    } else {
        for (const QString &chosen : *m_chosen) {
            if (!m_found.contains(chosen))
                return std::unexpected(Error::of(Case::notFound));
            urls.append(platform::fileUrl(prefix + lastComponent(chosen)));
        }
    }
    return urls;
}

} // namespace

void ArchiveReader::setComponentWalkForTesting(bool componentWalk)
{
    g_noOpenat2.store(componentWalk, std::memory_order_relaxed);
}

void ArchiveReader::setFileNamingForTesting(FileNaming naming)
{
    g_linkThroughProc.store(naming == FileNaming::throughProc, std::memory_order_relaxed);
    g_noNamelessForTesting.store(naming == FileNaming::temporaryName, std::memory_order_relaxed);
}

QString ArchiveReaderError::localizedDescription() const
{
    const auto reason = [this] { return platform::PosixError::fromErrno(errorCode).description; };
    switch (kind) {
    case Case::createFailed:
        //: Error when a file from an archive cannot be created; its name, the system's reason
        return ExtractText::tr("Couldn’t create “%1”: %2").arg(platform::displayText(path), reason());
    case Case::writeFailed:
        //: Error when a file from an archive cannot be written; its name, the system's reason
        return ExtractText::tr("Couldn’t write “%1”: %2").arg(platform::displayText(path), reason());
    case Case::notEnoughSpace:
        if (needed)
            //: Error when an archive needs more space than is free
            return ExtractText::tr("There isn’t enough space to extract this. It needs %1, and %2 is free.")
                .arg(platform::formattedByteCount(*needed), platform::formattedByteCount(available));
        //: Error when the disk fills up while an archive is extracted
        return ExtractText::tr("There isn’t enough space left to finish extracting.");
    case Case::entryTooLarge:
        //: Error when an archive entry inflates to more than its declared size; the entry's name
        return ExtractText::tr("“%1” holds more data than the archive says it has. The archive may be damaged.")
            .arg(platform::displayText(lastComponent(path)));
    case Case::unreadable:
    case Case::unavailable:
    case Case::needsPassword:
    case Case::wrongPassword:
    case Case::notFound:
    case Case::cancelled:
        break;
    }
    return message;
}

namespace {
std::atomic<int> g_extractCount{0};
} // namespace

int ArchiveReader::extractCountForTesting()
{
    return g_extractCount.load(std::memory_order_relaxed);
}

ArchiveReader::ExtractResult ArchiveReader::extract(const QUrl &archive, const QUrl &destination, const std::optional<QStringList> &paths,
                                                    const std::optional<QString> &password, bool readOnly, const ExtractHooks &hooks)
{
    g_extractCount.fetch_add(1, std::memory_order_relaxed);
    std::optional<QStringList> chosen;
    if (paths) {
        chosen.emplace();
        for (const QString &path : *paths) {
            if (const std::optional<QString> normal = normalizedPath(path))
                chosen->append(*normal);
        }
        if (chosen->isEmpty())
            return QList<QUrl>();
    }
    QString folder = platform::localPathOrEmpty(destination);
    if (folder.isEmpty())
        return std::unexpected(pathError(Case::createFailed, platform::urlPath(destination), EINVAL));
    folder = QDir::cleanPath(folder);
    Extraction extraction(archive, folder, std::move(chosen), password, readOnly, hooks);
    return extraction.run();
}

} // namespace wf
