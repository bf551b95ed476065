// Writing archives with libarchive's writer, in the process: the items are walked from their
// folder without following a link, the archive grows in a hidden work folder beside its
// destination, is flushed, and only then moved to a name nobody holds.

#include "archives/ArchiveLimits.h"
#include "archives/ArchiveReader.h"
#include "archives/ArchiveService.h"
#include "archives/ArchiveWorkFolder.h"
#include "archives/LibArchive.h"

#include "platform/Collation.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/RenameNoReplace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

struct CompressText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveService)
};

using archive_limits::kChunkSize;
using archive_limits::kSpaceCheckInterval;
using archive_limits::kSpaceFloor;

QString extensionOf(ArchiveService::Format format)
{
    switch (format) {
    case ArchiveService::Format::zip:
        return QStringLiteral("zip");
    case ArchiveService::Format::sevenZip:
        return QStringLiteral("7z");
    case ArchiveService::Format::tarGz:
        return QStringLiteral("tar.gz");
    case ArchiveService::Format::tarXz:
        return QStringLiteral("tar.xz");
    }
    return QStringLiteral("zip");
}

QString lowerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

/// One archive being written.
class Writer
{
public:
    Writer(const ArchiveService::CompressHooks &hooks, QString folder) : m_hooks(hooks), m_folder(std::move(folder)) { }
    ~Writer()
    {
        if (m_archive)
            m_lib->write_free(m_archive);
    }

    std::expected<void, ArchiveError> open(ArchiveService::Format format, int fd, bool store)
    {
        // The library is loaded with the first archive a person compresses.
        if (!m_lib)
            return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(ELIBACC).description));
        m_archive = m_lib->write_new();
        if (!m_archive)
            return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(ENOMEM).description));
        int set = ARCHIVE_OK;
        m_zip = format == ArchiveService::Format::zip;
        switch (format) {
        case ArchiveService::Format::zip:
            set = m_lib->write_set_format_zip(m_archive);
            if (set == ARCHIVE_OK && store)
                set = m_lib->write_set_options(m_archive, "zip:compression=store");
            break;
        case ArchiveService::Format::sevenZip:
            set = m_lib->write_set_format_7zip(m_archive);
            break;
        case ArchiveService::Format::tarGz:
        case ArchiveService::Format::tarXz:
            set = m_lib->write_set_format_pax_restricted(m_archive);
            if (set == ARCHIVE_OK)
                set = format == ArchiveService::Format::tarGz ? m_lib->write_add_filter_gzip(m_archive)
                                                              : m_lib->write_add_filter_xz(m_archive);
            break;
        }
        if (set != ARCHIVE_OK || m_lib->write_open_fd(m_archive, fd) != ARCHIVE_OK)
            return std::unexpected(libraryError());
        return {};
    }

    /// Adds `name` of the open folder `folder` as `path` in the archive, a folder with all
    /// it holds.
    std::expected<void, ArchiveError> add(int folder, const QByteArray &name, const QByteArray &path)
    {
        if (auto go = checkpoint(); !go)
            return go;
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return std::unexpected(readError(path, errno));
        const mode_t type = status.st_mode & S_IFMT;
        if (type != S_IFREG && type != S_IFDIR && type != S_IFLNK)
            return {}; // pipes, sockets and devices are no content
        std::unique_ptr<struct archive_entry, void (*)(struct archive_entry *)> entry(m_lib->entry_new(), m_lib->entry_free);
        int fd = -1;
        if (type != S_IFLNK) {
            fd = ::openat(folder, name.constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (type == S_IFDIR ? O_DIRECTORY : 0));
            if (fd < 0)
                return std::unexpected(readError(path, errno));
            // What was opened is what was looked at, not something swapped in between.
            struct stat opened {};
            if (::fstat(fd, &opened) != 0 || opened.st_ino != status.st_ino || opened.st_dev != status.st_dev) {
                ::close(fd);
                return std::unexpected(readError(path, EAGAIN));
            }
        }
        struct Closer {
            int fd;
            ~Closer()
            {
                if (fd >= 0)
                    ::close(fd);
            }
        } closer{fd};
        m_lib->entry_copy_pathname(entry.get(), path.constData());
        m_lib->entry_copy_stat(entry.get(), &status);
        if (type == S_IFLNK) {
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
            if (length < 0)
                return std::unexpected(readError(path, errno));
            target.truncate(length);
            m_lib->entry_copy_symlink(entry.get(), target.constData());
            m_lib->entry_set_size(entry.get(), 0);
        } else if (type == S_IFDIR) {
            m_lib->entry_set_size(entry.get(), 0);
        }
        if (writeHeader(entry.get(), path) < ARCHIVE_WARN)
            return std::unexpected(libraryError());
        if (type == S_IFREG)
            return copyData(fd, path);
        if (type != S_IFDIR)
            return {};
        return addChildren(fd, path);
    }

    std::expected<void, ArchiveError> close()
    {
        if (m_lib->write_close(m_archive) != ARCHIVE_OK)
            return std::unexpected(libraryError());
        return {};
    }

