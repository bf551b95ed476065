// The file transfers of an SFTP link, on its transfer channel.

#include "remote/ssh/SFTPLink.h"

#include "platform/Paths.h"
#include "remote/TransferThrottle.h"
#include "remote/ssh/SFTPStallWatch.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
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
    int release() { return std::exchange(m_fd, -1); }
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

/// A transfer under way on the pipe: its requests in flight and what it does with each answer.
/// Every step waits on at least one request until it ends, so that a pipe that fails ends it.
class SFTPLink::Transfer : public std::enable_shared_from_this<Transfer>
{
public:
    Transfer(SFTPLink &link, QByteArray path, SFTPTransferHooks hooks, Then<void> done)
        : m_link(link), m_path(std::move(path)), m_hooks(std::move(hooks)), m_done(std::move(done))
    {
    }
    virtual ~Transfer() = default;

    virtual void start() = 0;
    bool ended() const { return m_ended; }

    /// A cancel or a close asked between two answers stops what comes next; a file whose last
    /// bytes are in is finished whatever comes.
    void tick()
    {
        if (m_ended || m_stop || m_closing)
            return;
        if (const std::optional<RemoteError> reason = stopReason(m_hooks))
            stop(*reason);
    }

protected:
    /// Whether more may be asked for: not once stopped, nor once ended (a pipe that failed
    /// under a request ends the transfer at once, and a loop asking on would never stop).
    bool asking() const { return !m_stop && !m_ended; }

    /// From now on nothing new is asked for; the file is closed once the requests in flight
    /// are answered. What the caller must not keep of a failed copy goes at once.
    void stop(RemoteError error)
    {
        if (m_stop)
            return;
        m_stop = std::move(error);
        if (m_hooks.failed)
            m_hooks.failed();
        closeWhenQuiet();
    }

    /// Once nothing is in flight: the server's file is closed, then the transfer ends with
    /// what stopped it.
    void closeWhenQuiet()
    {
        if (m_ended || m_inFlight > 0 || m_closing)
            return;
        if (m_handle.isEmpty())
            return end(std::unexpected(*m_stop));
        m_closing = true;
        closeRemote([this, self = shared_from_this()](Outcome<void>) { end(std::unexpected(*m_stop)); });
    }

    void closeRemote(std::function<void(Outcome<void>)> then)
    {
        QByteArray body;
        SFTPPipe::putString(body, m_handle);
        m_handle.clear();
        ++m_inFlight;
        const bool sent = m_link.send(SFTPPipe::closeFile, body, [this, self = shared_from_this(), then](const SFTPPipe::Reply *reply) {
            --m_inFlight;
            if (!reply)
                return lost();
            if (!reply->isOk())
                return then(std::unexpected(m_link.answerError(*reply)));
            then({});
        });
        if (!sent) {
            --m_inFlight;
            lost();
        }
    }

    /// The pipe failed: nothing more can be asked, and the transfer ends now.
    void lost()
    {
        if (m_ended)
            return;
        if (!m_stop && m_hooks.failed)
            m_hooks.failed();
        // A transfer already stopping ends as it was going to.
        end(std::unexpected(m_stop.value_or(m_link.pipeError())));
    }

    /// Sends a request counted as in flight; its answer goes to `handle` unless the pipe
    /// failed, which ends the transfer.
    void ask(SFTPPipe::Request type, const QByteArray &body, std::function<void(const SFTPPipe::Reply &)> handle)
    {
        ++m_inFlight;
        const bool sent = m_link.send(type, body, [this, self = shared_from_this(), handle = std::move(handle)](const SFTPPipe::Reply *reply) {
            --m_inFlight;
            if (m_ended)
                return;
            if (!reply)
                return lost();
            handle(*reply);
        });
        if (!sent) {
            --m_inFlight;
            lost();
        }
    }

    void end(Outcome<void> result)
    {
        if (m_ended)
            return;
        m_ended = true;
        finished(result);
        Then<void> done = std::move(m_done);
        done(std::move(result));
    }

    /// The local side's last word: its descriptor closed; a failed close fails a good result.
    virtual void finished(Outcome<void> &result) = 0;

    SFTPLink &m_link;
    const QByteArray m_path;
    const SFTPTransferHooks m_hooks;
    Then<void> m_done;
    std::optional<RemoteError> m_stop;
    QByteArray m_handle;
    int m_inFlight = 0;
    bool m_closing = false;
    bool m_ended = false;
};

