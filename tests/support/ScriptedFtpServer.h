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

#include <atomic>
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
        };
        Kind kind;
        QByteArray bytes;
    };
    static Step send(const QByteArray &bytes) { return {Step::Kind::send, bytes}; }
    static Step sendBytewise(const QByteArray &bytes) { return {Step::Kind::sendBytewise, bytes}; }
    static Step expect(const QByteArray &bytes) { return {Step::Kind::expect, bytes}; }
    static Step startTLS() { return {Step::Kind::startTLS, {}}; }
    static Step silence() { return {Step::Kind::silence, {}}; }
    static Step streamForever(const QByteArray &bytes) { return {Step::Kind::streamForever, bytes}; }
    static Step close() { return {Step::Kind::close, {}}; }

    /// `certificatePath` and `keyPath`: the identity of startTLS steps (PEM files).
    explicit ScriptedFtpServer(QList<Step> script, const QString &certificatePath = {}, const QString &keyPath = {})
        : m_script(std::move(script))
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
    /// Whether connection `index` has ended (the client went, or the script closed it).
    bool hasEnded(int index = 0) const
    {
        QMutexLocker lock(&m_mutex);
        return index < m_ended.size() && m_ended.at(index);
    }

private:
    class Server : public QTcpServer
    {
    protected:
        void incomingConnection(qintptr descriptor) override
        {
            auto *socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            addPendingConnection(socket);
        }
    };

    void serve(QSemaphore &listening)
    {
        Server server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        listening.release();
        while (!m_stop) {
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QSslSocket> socket(static_cast<QSslSocket *>(server.nextPendingConnection()));
            {
                QMutexLocker lock(&m_mutex);
                m_received.append(QByteArray());
                m_ended.append(false);
            }
            const int index = m_connections++;
            play(*socket, index);
            socket->abort();
            QMutexLocker lock(&m_mutex);
            m_ended[index] = true;
        }
    }

    // Reads what has come, for at most `ms`; false once the connection is gone.
    bool pump(QSslSocket &socket, int index, int ms)
    {
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(ms);
        const QByteArray bytes = socket.readAll();
        if (!bytes.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            m_received[index] += bytes;
        }
        return socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0;
    }

    bool flush(QSslSocket &socket, int index)
    {
        while (!m_stop && (socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return false;
            socket.waitForBytesWritten(20);
            pump(socket, index, 0);
        }
        return true;
    }

    void play(QSslSocket &socket, int index)
    {
        qsizetype expected = 0;
        for (const Step &step : m_script) {
            if (m_stop)
                return;
            switch (step.kind) {
            case Step::Kind::send:
                socket.write(step.bytes);
                if (!flush(socket, index))
                    return;
                break;
            case Step::Kind::sendBytewise:
                for (char byte : step.bytes) {
                    socket.write(&byte, 1);
                    if (!flush(socket, index))
                        return;
                    QThread::msleep(3); // so that the client meets each byte in a read of its own
                }
                break;
            case Step::Kind::expect:
                // Byte by byte, so that nothing past the expected bytes is taken: after "AUTH
                // TLS" the client's TLS hello may already be here, and it belongs to startTLS.
                for (;;) {
                    const qsizetype at = received(index).indexOf(step.bytes, expected);
                    if (at >= 0) {
                        expected = at + step.bytes.size();
                        break;
                    }
                    char byte = 0;
                    if (socket.bytesAvailable() == 0 || !socket.getChar(&byte)) {
                        if (m_stop || socket.state() != QAbstractSocket::ConnectedState)
                            return;
                        socket.waitForReadyRead(20);
                        continue;
                    }
                    QMutexLocker lock(&m_mutex);
                    m_received[index] += byte;
                }
                break;
            case Step::Kind::startTLS:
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
            case Step::Kind::silence:
                while (!m_stop && pump(socket, index, 20)) { }
                return;
            case Step::Kind::streamForever:
                while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
                    if (socket.bytesToWrite() < 4 * step.bytes.size())
                        socket.write(step.bytes);
                    socket.waitForBytesWritten(20);
                    pump(socket, index, 0);
                }
                return;
            case Step::Kind::close:
                flush(socket, index);
                socket.disconnectFromHost();
                if (socket.state() != QAbstractSocket::UnconnectedState)
                    socket.waitForDisconnected(2000);
                return;
            }
        }
        // Whatever the client still sends is recorded until it goes.
        while (!m_stop && pump(socket, index, 20)) { }
    }

    QList<Step> m_script;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_stop{false};
    std::atomic<quint16> m_port{0};
    std::atomic_int m_connections{0};
    mutable QMutex m_mutex;
    QList<QByteArray> m_received;
    QList<bool> m_ended;
};

} // namespace wf::test