private:
    // The zip writer marks a name as UTF-8 when the thread's character set is UTF-8, whatever
    // its bytes: a name that is not UTF-8 is written under the C locale, so that it goes
    // unmarked and keeps its bytes, and every other name under C.UTF-8, so that it is marked.
    int writeHeader(struct archive_entry *entry, const QByteArray &path)
    {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        static const locale_t plain = ::newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
        const locale_t wanted = QByteArrayView(path).isValidUtf8() ? utf8 : plain;
        const locale_t previous = m_zip && wanted ? ::uselocale(wanted) : locale_t(nullptr);
        const int written = m_lib->write_header(m_archive, entry);
        if (previous)
            ::uselocale(previous);
        return written;
    }

    std::expected<void, ArchiveError> addChildren(int folder, const QByteArray &path)
    {
        const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            return std::unexpected(readError(path, errno));
        }
        QList<QByteArray> names;
        errno = 0;
        while (const struct dirent *child = ::readdir(dir)) {
            const QByteArray childName(child->d_name);
            if (childName != "." && childName != "..")
                names.append(childName);
        }
        const int listError = errno;
        ::closedir(dir);
        if (listError)
            return std::unexpected(readError(path, listError));
        std::sort(names.begin(), names.end());
        for (const QByteArray &child : names) {
            if (auto added = add(folder, child, path + '/' + child); !added)
                return added;
        }
        return {};
    }

    std::expected<void, ArchiveError> copyData(int fd, const QByteArray &path)
    {
        if (!m_buffer)
            m_buffer = std::make_unique<char[]>(kChunkSize);
        for (;;) {
            const ssize_t count = ::read(fd, m_buffer.get(), kChunkSize);
            if (count == 0)
                return {};
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return std::unexpected(readError(path, errno));
            }
            if (m_lib->write_data(m_archive, m_buffer.get(), size_t(count)) < 0)
                return std::unexpected(libraryError());
            m_bytesRead += count;
            if (m_hooks.progress)
                m_hooks.progress(m_bytesRead);
            if (m_bytesRead >= m_nextSpaceCheck) {
                m_nextSpaceCheck = m_bytesRead + kSpaceCheckInterval;
                const std::optional<QByteArray> native = platform::nativePath(m_folder);
                const auto space = native ? platform::FileSystemCalls::shared().statvfs(*native) : std::unexpected(EINVAL);
                if (space && qint64(space->f_bavail) * qint64(space->f_frsize) < kSpaceFloor)
                    return std::unexpected(
                        ArchiveError::failed(ArchiveReaderError::of(ArchiveReaderError::Case::notEnoughSpace).localizedDescription()));
            }
            if (auto go = checkpoint(); !go)
                return go;
        }
    }

    std::expected<void, ArchiveError> checkpoint() const
    {
        if (m_hooks.pausePoint)
            m_hooks.pausePoint();
        if (m_hooks.cancel.isCancelled())
            return std::unexpected(ArchiveError{ArchiveError::Case::cancelled, {}});
        return {};
    }

    static ArchiveError readError(const QByteArray &path, int code)
    {
        const QString name = platform::displayText(platform::lastPathComponent(platform::pathFromNative(path)));
        //: Error when an item cannot be read while compressing; its name, the system's reason
        return ArchiveError::failed(CompressText::tr("Couldn’t read “%1”: %2").arg(name, platform::PosixError::fromErrno(code).description));
    }

    ArchiveError libraryError() const
    {
        const char *text = m_archive ? m_lib->error_string(m_archive) : nullptr;
        const int code = m_archive ? m_lib->error_number(m_archive) : 0;
        if (text && *text)
            return ArchiveError::failed(QString::fromUtf8(text));
        return ArchiveError::failed(platform::PosixError::fromErrno(code ? code : EIO).description);
    }

    const ArchiveService::CompressHooks &m_hooks;
    QString m_folder;
    const LibArchive *m_lib = LibArchive::get();
    struct archive *m_archive = nullptr;
    bool m_zip = false;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_bytesRead = 0;
    qint64 m_nextSpaceCheck = kSpaceCheckInterval;
};

} // namespace

