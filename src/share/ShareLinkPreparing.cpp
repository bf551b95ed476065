// Checking a selection for a link, the options a link starts with, and packing the items into
// the one file a link sends.

#include "share/ShareLinkService.h"

#include "archives/ArchiveService.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/SettledFuture.h"
#include "platform/ThreadPools.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeDatabase>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace wf {

namespace {

constexpr qint64 kMostCountedFiles = 1000000;
constexpr double kPreviewPixels = 1024;

/// Why an item of the selection cannot go, as the pool found it.
struct ItemRefusal {
    enum class Reason { blocked, cannotSend };
    Reason reason = Reason::cannotSend;
    QString name;
};

/// The extension as a link's check reads it: after the last dot, none for a dot-file's name.
QString lowerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

bool isReadable(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native && ::access(native->constData(), R_OK) == 0;
}

bool isThere(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat info {};
    return native && ::lstat(native->constData(), &info) == 0;
}

/// A regular file or a folder: a named pipe, a socket or a device has no bytes to send, and
/// opening one could wait for ever.
bool isFileOrFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat info {};
    return native && ::stat(native->constData(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

/// Item by item, the first that may not go. Reads the disk.
std::optional<ItemRefusal> checkItems(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QString name = platform::lastPathComponent(path);
        if (ShareLinkService::blockedExtensions().contains(lowerExtension(name)))
            return ItemRefusal{ItemRefusal::Reason::blocked, name};
        const QString resolved = platform::resolvingSymlinks(path);
        if (!isFileOrFolder(resolved) || !isReadable(resolved) || isTrashFolder(platform::fileUrl(platform::deletingLastPathComponent(resolved)))
            || isProtectedStandardLocation(platform::fileUrl(resolved)))
            return ItemRefusal{ItemRefusal::Reason::cannotSend, name};
    }
    return std::nullopt;
}

bool isFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat info {};
    return native && ::stat(native->constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// Adds the regular files below the open folder `fd` (which it closes) to `count`, hidden
/// entries skipped and no link followed, until the count reaches the most counted.
void countBelow(int fd, qint64 &count)
{
    std::vector<int> pending{fd};
    while (!pending.empty() && count < kMostCountedFiles) {
        const int folder = pending.back();
        pending.pop_back();
        DIR *listing = ::fdopendir(folder);
        if (!listing) {
            ::close(folder);
            continue;
        }
        while (const dirent *entry = ::readdir(listing)) {
            if (entry->d_name[0] == '.')
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info {};
                if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_REG) {
                if (++count >= kMostCountedFiles)
                    break;
            } else if (type == DT_DIR) {
                const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    pending.push_back(child);
            }
        }
        ::closedir(listing);
    }
    for (const int left : pending)
        ::close(left);
}

/// The zip's pieces as the pool made them.
struct Packed {
    QUrl scratch;
    QUrl zip;
    qint64 fileCount = 1;
    qint64 sizeBytes = 0;
};
using PackResult = std::expected<Packed, SharePayloadError>;

/// Makes the scratch folder and the zip `name` of `items` in it; on failure removes the
/// folder again. Blocks on the disk.
PackResult packZip(const QList<QUrl> &items, const QString &name, const ArchiveService::CompressHooks &hooks)
{
    SharePayload holder;
    const std::expected<void, platform::PosixError> made = holder.makeScratch();
    if (!made)
        return std::unexpected(SharePayloadError(made.error()));
    const QString folder = *platform::localPath(*holder.scratch);
    const std::expected<QUrl, ArchiveError> zip =
        ArchiveService::writeArchive(items, ArchiveService::Format::zip, platform::fileUrl(platform::appendingPathComponent(folder, name)), hooks);
    if (!zip) {
        holder.removeScratch();
        return std::unexpected(SharePayloadError(zip.error()));
    }
    const std::expected<qint64, platform::PosixError> size = ShareLinkService::fileSize(*zip);
    if (!size) {
        holder.removeScratch();
        return std::unexpected(SharePayloadError(size.error()));
    }
    return Packed{*holder.scratch, *zip, ShareLinkService::countFiles(items), *size};
}

// The work sent to the pool, started outside the coroutines: GCC 12 mangles a lambda's
// captures inside one.

QFuture<std::optional<ItemRefusal>> checkOnPool(const QStringList &paths)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [paths] { return checkItems(paths); });
}

