#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtNetwork/QAbstractSocket>

#include <chrono>
#include <expected>

namespace wf {

/// A byte channel of the FTP client: one control or data connection. The client never touches a
/// socket itself; it opens a channel, sends and receives bytes, and cancels it.
///
/// Threads: a channel lives on the thread that made it, and its coroutines run there (that thread
/// needs an event loop). Only cancel() and isCancelled() may be called from any thread. One open(),
/// and then any number of sends and receives, each awaited before the next of its kind.
class FTPChannel
{
public:
    /// Why a channel step failed. No text a person reads: the FTP session turns it into a
    /// RemoteError. Plain value, any thread.
    struct Failure {
        enum class Kind {
            posix,                ///< `code` is an errno value (ECONNREFUSED, EHOSTUNREACH, ETIMEDOUT, ECONNRESET, EMSGSIZE, EIO)
            cancelled,            ///< cancel() ran
            authTLSRefused,       ///< the greeting was not 220, or AUTH TLS was not answered 234
            tlsProtocol,          ///< TLS could not start on the connection after 234
            tlsHandshake,         ///< `code` is Qt's QAbstractSocket::SocketError
            tlsIO,                ///< `code` is Qt's QAbstractSocket::SocketError
            untrustedCertificate, ///< the server's certificate is not trusted for the host
        };
        Kind kind = Kind::posix;
        int code = 0;
        /// Set when the TLS of a SharedSessionTLSChannel failed (handshake, I/O or its certificate):
        /// the session's retry rules look for it.
        bool sharedSessionTLS = false;

        static Failure posix(int errnoValue) { return {Kind::posix, errnoValue, false}; }
        static Failure cancelled() { return {Kind::cancelled, 0, false}; }
        static Failure authTLSRefused() { return {Kind::authTLSRefused, 0, false}; }
        static Failure tlsProtocol() { return {Kind::tlsProtocol, 0, false}; }
        static Failure tlsHandshake(QAbstractSocket::SocketError error) { return {Kind::tlsHandshake, int(error), false}; }
        static Failure tlsIO(QAbstractSocket::SocketError error) { return {Kind::tlsIO, int(error), false}; }
        static Failure untrustedCertificate() { return {Kind::untrustedCertificate, 0, false}; }

        friend bool operator==(const Failure &, const Failure &) = default;
    };

    template<typename T>
    using Result = std::expected<T, Failure>;

    /// What one receiveChunk() gives: 1 to maxChunk bytes, or none with `isEnd` at the peer's end
    /// of stream.
    struct Chunk {
        QByteArray bytes;
        bool isEnd = false;
    };

    static constexpr qsizetype maxChunk = 65536;
    /// The most receiveToEnd() collects before it gives up.
    static constexpr qsizetype receiveToEndLimit = qsizetype(64) * 1024 * 1024;
    /// One deadline covers the TCP connect and the TLS handshake of open().
    static constexpr std::chrono::milliseconds openDeadline{15000};

    virtual ~FTPChannel() = default;

    /// Connects and, on a TLS channel, finishes the handshake and the certificate decision; done
    /// when the channel can carry bytes.
    virtual QCoro::Task<Result<void>> open() = 0;
    /// Writes every byte and returns once they are handed to the kernel; a data channel returns
    /// while a bounded backlog still waits, so that the next chunk can be made meanwhile.
    virtual QCoro::Task<Result<void>> send(QByteArray bytes) = 0;
    /// Writes every byte, the backlog included, then ends the sending direction (on TLS, the
    /// close_notify before the FIN).
    virtual QCoro::Task<Result<void>> sendFinal(QByteArray bytes) = 0;
    /// The next 1 to maxChunk bytes; empty bytes with `isEnd` once the peer has ended the stream.
    virtual QCoro::Task<Result<Chunk>> receiveChunk() = 0;
    /// Tears the channel down: a pending step and every later one fail with `cancelled`.
    /// Any thread, any number of times.
    virtual void cancel() = 0;
    /// Any thread.
    virtual bool isCancelled() const = 0;

    /// Every byte up to the peer's end of stream, as one Chunk with `isEnd` set (a bare QByteArray
    /// result does not build with GCC 12: std::expected's comparison with a coroutine handle
    /// recurses through QByteArray's const char * constructor). Past `limit` bytes the channel is
    /// cancelled and the answer is EMSGSIZE, so a server that never stops cannot fill memory.
    QCoro::Task<Result<Chunk>> receiveToEnd(qsizetype limit = receiveToEndLimit);
};

/// The errno value a socket failure stands for: refused, name not found, time-out and reset by
/// name, EIO for anything else. Pure.
int errnoForSocketError(QAbstractSocket::SocketError error);

} // namespace wf