const QSet<QString> &ArchiveService::alreadyCompressedExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mov"),  QStringLiteral("avi"),  QStringLiteral("mkv"),
        QStringLiteral("webm"), QStringLiteral("flv"),  QStringLiteral("wmv"),  QStringLiteral("mpg"),  QStringLiteral("mpeg"),
        QStringLiteral("3gp"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("avif"), QStringLiteral("mp3"),
        QStringLiteral("aac"),  QStringLiteral("m4a"),  QStringLiteral("flac"), QStringLiteral("ogg"),  QStringLiteral("opus"),
        QStringLiteral("wma"),  QStringLiteral("zip"),  QStringLiteral("gz"),   QStringLiteral("bz2"),  QStringLiteral("xz"),
        QStringLiteral("7z"),   QStringLiteral("rar"),  QStringLiteral("dmg"),  QStringLiteral("jar"),  QStringLiteral("apk"),
        QStringLiteral("ipa"),  QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),  QStringLiteral("epub")};
    return extensions;
}

std::expected<QUrl, ArchiveError> ArchiveService::archiveURL(const QList<QUrl> &items, Format format)
{
    if (items.isEmpty())
        return std::unexpected(ArchiveError{ArchiveError::Case::nothingToCompress, {}});
    QStringList paths;
    for (const QUrl &item : items) {
        const std::optional<QString> path = platform::localPath(item);
        if (!path || *path == u"/")
            return std::unexpected(ArchiveError{ArchiveError::Case::remoteUnsupported, {}});
        paths.append(*path);
    }
    const QString folder = platform::deletingLastPathComponent(paths.first());
    for (const QString &path : paths) {
        if (platform::deletingLastPathComponent(path) != folder)
            return std::unexpected(ArchiveError{ArchiveError::Case::mixedParents, {}});
    }
    QString base = platform::lastPathComponent(paths.first());
    if (paths.size() > 1) {
        QStringList names;
        for (const QString &path : paths)
            names.append(platform::lastPathComponent(path));
        // The first of equal names stays first.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return platform::localizedStandardCompare(a, b) < 0; });
        base = names.first();
        const qsizetype dot = base.lastIndexOf(u'.');
        if (dot > 0)
            base.truncate(dot);
    }
    const QString extension = extensionOf(format);
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = n == 1 ? base + u'.' + extension : base + QStringLiteral(" %1.").arg(n) + extension;
        const QString full = platform::appendingPathComponent(folder, candidate);
        // A dangling link holds its name as much as a file does.
        if (!platform::existsWithoutFollowingLinks(full))
            return platform::fileUrl(full);
    }
    return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(EEXIST).description));
}

