#pragma once

// A server that plays a script of replies and data to every connection, one connection at a
// time, and records every byte it receives: for odd and hostile FTP servers. It runs on its own
// thread with blocking socket calls, so the test's event loop is free for the client.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

namespace wf::test {

class ScriptedFtpServer
{
public:
    struct Step {
        enum class Kind {
            send,          // write the bytes
            sendBytewise,  // write them one byte at a time, a little apart
            expect,        // wait until the bytes have been received (after what earlier steps expected)
            startTLS,      // the server's side of a TLS handshake, with the identity given
            silence,       // accept and say nothing until the client goes
            streamForever, // write the bytes again and again, as fast as the client reads
            close,         // end the connection
            pause,         // wait `count` milliseconds
            answer,        // for each of `count` command lines, write what `reply` makes of it
        };
        Kind kind;
        QByteArray bytes;
        int count = 0;
        std::function<QByteArray(const QByteArray &line)> reply = {};
    };
    static Step send(const QByteArray &bytes) { return {Step::Kind::send, bytes}; }
    static Step sendBytewise(const QByteArray &bytes) { return {Step::Kind::sendBytewise, bytes}; }
    static Step expect(const QByteArray &bytes) { return {Step::Kind::expect, bytes}; }
    static Step startTLS() { return {Step::Kind::startTLS, {}}; }
    static Step silence() { return {Step::Kind::silence, {}}; }
    static Step streamForever(const QByteArray &bytes) { return {Step::Kind::streamForever, bytes}; }
    static Step close() { return {Step::Kind::close, {}}; }
    static Step pause(int ms) { return {Step::Kind::pause, {}, ms}; }
    /// Answers `lines` command lines (each without its CR LF) one by one, noting a line that
    /// came before the answer to the one before it.
    static Step answer(int lines, std::function<QByteArray(const QByteArray &line)> reply)
    {
        return {Step::Kind::answer, {}, lines, std::move(reply)};
    }

    /// `certificatePath` and `keyPath`: the identity of startTLS steps (PEM files).
    explicit ScriptedFtpServer(QList<Step> script, const QString &certificatePath = {}, const QString &keyPath = {})
        : ScriptedFtpServer(QList<QList<Step>>{std::move(script)}, certificatePath, keyPath)
    {
    }
    /// Connection i plays scripts[i], and every connection after the last script plays the last.
    explicit ScriptedFtpServer(QList<QList<Step>> scripts, const QString &certificatePath = {}, const QString &keyPath = {})
        : m_scripts(std::move(scripts))
    {
        if (!certificatePath.isEmpty()) {
            QFile certificate(certificatePath);
            QFile key(keyPath);
            if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                m_certificate = QSslCertificate(certificate.readAll());
                m_key = QSslKey(key.readAll(), QSsl::Rsa);
            }
        }
        QSemaphore listening;
        m_thread.reset(QThread::create([this, &listening] { serve(listening); }));
        m_thread->start();
        listening.acquire();
    }

    ~ScriptedFtpServer()
    {
        m_stop = true;
        m_thread->wait();
    }

    quint16 port() const { return m_port; }
    /// How many connections were accepted.
    int connections() const { return m_connections; }
    /// Everything connection `index` (from 0) sent, so far.
    QByteArray received(int index = 0) const
    {
        QMutexLocker lock(&m_mutex);
        return index < m_received.size() ? m_received.at(index) : QByteArray();
    }
    /// Whether a command came before the answer to the one before it (answer steps).
    bool sawCommandBeforeReply() const { return m_early; }
    /// Whether connection `index` has ended (the client went, or the script closed it).
    bool hasEnded(int index = 0) const
    {
        QMutexLocker lock(&m_mutex);
        return index < m_ended.size() && m_ended.at(index);
    }

private:
    // Connections are taken as bare descriptors: the plaintext part of a script reads and writes
    // the descriptor itself, byte by byte where it expects, so that nothing past an expected line
    // is taken from the kernel (after "AUTH TLS" the client's TLS hello may already be there, and
    // it belongs to the handshake). A QSslSocket takes the descriptor over at startTLS.
    class Server : public QTcpServer
    {
    public:
        QList<qintptr> accepted;

    protected:
        void incomingConnection(qintptr descriptor) override { accepted.append(descriptor); }
    };

    struct Connection {
        int fd = -1;
        std::unique_ptr<QSslSocket> tls;
        int index = 0;
    };

    void record(const Connection &connection, const char *bytes, qsizetype size)
    {
        QMutexLocker lock(&m_mutex);
        m_received[connection.index].append(bytes, size);
    }

    void serve(QSemaphore &listening)
    {
        Server server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        listening.release();
        while (!m_stop) {
            if (server.accepted.isEmpty() && !server.waitForNewConnection(20))
                continue;
            if (server.accepted.isEmpty())
                continue;
            Connection connection;
            connection.fd = int(server.accepted.takeFirst());
            {
                QMutexLocker lock(&m_mutex);
                m_received.append(QByteArray());
                m_ended.append(false);
            }
            connection.index = m_connections++;
            play(connection);
            if (connection.tls)
                connection.tls->abort();
            else
                ::close(connection.fd);
            QMutexLocker lock(&m_mutex);
            m_ended[connection.index] = true;
        }
    }