/// The chosen item with its links resolved, and whether that is a folder.
struct Look {
    QString resolved;
    bool folder = false;
    bool special = false; ///< there, and neither a regular file nor a folder
};

QFuture<Look> lookOnPool(const QString &path)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path] {
        Look look;
        look.resolved = platform::resolvingSymlinks(path);
        look.folder = isFolder(look.resolved);
        look.special = !look.folder && isThere(look.resolved) && !isFileOrFolder(look.resolved);
        return look;
    });
}

QFuture<std::expected<qint64, platform::PosixError>> sizeOnPool(const QUrl &url)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return ShareLinkService::fileSize(url); });
}

QFuture<PackResult> packOnPool(const QList<QUrl> &items, const QString &name, const ArchiveService::CompressHooks &hooks)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items, name, hooks] { return packZip(items, name, hooks); });
}

QFuture<std::optional<QByteArray>> encodeOnPool(const QImage &image)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [image] { return ShareLinkService::previewJPEG(image); });
}

} // namespace

QCoro::Task<std::optional<QString>> ShareLinkService::refusalReason(QList<QUrl> urls)
{
    if (urls.isEmpty())
        co_return tr("Select something to send.", "Share link refusal");
    QStringList paths;
    for (const QUrl &url : std::as_const(urls)) {
        const std::optional<QString> path = isInAppRemote(url) ? std::nullopt : platform::localPath(url);
        if (!path)
            co_return tr("Only files on this computer can be sent as a link.", "Share link refusal");
        paths.append(*path);
    }
    const QString parent = platform::deletingLastPathComponent(paths.first());
    for (const QString &path : std::as_const(paths))
        if (platform::deletingLastPathComponent(path) != parent)
            co_return tr("Select items from one folder at a time.", "Share link refusal");

    const std::optional<std::optional<ItemRefusal>> refusal = co_await platform::settled(checkOnPool(paths));
    if (!refusal)
        co_return tr("Only files on this computer can be sent as a link.", "Share link refusal");
    if (!*refusal)
        co_return std::nullopt;
    const QString name = platform::displayText((*refusal)->name);
    if ((*refusal)->reason == ItemRefusal::Reason::blocked)
        co_return tr("%1 is a kind of file that cannot be sent as a link.", "Share link refusal, with the file name").arg(name);
    co_return tr("%1 cannot be sent.", "Share link refusal, with the file name").arg(name);
}

ShareLinkService::Options ShareLinkService::defaultShareOptions()
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    Options options;
    options.expiry = defaults.intValue(QLatin1String(kExpiryHoursKey)) == std::optional<qint64>(24) ? ShareExpiry::day : ShareExpiry::week;
    options.showName = defaults.boolValue(QLatin1String(kShowNameKey)).value_or(true);
    return options;
}

QString ShareLinkService::fittedZipName(const QString &base)
{
    QString safe;
    safe.reserve(base.size());
    for (const QChar c : base)
        safe.append(c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(u'-') : c);
    constexpr qsizetype kMostBytes = 255 - 4;
    // Cut whole characters (a surrogate pair stays together) until the UTF-8 fits.
    while (!safe.isEmpty() && safe.toUtf8().size() > kMostBytes)
        safe.chop(safe.size() >= 2 && safe.at(safe.size() - 1).isLowSurrogate() && safe.at(safe.size() - 2).isHighSurrogate() ? 2 : 1);
    return safe + QStringLiteral(".zip");
}

QString ShareLinkService::zipName(qsizetype count, const std::optional<QString> &sender)
{
    if (sender && !sender->isEmpty())
        return fittedZipName(tr("%n files from %1", "Name of the zip a recipient downloads: count and sender", int(count)).arg(*sender));
    return fittedZipName(tr("%n files", "Name of the zip a recipient downloads, sender hidden", int(count)));
}

qint64 ShareLinkService::countFiles(const QList<QUrl> &urls)
{
    qint64 count = 0;
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        const int fd = native ? ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (fd < 0)
            ++count;
        else
            countBelow(fd, count);
        if (count >= kMostCountedFiles)
            return kMostCountedFiles;
    }
    return std::max<qint64>(count, 1);
}