class SFTPLink::Download final : public SFTPLink::Transfer
{
public:
    Download(SFTPLink &link, QByteArray path, QString pathText, QString localFile, qint64 offset, SFTPTransferHooks hooks, Then<void> done)
        : Transfer(link, std::move(path), std::move(hooks), std::move(done)), m_pathText(std::move(pathText)),
          m_localFile(std::move(localFile)), m_expected(m_hooks.expectedSize), m_requested(offset), m_writtenTo(offset),
          m_chunk(link.writesLargeChunks() ? kLargeReadChunk : kReadChunk),
          m_window(link.writesLargeChunks() ? kLargeReadWindow : kReadWindow)
    {
    }

    void start() override
    {
        // The size to hold the end of the reads against: a server that ends a file early looks,
        // to the reads alone, like a file that ends there.
        if (m_expected)
            return openRemote();
        QByteArray body;
        SFTPPipe::putString(body, m_path);
        ask(SFTPPipe::statPath, body, [this](const SFTPPipe::Reply &reply) {
            if (reply.type == 105 && reply.attributes.size)
                m_expected = qint64(*reply.attributes.size);
            openRemote();
        });
    }

private:
    struct Pending {
        qint64 offset;
        uint32_t length;
        bool rest; ///< the rest of a short answer
    };

    void openRemote()
    {
        if (m_stop)
            return closeWhenQuiet();
        // The server's file first: a missing or forbidden one leaves the local file as it was.
        QByteArray body;
        SFTPPipe::putString(body, m_path);
        SFTPPipe::putU32(body, SFTPPipe::forReading);
        SFTPPipe::putNoAttributes(body);
        ask(SFTPPipe::openFile, body, [this](const SFTPPipe::Reply &reply) {
            if (reply.type != 102)
                return end(std::unexpected(m_link.answerError(reply)));
            m_handle = reply.bytes;
            if (m_stop)
                return closeWhenQuiet();
            if (const int failed = openLocal(); failed != 0)
                return stop(RemoteError::localFile(failed, m_localFile));
            fill();
        });
    }