std::expected<QUrl, ArchiveError> ArchiveService::writeArchive(const QList<QUrl> &items, Format format, const QUrl &destination,
                                                               const CompressHooks &hooks)
{
    const std::optional<QString> target = platform::localPath(destination);
    if (!target)
        return std::unexpected(ArchiveError{ArchiveError::Case::remoteUnsupported, {}});
    const QString folder = platform::deletingLastPathComponent(*target);
    QList<QByteArray> names;
    bool store = format == Format::zip;
    for (const QUrl &item : items) {
        const std::optional<QString> path = platform::localPath(item);
        if (!path)
            return std::unexpected(ArchiveError{ArchiveError::Case::remoteUnsupported, {}});
        const std::optional<QByteArray> name = platform::nativePath(platform::lastPathComponent(*path));
        if (!name)
            return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(EILSEQ).description));
        names.append(*name);
        struct stat status {};
        const std::optional<QByteArray> native = platform::nativePath(*path);
        const bool isFolder = native && ::lstat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
        store = store && !isFolder && alreadyCompressedExtensions().contains(lowerExtension(platform::lastPathComponent(*path)));
    }
    if (items.isEmpty())
        store = false;

    std::expected<ArchiveWorkFolder, platform::PosixError> work = ArchiveWorkFolder::make(folder, ArchiveWorkFolder::Kind::compress);
    if (!work)
        return std::unexpected(ArchiveError::failed(work.error().description));
    const QString stagingName = platform::lastPathComponent(*target);
    const std::optional<QByteArray> stagingNative = platform::nativePath(stagingName);
    const int fd = stagingNative ? ::openat(work->fd(), stagingNative->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)
                                 : -1;
    if (fd < 0)
        return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(stagingNative ? errno : EILSEQ).description));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } staging{fd};

    // The items' own folder (callers pass items of one folder), which need not be where the
    // archive goes.
    const QString itemsPath = items.isEmpty() ? folder : platform::deletingLastPathComponent(platform::localPathOrEmpty(items.first()));
    const std::optional<QByteArray> folderNative = platform::nativePath(itemsPath);
    const int itemsFolder = folderNative ? ::open(folderNative->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (itemsFolder < 0)
        return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(folderNative ? errno : EILSEQ).description));
    const FdCloser itemsCloser{itemsFolder};
    {
        Writer writer(hooks, folder);
        if (auto opened = writer.open(format, fd, store); !opened)
            return std::unexpected(opened.error());
        for (const QByteArray &name : names) {
            if (auto added = writer.add(itemsFolder, name, name); !added)
                return std::unexpected(added.error());
        }
        if (auto closed = writer.close(); !closed)
            return std::unexpected(closed.error());
    }
    // A power loss after the move must not leave a short archive under its final name.
    if (::fsync(fd) != 0)
        return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(errno).description));

    work->dropMarker();
    const QString staged = platform::appendingPathComponent(work->path(), stagingName);
    QString landing = *target;
    for (int n = 2;; ++n) {
        const std::expected<void, platform::PosixError> moved = platform::renameNoReplace(staged, landing);
        if (moved)
            return platform::fileUrl(landing);
        if (moved.error().code != EEXIST || n > 10000)
            return std::unexpected(ArchiveError::failed(moved.error().description));
        // Someone took the name meanwhile (a second compression of the same items): the
        // next free one.
        const QString extension = extensionOf(format);
        QString base = stagingName;
        if (base.endsWith(u'.' + extension))
            base.chop(extension.size() + 1);
        landing = platform::appendingPathComponent(folder, base + QStringLiteral(" %1.").arg(n) + extension);
    }
}

} // namespace wf