QString ShareLinkService::mimeType(const QUrl &url)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(platform::lastPathComponent(platform::urlPath(url)), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().isEmpty())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

std::expected<qint64, platform::PosixError> ShareLinkService::fileSize(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return std::unexpected(platform::PosixError::fromErrno(ENOENT));
    struct statx info {};
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_SIZE, &info) != 0)
        return std::unexpected(platform::PosixError::fromErrno(errno));
    return (info.stx_mask & STATX_SIZE) ? qint64(info.stx_size) : 0;
}

std::optional<QByteArray> ShareLinkService::previewJPEG(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // JPEG keeps no transparency: what shows through is white, as on a page.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QImage source = image;
    source.setDevicePixelRatio(1);
    QPainter painter(&flat);
    painter.drawImage(0, 0, source);
    painter.end();
    for (const int quality : {82, 60, 40}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (writer.write(flat) && bytes.size() <= SharePayload::kMaxPreviewBytes)
            return bytes;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ShareLinkService::previewJPEG(QUrl url)
{
    if (!m_hooks.thumbnail)
        co_return std::nullopt;
    const std::optional<QImage> thumbnail = co_await m_hooks.thumbnail(url, kPreviewPixels);
    if (!thumbnail)
        co_return std::nullopt;
    const std::optional<std::optional<QByteArray>> encoded = co_await platform::settled(encodeOnPool(*thumbnail));
    co_return encoded.value_or(std::nullopt);
}

QCoro::Task<std::expected<SharePayload, SharePayloadError>> ShareLinkService::makePayload(QList<QUrl> urls, std::optional<QString> sender,
                                                                                          std::function<void(qint64)> progress,
                                                                                          platform::CancelToken cancel)
{
    QList<QUrl> items = urls;
    QString name;
    if (urls.size() == 1) {
        const std::optional<QString> path = platform::localPath(urls.first());
        if (!path)
            co_return std::unexpected(SharePayloadError(platform::PosixError::fromErrno(ENOENT)));
        const std::optional<Look> look = co_await platform::settled(lookOnPool(*path));
        if (!look)
            co_return std::unexpected(SharePayloadError(platform::PosixError::cancelled()));
        const QUrl resolved = platform::fileUrl(look->resolved);
        if (!look->folder) {
            // Swapped in after the check: refused before its size or preview is read.
            if (look->special)
                co_return std::unexpected(SharePayloadError(platform::PosixError::fromErrno(ENXIO)));
            const std::optional<std::expected<qint64, platform::PosixError>> size = co_await platform::settled(sizeOnPool(resolved));
            if (!size)
                co_return std::unexpected(SharePayloadError(platform::PosixError::cancelled()));
            if (!*size)
                co_return std::unexpected(SharePayloadError(size->error()));
            SharePayload payload;
            payload.file = payload.displayFile = resolved;
            payload.name = platform::lastPathComponent(look->resolved);
            payload.kind = shareKindForURL(resolved);
            payload.contentType = mimeType(resolved);
            payload.fileCount = 1;
            payload.sizeBytes = **size;
            if (hasPreview(payload.kind))
                payload.preview = co_await previewJPEG(resolved);
            co_return payload;
        }
        // The folder itself, also when it was chosen through a link: a zip of the link alone
        // would give the recipient nothing.
        items.clear();
        items.append(resolved);
        name = fittedZipName(platform::lastPathComponent(look->resolved));
    } else {
        name = zipName(urls.size(), sender);
    }

    ArchiveService::CompressHooks hooks;
    hooks.progress = std::move(progress);
    hooks.cancel = std::move(cancel);
    const std::optional<PackResult> packed = co_await platform::settled(packOnPool(items, name, hooks));
    if (!packed)
        co_return std::unexpected(SharePayloadError(platform::PosixError::cancelled()));
    if (!*packed)
        co_return std::unexpected((*packed).error());
    SharePayload payload;
    payload.file = payload.displayFile = (*packed)->zip;
    payload.name = name;
    payload.kind = ShareKind::archive;
    payload.contentType = QStringLiteral("application/zip");
    payload.fileCount = (*packed)->fileCount;
    payload.sizeBytes = (*packed)->sizeBytes;
    payload.scratch = (*packed)->scratch;
    co_return payload;
}

} // namespace wf