    // Waits up to `ms` for the descriptor to be readable (or writable); false on its end.
    static bool waitFor(int fd, short events, int ms)
    {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, ms);
        return ready >= 0;
    }

    // Reads what has come (at most `limit` bytes) for at most `ms`; false once the client is gone.
    bool pump(Connection &connection, int ms, qsizetype limit = 65536)
    {
        if (connection.tls) {
            QSslSocket &socket = *connection.tls;
            if (socket.state() != QAbstractSocket::ConnectedState)
                return false;
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(ms);
            const QByteArray bytes = socket.readAll();
            record(connection, bytes.constData(), bytes.size());
            return socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0;
        }
        waitFor(connection.fd, POLLIN, ms);
        char buffer[65536];
        const ssize_t got = ::recv(connection.fd, buffer, size_t(std::min<qsizetype>(limit, sizeof buffer)), MSG_DONTWAIT);
        if (got > 0)
            record(connection, buffer, got);
        return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
    }

    bool write(Connection &connection, const char *bytes, qsizetype size)
    {
        if (connection.tls) {
            QSslSocket &socket = *connection.tls;
            socket.write(bytes, size);
            while (!m_stop && (socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0)) {
                if (socket.state() != QAbstractSocket::ConnectedState)
                    return false;
                socket.waitForBytesWritten(20);
            }
            return true;
        }
        while (size > 0 && !m_stop) {
            const ssize_t sent = ::send(connection.fd, bytes, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                bytes += sent;
                size -= sent;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                waitFor(connection.fd, POLLOUT, 20);
            } else {
                return false;
            }
        }
        return true;
    }

    void play(Connection &connection)
    {
        qsizetype expected = 0;
        const QList<Step> &script = m_scripts.at(std::min<qsizetype>(connection.index, m_scripts.size() - 1));
        for (const Step &step : script) {
            if (m_stop)
                return;
            switch (step.kind) {
            case Step::Kind::send:
                if (!write(connection, step.bytes.constData(), step.bytes.size()))
                    return;
                break;
            case Step::Kind::sendBytewise:
                for (char byte : step.bytes) {
                    if (!write(connection, &byte, 1))
                        return;
                    QThread::msleep(3); // so that the client meets each byte in a read of its own
                }
                break;
            case Step::Kind::expect:
                for (;;) {
                    const qsizetype at = received(connection.index).indexOf(step.bytes, expected);
                    if (at >= 0) {
                        expected = at + step.bytes.size();
                        break;
                    }
                    if (m_stop || !pump(connection, 20, 1))
                        return;
                }
                break;
            case Step::Kind::startTLS: {
                if (connection.tls)
                    return;
                connection.tls = std::make_unique<QSslSocket>();
                QSslSocket &socket = *connection.tls;
                socket.setSocketDescriptor(connection.fd);
                socket.setLocalCertificate(m_certificate);
                socket.setPrivateKey(m_key);
                socket.setPeerVerifyMode(QSslSocket::VerifyNone);
                socket.startServerEncryption();
                while (!socket.isEncrypted()) {
                    if (m_stop || socket.state() != QAbstractSocket::ConnectedState)
                        return;
                    socket.waitForEncrypted(20);
                }
                break;
            }
            case Step::Kind::silence:
                while (!m_stop && pump(connection, 20)) { }
                return;
            case Step::Kind::streamForever:
                while (!m_stop && write(connection, step.bytes.constData(), step.bytes.size()))
                    pump(connection, 0);
                return;
            case Step::Kind::pause:
                for (int waited = 0; waited < step.count && !m_stop; waited += 5)
                    QThread::msleep(5);
                break;
            case Step::Kind::answer:
                for (int i = 0; i < step.count; ++i) {
                    qsizetype end = -1;
                    while ((end = received(connection.index).indexOf("\r\n", expected)) < 0) {
                        if (m_stop || !pump(connection, 20))
                            return;
                    }
                    const QByteArray line = received(connection.index).mid(expected, end - expected);
                    expected = end + 2;
                    const QByteArray reply = step.reply(line); // may take its time
                    pump(connection, 2); // a client that does not wait would have sent on by now
                    if (received(connection.index).size() > expected)
                        m_early = true;
                    if (!write(connection, reply.constData(), reply.size()))
                        return;
                }
                break;
            case Step::Kind::close:
                if (connection.tls) {
                    connection.tls->disconnectFromHost();
                    if (connection.tls->state() != QAbstractSocket::UnconnectedState)
                        connection.tls->waitForDisconnected(2000);
                } else {
                    ::shutdown(connection.fd, SHUT_RDWR);
                }
                return;
            }
        }
        // Whatever the client still sends is recorded until it goes.
        while (!m_stop && pump(connection, 20)) { }
    }

    QList<QList<Step>> m_scripts;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_stop{false};
    std::atomic<quint16> m_port{0};
    std::atomic_int m_connections{0};
    std::atomic_bool m_early{false};
    mutable QMutex m_mutex;
    QList<QByteArray> m_received;
    QList<bool> m_ended;
};

} // namespace wf::test
