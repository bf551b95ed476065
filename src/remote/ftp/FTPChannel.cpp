#include "remote/ftp/FTPChannel.h"

#include <algorithm>
#include <cerrno>

namespace wf {

int errnoForSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    default:
        return EIO;
    }
}

QCoro::Task<FTPChannel::Result<FTPChannel::Chunk>> FTPChannel::receiveToEnd(qsizetype limit)
{
    QByteArray all;
    for (;;) {
        Result<Chunk> chunk = co_await receiveChunk();
        if (!chunk)
            co_return std::unexpected(chunk.error());
        // Checked before appending, so what is held never passes the limit.
        if (chunk->bytes.size() > limit - all.size()) {
            cancel();
            co_return std::unexpected(Failure::posix(EMSGSIZE));
        }
        // Grown by hand so that the buffer's capacity never passes the limit either.
        if (all.size() + chunk->bytes.size() > all.capacity())
            all.reserve(std::min(limit, std::max(all.capacity() * 2, all.size() + chunk->bytes.size())));
        all += chunk->bytes;
        if (chunk->isEnd)
            co_return Chunk{std::move(all), true};
    }
}

} // namespace wf