    /// 0, or the errno of a local file that cannot be written from the offset.
    int openLocal()
    {
        const std::optional<QByteArray> local = platform::nativePath(m_localFile);
        if (!local)
            return EILSEQ;
        if (m_writtenTo == 0) {
            const int made = ::open(local->constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (made < 0)
                return errno;
            ::close(made);
        }
        const std::expected<int, platform::PosixError> opened = platform::openExistingForWriting(m_localFile);
        if (!opened)
            return opened.error().code;
        m_file = std::make_unique<Descriptor>(*opened);
        if (::ftruncate(m_file->get(), m_writtenTo) != 0 || ::lseek(m_file->get(), m_writtenTo, SEEK_SET) < 0)
            return errno;
        return 0;
    }

    // A window of reads at rising offsets, written strictly in file order, so that the local
    // file only ever holds a prefix of the remote one; an answer that arrives ahead of a gap is
    // held until the gap is filled. A short answer before the end is followed by a read of the
    // rest, and no new reads are asked for until it is in. A file of known size is asked for up
    // to its end and one read past it, which finds the end in the same round trip: a small file
    // costs one exchange, not a window of reads the server answers with nothing. A file that
    // grew meanwhile goes on.
    void fill()
    {
        const auto wanted = [&] { return !m_expected || m_grown || m_requested <= *m_expected || m_inFlight == 0; };
        while (asking() && m_gaps == 0 && !m_end && m_inFlight < m_window && wanted()) {
            const uint32_t length = m_expected && !m_grown && m_requested < *m_expected
                ? uint32_t(std::min<qint64>(m_chunk, *m_expected - m_requested))
                : uint32_t(m_chunk);
            read({m_requested, length, false});
            m_requested += length;
        }
        if (m_stop)
            return closeWhenQuiet();
        if (m_inFlight == 0 && !m_ended)
            finishReading();
    }

    void read(Pending pending)
    {
        QByteArray body;
        SFTPPipe::putString(body, m_handle);
        SFTPPipe::putU64(body, uint64_t(pending.offset));
        SFTPPipe::putU32(body, pending.length);
        m_gaps += pending.rest ? 1 : 0;
        ask(SFTPPipe::readFile, body, [this, pending](const SFTPPipe::Reply &reply) { answered(pending, reply); });
    }

    void answered(const Pending &pending, const SFTPPipe::Reply &reply)
    {
        m_gaps -= pending.rest ? 1 : 0;
        if (m_stop)
            return closeWhenQuiet();
        const qint64 before = m_writtenTo;
        if (reply.isEndOfFile() || (reply.type == 103 && reply.bytes.isEmpty())) {
            m_end = std::min(m_end.value_or(pending.offset), pending.offset);
        } else if (reply.type != 103) {
            return stop(m_link.answerError(reply));
        } else {
            const qint64 got = reply.bytes.size();
            if (got > qint64(pending.length))
                return stop(RemoteError::other(-1, QStringLiteral("The server sent more than was asked for")));
            if (m_expected && pending.offset + got > *m_expected)
                m_grown = true;
            if (got < qint64(pending.length))
                read({pending.offset + got, pending.length - uint32_t(got), true});
            if (pending.offset == m_writtenTo) {
                if (!write(reply.bytes))
                    return;
                // What waited behind this answer follows it.
                for (auto next = m_held.find(m_writtenTo); next != m_held.end(); next = m_held.find(m_writtenTo)) {
                    const QByteArray bytes = std::move(next->second);
                    m_held.erase(next);
                    if (!write(bytes))
                        return;
                }
            } else if (pending.offset > m_writtenTo) {
                m_held.emplace(pending.offset, reply.bytes);
            }
        }
        if (m_writtenTo > before && !paced(m_writtenTo - before, m_hooks))
            return stop(RemoteError::cancelled());
        if (const std::optional<RemoteError> reason = stopReason(m_hooks))
            return stop(*reason);
        fill();
    }

    bool write(const QByteArray &bytes)
    {
        if (const int failed = writeFully(m_file->get(), bytes.constData(), bytes.size()); failed != 0) {
            stop(RemoteError::localFile(failed, m_localFile));
            return false;
        }
        m_writtenTo += bytes.size();
        if (m_hooks.progress)
            m_hooks.progress(bytes.size());
        return true;
    }

    void finishReading()
    {
        // Every read answered: the end was found and all before it written, or a server ended
        // a short answer's rest at a gap it had sent data beyond.
        if (!m_end || m_writtenTo < *m_end)
            return stop(RemoteError::cutShort(m_pathText, m_writtenTo, m_end.value_or(m_writtenTo)));
        m_closing = true;
        closeRemote([this](Outcome<void> closed) {
            if (!closed)
                return end(std::unexpected(closed.error()));
            if (const int failed = m_file->close(); failed != 0)
                return end(std::unexpected(RemoteError::localFile(failed, m_localFile)));
            // Fewer bytes than announced: a second look tells a file that shrank meanwhile (its
            // copy is whole) from a server that stopped sending (the copy is not the file).
            if (!m_expected || m_writtenTo >= *m_expected)
                return end({});
            QByteArray body;
            SFTPPipe::putString(body, m_path);
            ask(SFTPPipe::statPath, body, [this](const SFTPPipe::Reply &reply) {
                if (reply.type == 105 && reply.attributes.size && qint64(*reply.attributes.size) == m_writtenTo)
                    return end({});
                failCutShort();
            });
        });
    }

    void failCutShort()
    {
        if (m_hooks.failed)
            m_hooks.failed();
        end(std::unexpected(RemoteError::cutShort(m_pathText, m_writtenTo, *m_expected)));
    }

    void finished(Outcome<void> &result) override
    {
        if (m_file)
            if (const int failed = m_file->close(); failed != 0 && result)
                result = std::unexpected(RemoteError::localFile(failed, m_localFile));
    }

    const QString m_pathText;
    const QString m_localFile;
    std::unique_ptr<Descriptor> m_file;
    std::optional<qint64> m_expected;
    qint64 m_requested;
    qint64 m_writtenTo;
    std::map<qint64, QByteArray> m_held;
    std::optional<qint64> m_end;
    int m_gaps = 0;
    bool m_grown = false; ///< data past the size the caller expected
    const int m_chunk;
    const int m_window;
};

class SFTPLink::Upload final : public SFTPLink::Transfer
{
public:
    Upload(SFTPLink &link, QByteArray path, QString localFile, int fd, qint64 offset, SFTPTransferHooks hooks, Then<void> done)
        : Transfer(link, std::move(path), std::move(hooks), std::move(done)), m_localFile(std::move(localFile)), m_file(fd), m_offset(offset),
          m_chunk(link.writesLargeChunks() ? kLargeWriteChunk : kWriteChunk),
          m_window(link.writesLargeChunks() ? kLargeWriteWindow : kWriteWindow)
    {
    }

