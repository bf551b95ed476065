// The file transfers of an SFTP link, on its transfer channel.

#include "remote/ssh/SFTPLink.h"

#include "platform/Paths.h"
#include "remote/TransferThrottle.h"
#include "remote/ssh/SFTPStallWatch.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wf {

namespace {

/// A local descriptor that is closed on every path; close() tells whether that went well.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    /// 0, or the errno of a failed close.
    int close()
    {
        if (m_fd < 0)
            return 0;
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

/// 0 once every byte is written, else the errno.
int writeFully(int fd, const char *bytes, qsizetype count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        bytes += n;
        count -= n;
    }
    return 0;
}

/// Up to `count` bytes, fewer only at the end of the file; -1 with errno set on a failure.
qsizetype readFully(int fd, char *into, qsizetype count)
{
    qsizetype filled = 0;
    while (filled < count) {
        const ssize_t n = ::read(fd, into + filled, size_t(count - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

/// Holds a throttled transfer to the speed limit after a chunk of `bytes`; false when the token
/// was cancelled during the pause.
bool paced(qint64 bytes, const SFTPTransferHooks &hooks)
{
    if (!hooks.throttled || bytes == 0)
        return true;
    const TransferThrottle::ThrottledScope throttled;
    return TransferThrottle::shared().paceIfNeeded(bytes, hooks.cancel) == TransferThrottle::Paced::done;
}

/// Why the next chunk may not go: a cancel, or a close of the session.
std::optional<RemoteError> stopReason(const SFTPTransferHooks &hooks)
{
    if (hooks.cancel.isCancelled())
        return RemoteError::cancelled();
    if (hooks.closing && hooks.closing())
        return RemoteError::notConnected();
    return std::nullopt;
}

} // namespace

SFTPLink::Outcome<void> SFTPLink::download(const QString &path, const QString &localFile, qint64 offset, const SFTPTransferHooks &hooks)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    const Outcome<sftp_session> channel = transferChannel();
    if (!channel)
        return std::unexpected(channel.error());
    // The size to hold the end of the reads against: a server that ends a file early looks, to
    // the reads alone, like a file that ends there.
    std::optional<qint64> expected = hooks.expectedSize;
    if (!expected) {
        if (const Outcome<SFTPAttributes> attributes = stat(path); attributes && attributes->size)
            expected = qint64(*attributes->size);
    }

    // The server's file first: a missing or forbidden one leaves the local file as it was.
    clearStatus(*channel);
    sftp_file remote = nullptr;
    {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        remote = sftp_open(*channel, bytes->constData(), O_RDONLY, 0);
    }
    if (!remote)
        return std::unexpected(failure(*channel));
    const auto closeRemote = [&] {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        return sftp_close(std::exchange(remote, nullptr)) == SSH_OK;
    };

    const std::optional<QByteArray> local = platform::nativePath(localFile);
    const auto localFailure = [&](int number) {
        closeRemote();
        return std::unexpected(RemoteError::localFile(number, localFile));
    };
    if (!local)
        return localFailure(EILSEQ);
    if (offset == 0) {
        const int made = ::open(local->constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (made < 0)
            return localFailure(errno);
        ::close(made);
    }
    const std::expected<int, platform::PosixError> opened = platform::openExistingForWriting(localFile);
    if (!opened)
        return localFailure(opened.error().code);
    Descriptor file(*opened);
    if (::ftruncate(file.get(), offset) != 0 || ::lseek(file.get(), offset, SEEK_SET) < 0)
        return localFailure(errno);

    // A window of reads at rising offsets, written strictly in file order, so that the local
    // file only ever holds a prefix of the remote one. libssh 0.10 reads the channel before it
    // looks at the answers it has queued, so every answer is taken in the order it was asked
    // for (the order a server answers in); an answer that arrives ahead of a gap is held until
    // the gap is filled. A short answer before the end is followed by a read of the rest, and
    // no new reads are asked for until it is in.
    struct Pending {
        uint32_t id;
        qint64 offset;
        uint32_t length;
        bool rest; ///< the rest of a short answer
    };
    std::deque<Pending> asked;
    std::map<qint64, QByteArray> held;
    std::vector<char> buffer(kReadChunk);
    qint64 requested = offset;
    qint64 writtenTo = offset;
    int gaps = 0;
    bool grown = false; ///< data past the size the caller expected
    std::optional<qint64> end;
    const auto ask = [&](qint64 at, uint32_t length, bool rest) {
        sftp_seek64(remote, uint64_t(at));
        const int id = sftp_async_read_begin(remote, length);
        if (id < 0)
            return false;
        asked.push_back({uint32_t(id), at, length, rest});
        gaps += rest ? 1 : 0;
        return true;
    };
    // The answer of the oldest read: its byte count, 0 at the end of the file, -1 on a failure.
    const auto take = [&]() {
        const Pending pending = asked.front();
        asked.pop_front();
        gaps -= pending.rest ? 1 : 0;
        remote->eof = 0; // libssh answers every read after the end at once, leaving its answer queued
        return sftp_async_read(remote, buffer.data(), pending.length, pending.id);
    };
    const auto write = [&](const char *data, qint64 count) -> Outcome<void> {
        if (const int failed = writeFully(file.get(), data, count); failed != 0)
            return std::unexpected(RemoteError::localFile(failed, localFile));
        writtenTo += count;
        if (hooks.progress)
            hooks.progress(count);
        return {};
    };

    Outcome<void> result;
    while (!end || writtenTo < *end) {
        if (const std::optional<RemoteError> stop = stopReason(hooks)) {
            result = std::unexpected(*stop);
            break;
        }
        const qint64 before = writtenTo;
        {
            const SFTPStallWatch::Armed armed(*m_watch, stallTime());
            clearStatus(*channel);
            bool asking = true;
            // A file of known size is asked for up to its end and one read past it, which finds
            // the end in the same round trip: a small file costs one exchange, not a window of
            // reads the server answers with nothing. A file that grew meanwhile goes on.
            const auto wanted = [&] { return !expected || grown || requested <= *expected || asked.empty(); };
            while (gaps == 0 && !end && asked.size() < size_t(kReadWindow) && wanted()) {
                const uint32_t length = expected && !grown && requested < *expected
                    ? uint32_t(std::min<qint64>(kReadChunk, *expected - requested))
                    : uint32_t(kReadChunk);
                if (!(asking = ask(requested, length, false)))
                    break;
                requested += length;
            }
            if (!asking || asked.empty()) {
                result = std::unexpected(failure(*channel));
                break;
            }
            const Pending pending = asked.front();
            const int got = take();
            if (got < 0) {
                result = std::unexpected(failure(*channel));
                break;
            }
            if (got == 0) {
                end = std::min(end.value_or(pending.offset), pending.offset);
            } else {
                if (expected && pending.offset + got > *expected)
                    grown = true;
                if (uint32_t(got) < pending.length && !ask(pending.offset + got, pending.length - uint32_t(got), true)) {
                    result = std::unexpected(failure(*channel));
                    break;
                }
                if (pending.offset == writtenTo) {
                    result = write(buffer.data(), got);
                    // What waited behind this answer follows it.
                    for (auto next = held.find(writtenTo); result && next != held.end(); next = held.find(writtenTo)) {
                        const QByteArray bytes = std::move(next->second);
                        held.erase(next);
                        result = write(bytes.constData(), bytes.size());
                    }
                } else {
                    held.emplace(pending.offset, QByteArray(buffer.data(), got));
                }
                if (!result)
                    break;
            }
        }
        if (writtenTo > before && !paced(writtenTo - before, hooks)) {
            result = std::unexpected(RemoteError::cancelled());
            break;
        }
        if (hooks.between && (!end || writtenTo < *end))
            hooks.between();
    }

    if (!result && hooks.failed)
        hooks.failed();
    // Reads still outstanding are answered and dropped, in order, so that the channel is quiet
    // before the file is closed and the next transfer starts.
    if (!m_dead) {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        while (!asked.empty())
            if (take() < 0 && m_dead)
                break;
    }
    if (m_dead) {
        closeRemote();
        file.close();
        return result;
    }
    const bool remoteClosed = closeRemote();
    if (result && !remoteClosed)
        result = std::unexpected(failure(*channel));
    if (const int failed = file.close(); failed != 0 && result)
        result = std::unexpected(RemoteError::localFile(failed, localFile));
    // Fewer bytes than announced: a second look tells a file that shrank meanwhile (its copy is
    // whole) from a server that stopped sending (the copy is not the file).
    if (result && expected && writtenTo < *expected) {
        const Outcome<SFTPAttributes> now = stat(path);
        if (!now || !now->size || qint64(*now->size) != writtenTo)
            result = std::unexpected(RemoteError::cutShort(path, writtenTo, *expected));
    }
    return result;
}

SFTPLink::Outcome<void> SFTPLink::upload(const QString &localFile, const QString &path, qint64 offset, const SFTPTransferHooks &hooks)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    const std::optional<QByteArray> local = platform::nativePath(localFile);
    if (!local)
        return std::unexpected(RemoteError::localFile(EILSEQ, localFile));
    Descriptor file(::open(local->constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::lseek(file.get(), offset, SEEK_SET) < 0)
        return std::unexpected(RemoteError::localFile(errno, localFile));
    const Outcome<sftp_session> channel = transferChannel();
    if (!channel)
        return std::unexpected(channel.error());

    // Created when missing; cut only when the whole file is sent, so that a resumed upload
    // keeps what the server has before the offset.
    clearStatus(*channel);
    sftp_file remote = nullptr;
    {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        remote = sftp_open(*channel, bytes->constData(), O_WRONLY | O_CREAT | (offset == 0 ? O_TRUNC : 0), 0666);
    }
    if (!remote)
        return std::unexpected(failure(*channel));
    sftp_seek64(remote, uint64_t(offset));

    // libssh 0.10 has one write in flight; a larger chunk, where the server takes one, makes up
    // for the round trips.
    const qsizetype chunk = writesLargeChunks() ? kLargeWriteChunk : kWriteChunk;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    Outcome<void> result;
    while (true) {
        if (const std::optional<RemoteError> stop = stopReason(hooks)) {
            result = std::unexpected(*stop);
            break;
        }
        const qsizetype count = readFully(file.get(), buffer.data(), chunk);
        if (count < 0) {
            result = std::unexpected(RemoteError::localFile(errno, localFile));
            break;
        }
        if (count == 0)
            break;
        clearStatus(*channel);
        ssize_t sent = 0;
        {
            const SFTPStallWatch::Armed armed(*m_watch, stallTime());
            sent = sftp_write(remote, buffer.data(), size_t(count));
        }
        if (sent != count) {
            result = std::unexpected(failure(*channel));
            break;
        }
        if (hooks.progress)
            hooks.progress(count);
        if (!paced(count, hooks)) {
            result = std::unexpected(RemoteError::cancelled());
            break;
        }
        if (hooks.between)
            hooks.between();
    }

    bool remoteClosed = false;
    {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        remoteClosed = sftp_close(remote) == SSH_OK;
    }
    if (result && !remoteClosed)
        result = std::unexpected(failure(*channel));
    if (const int failed = file.close(); failed != 0 && result)
        result = std::unexpected(RemoteError::localFile(failed, localFile));
    return result;
}

} // namespace wf
