// Putting a link's sealed payload into the storage the share service named.

#include "share/ShareLinkService.h"

#include "platform/Paths.h"
#include "platform/SettledFuture.h"
#include "platform/ThreadPools.h"
#include "share/ShareItemFile.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkUploader.h"

#include <QtCore/QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr qint64 kPartsPerBatch = 50;

ShareUploadError badPlan()
{
    return ShareUploadError(ShareLinkError::server(200, QStringLiteral("BAD_PLAN")));
}

ShareUploadError cancelled()
{
    return ShareUploadError(ShareLinkError::of(ShareLinkError::Kind::cancelled));
}

/// A part's bytes or why they could not be read. A record of its own: GCC 12 cannot compare a
/// task's coroutine handle while std::expected<QByteArray, …> is its result.
struct PartBytes {
    std::expected<QByteArray, platform::PosixError> read;
};

/// Exactly `length` bytes of `path` from `offset`: a read that comes back short is read on,
/// and an end of file before them fails, so that no part goes out short. Blocks on the disk.
PartBytes readPart(const QString &path, qint64 offset, qint64 length)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return {std::unexpected(platform::PosixError::fromErrno(ENOENT))};
    const int fd = openItemToSend(*native);
    if (fd < 0)
        return {std::unexpected(platform::PosixError::fromErrno(errno))};
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            return {std::unexpected(platform::PosixError::fromErrno(error))};
        }
        done += got;
    }
    ::close(fd);
    return {std::move(bytes)};
}

/// readPart() on the pool. Started outside the coroutine: GCC 12 mangles a lambda's captures
/// inside one.
QFuture<PartBytes> readOnPool(const QString &path, qint64 offset, qint64 length)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path, offset, length] { return readPart(path, offset, length); });
}

// Made outside the coroutine: GCC 12 mangles braced temporaries inside one.
ShareUploadedPart receipt(qint64 partNumber, const QString &etag)
{
    ShareUploadedPart part;
    part.partNumber = partNumber;
    part.etag = etag;
    return part;
}

/// Whether the storage plan covers the payload: parts of some size, enough of them.
bool planCovers(qint64 partSize, qint64 partCount, qint64 sizeBytes)
{
    if (partSize <= 0)
        return false;
    if (partCount <= 0)
        return sizeBytes == 0;
    return partCount >= (sizeBytes + partSize - 1) / partSize;
}

} // namespace

QCoro::Task<std::expected<void, ShareUploadError>> ShareLinkService::upload(SharePayload &payload, CreatedShare created,
                                                                            ShareLinkUploader &uploader, ShareLinkClient &client,
                                                                            platform::CancelToken token)
{
    if (payload.preview && created.previewUploadUrl) {
        const std::expected<void, ShareUploadError> sent =
            co_await uploader.put(*payload.preview, *created.previewUploadUrl, QStringLiteral("application/octet-stream"), token);
        if (!sent)
            co_return sent;
    }
    if (const auto *single = std::get_if<ShareUpload::Single>(&created.upload.plan)) {
        const QString type = payload.sealedMeta ? QStringLiteral("application/octet-stream") : payload.contentType;
        co_return co_await uploader.put(payload.file, single->url, type, token);
    }

    const auto &plan = std::get<ShareUpload::Multipart>(created.upload.plan);
    // A plan that cannot hold the whole payload would upload a partial file that the
    // completion then accepts: refused before anything is sent.
    if (!planCovers(plan.partSize, plan.partCount, payload.sizeBytes))
        co_return std::unexpected(badPlan());
    const std::optional<QString> path = platform::localPath(payload.file);
    if (!path)
        co_return std::unexpected(ShareUploadError(platform::PosixError::fromErrno(ENOENT)));

    QList<ShareUploadedPart> receipts;
    for (qint64 next = 1; next <= plan.partCount; next += kPartsPerBatch) {
        if (token.isCancelled())
            co_return std::unexpected(cancelled());
        QList<qint64> batch;
        for (qint64 number = next; number < std::min(plan.partCount + 1, next + kPartsPerBatch); ++number)
            batch.append(number);
        ShareLinkClient::Result<QList<SharePartURL>> addresses = co_await client.partURLs(created.summary.id, batch, token);
        if (!addresses)
            co_return std::unexpected(ShareUploadError(addresses.error()));
        std::ranges::sort(*addresses, {}, &SharePartURL::partNumber);
        // Exactly the numbers asked for: a missing, repeated or foreign one would leave a
        // hole or a part the file does not have.
        QList<qint64> answered;
        for (const SharePartURL &address : std::as_const(*addresses))
            answered.append(address.partNumber);
        if (answered != batch)
            co_return std::unexpected(badPlan());

        for (const SharePartURL &address : std::as_const(*addresses)) {
            if (token.isCancelled())
                co_return std::unexpected(cancelled());
            const qint64 offset = (address.partNumber - 1) * plan.partSize;
            const qint64 length = std::max<qint64>(0, std::min(plan.partSize, payload.sizeBytes - offset));
            const std::optional<PartBytes> bytes = co_await platform::settled(readOnPool(*path, offset, length));
            if (!bytes)
                co_return std::unexpected(cancelled());
            if (!bytes->read)
                co_return std::unexpected(ShareUploadError(bytes->read.error()));
            const std::expected<QString, ShareUploadError> etag = co_await uploader.putPart(*bytes->read, address.url, token);
            if (!etag)
                co_return std::unexpected(etag.error());
            receipts.append(receipt(address.partNumber, *etag));
        }
    }
    payload.uploadedParts = receipts;
    co_return {};
}

} // namespace wf
