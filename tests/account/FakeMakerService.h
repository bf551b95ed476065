#pragma once

// The maker's web services as a test meets them: an HTTP server on 127.0.0.1 at a free port,
// answering each route as the test scripts it, recording every request, and pointing the
// four service addresses of a memory settings store (installed for the process) at itself.
// On request it also serves a file store over TLS (startStorage()), as upload addresses the
// service hands out must be https: its certificate, made here, is trusted by this process only.

#include "account/MakerServices.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <deque>

namespace wf::test {

class FakeMakerService : public QObject
{
public:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; ///< names in lower case
        QList<QByteArray> headerOrder;         ///< the same names, in the order they came
        QByteArray target;                     ///< the request line's target, as sent
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Answer {
        Answer(int status = 200, QByteArray body = {}, int delayMs = 0) : status(status), body(std::move(body)), delayMs(delayMs) { }
        /// The connection stays open without an answer.
        static Answer silence()
        {
            Answer answer;
            answer.never = true;
            return answer;
        }
        int status;
        QByteArray body;
        int delayMs;
        bool never = false;
    };
    static Answer json(int status, const QJsonObject &body) { return {status, QJsonDocument(body).toJson(QJsonDocument::Compact)}; }

    FakeMakerService()
    {
        platform::DefaultsStore::setShared(&settings);
        m_server.listen(QHostAddress::LocalHost, 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
        for (const QString &key : {MakerServices::kAPIURLKey, MakerServices::kAccountURLKey, MakerServices::kShareURLKey, MakerServices::kWebsiteURLKey})
            settings.setString(key, base);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    ~FakeMakerService() override { platform::DefaultsStore::setShared(nullptr); }

    /// The route's answer from now on ("POST /auth/exchange"); unscripted routes answer 404.
    void answer(const QByteArray &route, Answer answer) { m_answers.insert(route, std::move(answer)); }
    /// The route's next answer only, before its standing one.
    void script(const QByteArray &route, Answer answer) { m_scripts[route].push_back(std::move(answer)); }
    /// Stops listening and drops every connection: the service is gone.
    void stop()
    {
        m_server.close();
        m_storage.close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            if (socket)
                socket->abort();
    }

    /// Answers every request held by a silence() so far.
    void answerHeld(const Answer &answer)
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket)
                respond(socket, answer);
    }

    QList<Request> requests;
    /// The requests to one route.
    QList<Request> requestsTo(const QByteArray &route) const
    {
        QList<Request> found;
        for (const Request &request : requests)
            if (request.method + ' ' + request.path.toUtf8() == route)
                found.append(request);
        return found;
    }
    /// The share service's list and allowance: "GET /shares" answers `links` (each a link's
    /// JSON), "GET /shares/usage" answers `usage`.
    void seedShares(const QJsonArray &links, const QJsonObject &usage)
    {
        answer("GET /shares", {200, QJsonDocument(links).toJson(QJsonDocument::Compact)});
        answer("GET /shares/usage", json(200, usage));
    }
    /// The requests whose target, as sent, is `target` ("DELETE /shares/a%2Fb").
    QList<Request> requestsToTarget(const QByteArray &method, const QByteArray &target) const
    {
        QList<Request> found;
        for (const Request &request : requests)
            if (request.method == method && request.target == target)
                found.append(request);
        return found;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    /// Starts the TLS listener, whose requests join `requests` and whose routes are scripted
    /// as the others ("PUT /store/a"). Its certificate (for IP 127.0.0.1) is made once per
    /// process and added to the process's trusted authorities.
    void startStorage()
    {
        const Identity &identity = storageIdentity();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(identity.certificate);
        configuration.setPrivateKey(identity.key);
        m_storage.setSslConfiguration(configuration);
        QObject::connect(&m_storage, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_storage.nextPendingConnection())
                serve(socket);
        });
        m_storage.listen(QHostAddress::LocalHost, 0);
    }
    /// The TLS listener's address.
    QString storageBase() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_storage.serverPort()); }
    /// Stops the TLS listener as stop() stops the other.
    void stopStorage() { m_storage.close(); }

    platform::MemoryDefaultsStore settings;

private:
    struct Identity {
        QSslCertificate certificate;
        QSslKey key;
    };
    static const Identity &storageIdentity()
    {
        static const Identity identity = [] {
            QTemporaryDir dir;
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                           QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")),
                           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                           QStringLiteral("subjectAltName=IP:127.0.0.1")});
            openssl.waitForFinished(60000);
            QFile cert(dir.filePath(QStringLiteral("cert.pem")));
            QFile key(dir.filePath(QStringLiteral("key.pem")));
            cert.open(QIODevice::ReadOnly);
            key.open(QIODevice::ReadOnly);
            Identity made{QSslCertificate(cert.readAll(), QSsl::Pem), QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem)};
            QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
            trusted.addCaCertificate(made.certificate);
            QSslConfiguration::setDefaultConfiguration(trusted);
            return made;
        }();
        return identity;
    }

    void serve(QTcpSocket *socket)
    {
        m_sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                request.headers.insert(name, lines[i].mid(colon + 1).trimmed());
                request.headerOrder.append(name);
                if (name == "content-length")
                    length = lines[i].mid(colon + 1).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            request.method = first.value(0);
            request.target = first.value(1);
            const QUrl target(QString::fromUtf8(first.value(1)));
            request.path = target.path();
            request.query = QUrlQuery(target);
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(request);
            const Answer answer = answerFor(request.method + ' ' + request.path.toUtf8());
            if (answer.never)
                m_held.append(socket);
            else
                respond(socket, answer);
        });
    }

    Answer answerFor(const QByteArray &route)
    {
        auto scripted = m_scripts.find(route);
        if (scripted != m_scripts.end() && !scripted->empty()) {
            Answer next = scripted->front();
            scripted->pop_front();
            return next;
        }
        return m_answers.value(route, Answer{404, R"({"error":"NOT_FOUND"})"});
    }

    static void respond(QTcpSocket *socket, const Answer &answer)
    {
        const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
        const QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(answer.delayMs, socket, [alive, bytes] {
            if (!alive)
                return;
            alive->write(bytes);
            alive->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QSslServer m_storage;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, std::deque<Answer>> m_scripts;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace wf::test