    void start() override
    {
        // Created when missing; cut only when the whole file is sent, so that a resumed upload
        // keeps what the server has before the offset.
        QByteArray body;
        SFTPPipe::putString(body, m_path);
        SFTPPipe::putU32(body, SFTPPipe::forWriting | SFTPPipe::creating | (m_offset == 0 ? std::uint32_t(SFTPPipe::truncating) : 0u));
        SFTPPipe::putPermissions(body, 0666);
        ask(SFTPPipe::openFile, body, [this](const SFTPPipe::Reply &reply) {
            if (reply.type != 102)
                return end(std::unexpected(m_link.answerError(reply)));
            m_handle = reply.bytes;
            fill();
        });
    }

private:
    // Several writes in flight at rising offsets: the server takes them in the order sent.
    void fill()
    {
        std::vector<char> buffer(static_cast<size_t>(m_chunk));
        while (asking() && !m_localEnd && m_inFlight < m_window) {
            const qsizetype count = readFully(m_file.get(), buffer.data(), m_chunk);
            if (count < 0)
                return stop(RemoteError::localFile(errno, m_localFile));
            if (count == 0) {
                m_localEnd = true;
                break;
            }
            QByteArray body;
            body.reserve(count + 64);
            SFTPPipe::putString(body, m_handle);
            SFTPPipe::putU64(body, uint64_t(m_offset));
            SFTPPipe::putString(body, QByteArrayView(buffer.data(), count));
            m_offset += count;
            ask(SFTPPipe::writeFile, body, [this, count](const SFTPPipe::Reply &reply) { answered(count, reply); });
        }
        if (m_stop)
            return closeWhenQuiet();
        if (m_localEnd && m_inFlight == 0 && !m_ended && !m_closing) {
            m_closing = true;
            closeRemote([this](Outcome<void> closed) {
                if (!closed)
                    return end(std::unexpected(closed.error()));
                if (const int failed = m_file.close(); failed != 0)
                    return end(std::unexpected(RemoteError::localFile(failed, m_localFile)));
                end({});
            });
        }
    }

    void answered(qsizetype count, const SFTPPipe::Reply &reply)
    {
        if (m_stop)
            return closeWhenQuiet();
        if (!reply.isOk())
            return stop(m_link.answerError(reply));
        if (m_hooks.progress)
            m_hooks.progress(count);
        if (!paced(count, m_hooks))
            return stop(RemoteError::cancelled());
        if (const std::optional<RemoteError> reason = stopReason(m_hooks))
            return stop(*reason);
        fill();
    }

    void finished(Outcome<void> &result) override
    {
        if (const int failed = m_file.close(); failed != 0 && result)
            result = std::unexpected(RemoteError::localFile(failed, m_localFile));
    }

    const QString m_localFile;
    Descriptor m_file;
    qint64 m_offset;
    const qsizetype m_chunk;
    const int m_window;
    bool m_localEnd = false;
};

void SFTPLink::tickTransfers()
{
    for (std::size_t i = 0; i < m_running.size(); ++i)
        m_running[i]->tick();
    std::erase_if(m_running, [](const std::shared_ptr<Transfer> &transfer) { return transfer->ended(); });
}

void SFTPLink::startTransfer(std::shared_ptr<Transfer> transfer)
{
    m_running.push_back(transfer);
    transfer->start();
}

void SFTPLink::download(const QString &path, const QString &localFile, qint64 offset, SFTPTransferHooks hooks, Then<void> done)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return done(std::unexpected(bytes.error()));
    if (const Outcome<SFTPPipe *> pipe = this->pipe(); !pipe)
        return done(std::unexpected(pipe.error()));
    startTransfer(std::make_shared<Download>(*this, *bytes, path, localFile, offset, std::move(hooks), std::move(done)));
}

void SFTPLink::upload(const QString &localFile, const QString &path, qint64 offset, SFTPTransferHooks hooks, Then<void> done)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return done(std::unexpected(bytes.error()));
    const std::optional<QByteArray> local = platform::nativePath(localFile);
    if (!local)
        return done(std::unexpected(RemoteError::localFile(EILSEQ, localFile)));
    Descriptor file(::open(local->constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::lseek(file.get(), offset, SEEK_SET) < 0)
        return done(std::unexpected(RemoteError::localFile(errno, localFile)));
    if (const Outcome<SFTPPipe *> pipe = this->pipe(); !pipe)
        return done(std::unexpected(pipe.error()));
    const int fd = file.release();
    startTransfer(std::make_shared<Upload>(*this, *bytes, localFile, fd, offset, std::move(hooks), std::move(done)));
}

} // namespace wf
