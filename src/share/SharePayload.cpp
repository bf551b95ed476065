#include "share/SharePayload.h"

#include "platform/CancelToken.h"
#include "platform/Paths.h"
#include "platform/SettledFuture.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

std::function<QString()> &scratchNameOverride()
{
    static std::function<QString()> name;
    return name;
}

QString newScratchName()
{
    const QString uuid = scratchNameOverride() ? scratchNameOverride()() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("share-") + uuid;
}

/// The size on disk of the file at `path`, not following a link.
std::expected<qint64, platform::PosixError> sizeOnDisk(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(platform::PosixError::fromErrno(ENOENT));
    struct statx info {};
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_SIZE, &info) != 0)
        return std::unexpected(platform::PosixError::fromErrno(errno));
    if (!(info.stx_mask & STATX_SIZE))
        return std::unexpected(platform::PosixError::fromErrno(EIO));
    return qint64(info.stx_size);
}

/// What the pool gives back from the encryption: the written size, or why there is none.
using Encrypted = std::expected<qint64, SharePayloadError>;

// Made outside the coroutine: GCC 12 mangles braced temporaries inside one.
SharePayloadError cryptoError(ShareCryptoError::Kind kind)
{
    ShareCryptoError error;
    error.kind = kind;
    return SharePayloadError(error);
}

QByteArray metaText(const QString &name, const QString &contentType, qint64 sizeBytes)
{
    ShareLinkCrypto::Meta meta;
    meta.name = name;
    meta.contentType = contentType;
    meta.sizeBytes = sizeBytes;
    return meta.jsonText();
}

/// Encrypts `source` into `output` on the user-initiated pool, checking the size written.
/// Started outside the coroutine: GCC 12 mangles a lambda's captures inside one.
QFuture<Encrypted> encryptOnPool(const QString &source, const QString &output, const ShareLinkKey &key, qint64 plainSize,
                                 const platform::CancelToken &token)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source, output, key, plainSize, token]() -> Encrypted {
        const std::expected<void, ShareCryptoError> written = ShareLinkCrypto::encryptFile(source, output, key, token);
        if (!written)
            return std::unexpected(SharePayloadError(written.error()));
        // The size announced is what the encryption wrote for the size packing measured; a
        // file on disk of another size changed meanwhile, or was cut short.
        const std::expected<qint64, platform::PosixError> onDisk = sizeOnDisk(output);
        if (!onDisk)
            return std::unexpected(SharePayloadError(onDisk.error()));
        if (*onDisk != SharePayload::sealedSize(plainSize))
            return std::unexpected(cryptoError(ShareCryptoError::Kind::sourceChanged));
        return *onDisk;
    });
}

} // namespace

void SharePayload::setScratchNameForTesting(std::function<QString()> name)
{
    scratchNameOverride() = std::move(name);
}

QString SharePayload::scratchParent()
{
    const QString parent = platform::cacheDir() + QStringLiteral("/share");
    return platform::ensurePrivateDir(parent) ? parent : QString();
}

std::expected<void, platform::PosixError> SharePayload::makeScratch()
{
    const QString parent = scratchParent();
    if (parent.isEmpty())
        return std::unexpected(platform::PosixError::fromErrno(EACCES));
    const QString folder = parent + u'/' + newScratchName();
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    // The folder itself is made here, never adopted: one that exists may be someone else's.
    if (::mkdir(native->constData(), 0700) != 0)
        return std::unexpected(platform::PosixError::fromErrno(errno));
    scratch = platform::fileUrl(folder);
    return {};
}

qint64 SharePayload::sealedSize(qint64 plainSize)
{
    const qint64 chunks = std::max<qint64>(1, (plainSize + ShareLinkCrypto::kChunkSize - 1) / ShareLinkCrypto::kChunkSize);
    return ShareLinkCrypto::kHeaderSize + plainSize + ShareLinkCrypto::kTagSize * chunks;
}

QCoro::Task<std::expected<void, SharePayloadError>> SharePayload::seal(ShareLinkKey key, platform::CancelToken token)
{
    if (!scratch) {
        std::expected<void, platform::PosixError> made = makeScratch();
        if (!made)
            co_return std::unexpected(SharePayloadError(made.error()));
    }
    const std::optional<QString> source = platform::localPath(file);
    const std::optional<QString> folder = platform::localPath(*scratch);
    if (!source || !folder)
        co_return std::unexpected(SharePayloadError(platform::PosixError::fromErrno(ENOENT)));
    const QString output = *folder + u'/' + QLatin1String(kSealedFileName);
    const qint64 plainSize = sizeBytes;

    const std::optional<Encrypted> encrypted = co_await platform::settled(encryptOnPool(*source, output, key, plainSize, token));
    if (!encrypted)
        co_return std::unexpected(cryptoError(ShareCryptoError::Kind::cancelled));
    if (!*encrypted)
        co_return std::unexpected(encrypted->error());

    const std::expected<QByteArray, ShareCryptoError> sealedMetaBytes =
        ShareLinkCrypto::seal(metaText(name, contentType, plainSize), key, QLatin1String(ShareLinkCrypto::kMetaContext));
    if (!sealedMetaBytes)
        co_return std::unexpected(SharePayloadError(sealedMetaBytes.error()));
    sealedMeta = ShareLinkCrypto::base64URL(*sealedMetaBytes);
    if (preview) {
        const std::expected<QByteArray, ShareCryptoError> sealedPreview =
            ShareLinkCrypto::seal(*preview, key, QLatin1String(ShareLinkCrypto::kPreviewContext));
        if (!sealedPreview)
            co_return std::unexpected(SharePayloadError(sealedPreview.error()));
        preview = *sealedPreview;
    }
    file = platform::fileUrl(output);
    sizeBytes = **encrypted;
    co_return {};
}

void SharePayload::removeScratch()
{
    if (!scratch)
        return;
    const std::optional<QString> folder = platform::localPath(*scratch);
    if (folder)
        QDir(*folder).removeRecursively();
}

void SharePayload::sweepScratch(const QDateTime &before)
{
    const QString parent = scratchParent();
    const std::optional<QByteArray> native = parent.isEmpty() ? std::nullopt : platform::nativePath(parent);
    if (!native)
        return;
    const int parentFd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parentFd < 0)
        return;
    DIR *listing = ::fdopendir(::dup(parentFd));
    QStringList old;
    if (listing) {
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray entryName(entry->d_name);
            if (!entryName.startsWith("share-"))
                continue;
            struct statx info {};
            if (::statx(parentFd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME, &info) != 0)
                continue;
            if (!S_ISDIR(info.stx_mode))
                continue;
            const QDateTime changed = QDateTime::fromSecsSinceEpoch(info.stx_mtime.tv_sec);
            if (changed < before)
                old.append(parent + u'/' + platform::pathFromNative(entryName));
        }
        ::closedir(listing);
    }
    ::close(parentFd);
    // removeRecursively() takes a link inside as a link, never what it points at.
    for (const QString &folder : std::as_const(old))
        QDir(folder).removeRecursively();
}

} // namespace wf
