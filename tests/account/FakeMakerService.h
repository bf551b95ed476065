#pragma once

// The maker's web services as a test meets them: an HTTP server on 127.0.0.1 at a free port,
// answering each route as the test scripts it, recording every request, and pointing the
// four service addresses of a memory settings store (installed for the process) at itself.
// On request it also serves a file store over TLS (startStorage()), as upload addresses the
// service hands out must be https: its certificate, made here, is trusted by this process only.
// Its "/__storage/…" addresses are a share link's storage: see offerShare().

#include "account/MakerServices.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCryptographicHash>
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
#include <functional>
#include <memory>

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
        /// A storage PUT's bytes, kept on disk rather than in `body`: where, and how many.
        QString storedAt;
        qint64 storedSize = 0;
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
        /// A body of `bytes` spaces after "[", written as the reader takes it (never held
        /// whole), with its "Content-Length" or, without `withLength`, until the connection
        /// closes.
        static Answer endless(qint64 bytes, bool withLength)
        {
            Answer answer;
            answer.streamed = bytes;
            answer.streamedWithLength = withLength;
            return answer;
        }
        int status;
        QByteArray body;
        int delayMs;
        bool never = false;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 streamed = 0;
        bool streamedWithLength = true;
    };
    /// How many bytes of streamed bodies went out, all told.
    qint64 streamedOut = 0;
    static Answer json(int status, const QJsonObject &body) { return {status, QJsonDocument(body).toJson(QJsonDocument::Compact)}; }
    /// A redirect (301, 302, 307, 308) to `location`.
    static Answer redirect(int status, const QByteArray &location)
    {
        Answer answer(status);
        answer.headers.append({QByteArrayLiteral("Location"), location});
        return answer;
    }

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

    // ---- a share link's storage ----

    /// "POST /shares" answers the link `id` (the storage on TLS is started when needed) with a
    /// single plan to "/__storage/<id>", or with `multipart` (part size, part count), and a
    /// preview address "/__storage/<id>/preview" when `previewAddress`. Its part addresses are
    /// "/__storage/<id>/<n>", answered for the numbers asked (as partNumbersAnswered() turns
    /// them); its completion checks the receipts against what the storage holds and joins the
    /// parts. A storage PUT keeps its bytes on disk and answers `ETag: "<md5 hex>"` unless the
    /// route "PUT /__storage/…" is scripted.
    void offerShare(const QString &id, std::optional<std::pair<qint64, qint64>> multipart = std::nullopt, bool previewAddress = false)
    {
        if (!m_storage.isListening())
            startStorage();
        const QString base = storageBase() + QStringLiteral("/__storage/") + id;
        QJsonObject created = createdShare(id, multipart, previewAddress);
        answer("POST /shares", json(200, created));
        m_handlers.insert("POST /shares/" + id.toUtf8() + "/parts", [this, base](const Request &request) {
            QList<qint64> numbers;
            for (const QJsonValue &number : request.json().value(QStringLiteral("partNumbers")).toArray())
                numbers.append(number.toInteger());
            if (partNumbersAnswered)
                numbers = partNumbersAnswered(numbers);
            QJsonArray parts;
            for (const qint64 number : std::as_const(numbers))
                parts.append(QJsonObject{{QStringLiteral("partNumber"), number},
                                         {QStringLiteral("url"), partAddressAnswered ? partAddressAnswered(number) : base + u'/' + QString::number(number)}});
            return json(200, {{QStringLiteral("parts"), parts}});
        });
        created.insert(QStringLiteral("status"), QStringLiteral("READY"));
        m_handlers.insert("POST /shares/" + id.toUtf8() + "/complete", [this, id, created](const Request &request) {
            const QString path = QStringLiteral("/__storage/") + id;
            const QJsonArray parts = request.json().value(QStringLiteral("parts")).toArray();
            if (!parts.isEmpty()) {
                QFile joined(m_stored.value(path).file.isEmpty() ? storageFile(path) : m_stored.value(path).file);
                joined.open(QIODevice::WriteOnly | QIODevice::Truncate);
                qint64 expected = 1;
                for (const QJsonValue &part : parts) {
                    const qint64 number = part[QStringLiteral("partNumber")].toInteger();
                    const Stored stored = m_stored.value(path + u'/' + QString::number(number));
                    if (number != expected++ || stored.file.isEmpty() || part[QStringLiteral("etag")].toString() != stored.etag)
                        return json(400, {{QStringLiteral("error"), QStringLiteral("BAD_PARTS")}});
                    QFile piece(stored.file);
                    piece.open(QIODevice::ReadOnly);
                    while (!piece.atEnd())
                        joined.write(piece.read(1 << 20));
                }
                m_stored[path].file = joined.fileName();
            } else if (!m_stored.contains(path)) {
                return json(400, {{QStringLiteral("error"), QStringLiteral("NOTHING_STORED")}});
            }
            return json(200, created);
        });
    }
    /// The answer offerShare() gives "POST /shares", for a test that changes it (an address
    /// of another scheme, say) and answers it itself.
    QJsonObject createdShare(const QString &id, std::optional<std::pair<qint64, qint64>> multipart = std::nullopt, bool previewAddress = false)
    {
        if (!m_storage.isListening())
            startStorage();
        const QString base = storageBase() + QStringLiteral("/__storage/") + id;
        QJsonObject created{{QStringLiteral("id"), id}, {QStringLiteral("url"), QStringLiteral("https://wrenfold.link/s/") + id},
                            {QStringLiteral("status"), QStringLiteral("UPLOADING")}, {QStringLiteral("name"), QStringLiteral("Encrypted")},
                            {QStringLiteral("kind"), QStringLiteral("OTHER")}, {QStringLiteral("fileCount"), 1},
                            {QStringLiteral("sizeBytes"), 0}, {QStringLiteral("downloadCount"), 0},
                            {QStringLiteral("hasPassword"), false}, {QStringLiteral("encrypted"), true},
                            {QStringLiteral("expiresAt"), QStringLiteral("2027-01-07T10:00:00Z")},
                            {QStringLiteral("createdAt"), QStringLiteral("2026-12-31T10:00:00Z")},
                            {QStringLiteral("uploadExpiresIn"), 3600}};
        if (multipart)
            created.insert(QStringLiteral("upload"), QJsonObject{{QStringLiteral("type"), QStringLiteral("multipart")},
                                                                 {QStringLiteral("partSize"), multipart->first},
                                                                 {QStringLiteral("partCount"), multipart->second}});
        else
            created.insert(QStringLiteral("upload"), QJsonObject{{QStringLiteral("type"), QStringLiteral("single")}, {QStringLiteral("url"), base}});
        if (previewAddress)
            created.insert(QStringLiteral("previewUploadUrl"), base + QStringLiteral("/preview"));
        return created;
    }
    /// Turns the part numbers a batch asked for into those its reply names (tests of a
    /// service that answers wrongly); none: as asked.
    std::function<QList<qint64>(QList<qint64>)> partNumbersAnswered;
    /// The address a part's reply names for its number (tests of a service that answers an
    /// address of another scheme or host); none: the storage's.
    std::function<QString(qint64)> partAddressAnswered;
    /// Where the storage keeps the bytes of `path` ("/__storage/s1" once completed,
    /// "/__storage/s1/2", "/__storage/s1/preview"); empty when nothing was stored there.
    QString storedFile(const QString &path) const { return m_stored.value(path).file; }
    QByteArray storedBytes(const QString &path) const
    {
        QFile file(storedFile(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    /// The certificate of the TLS listener in PEM, for a peer tool that checks it.
    static QByteArray storageCertificatePem() { return storageIdentity().certificate.toPem(); }

    platform::MemoryDefaultsStore settings;

private:
    struct Stored {
        QString file;
        QString etag;
    };
    /// A storage PUT on its way in: its body goes to disk as it arrives.
    struct Incoming {
        Request request;
        qint64 remaining = 0;
        std::unique_ptr<QFile> file;
        std::unique_ptr<QCryptographicHash> md5;
    };
    QString storageFile(const QString &path) const
    {
        return m_storageDir.filePath(QString::fromLatin1(path.toUtf8().toHex()));
    }
    void take(QTcpSocket *socket, Incoming &incoming, const QByteArray &bytes)
    {
        const QByteArray used = bytes.left(incoming.remaining);
        incoming.file->write(used);
        incoming.md5->addData(used);
        incoming.remaining -= used.size();
        if (incoming.remaining > 0)
            return;
        incoming.file->close();
        Request request = incoming.request;
        request.storedAt = incoming.file->fileName();
        request.storedSize = incoming.file->size();
        const QString etag = u'"' + QString::fromLatin1(incoming.md5->result().toHex()) + u'"';
        incoming.file.reset();
        incoming.md5.reset();
        m_stored.insert(request.path, Stored{request.storedAt, etag});
        requests.append(request);
        const QByteArray route = request.method + ' ' + request.path.toUtf8();
        const bool scripted = m_answers.contains(route) || !m_scripts.value(route).empty();
        Answer reply = scripted ? answerFor(request) : Answer{200};
        if (!scripted)
            reply.headers.append({QByteArrayLiteral("ETag"), etag.toLatin1()});
        if (reply.never)
            m_held.append(socket);
        else
            respond(socket, reply);
    }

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
        // Reads ahead no further than a real server would, so that a large upload waits for it.
        socket->setReadBufferSize(1 << 20);
        auto buffer = std::make_shared<QByteArray>();
        auto incoming = std::make_shared<Incoming>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, incoming] {
            if (incoming->file) {
                take(socket, *incoming, socket->readAll());
                return;
            }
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
            request.method = first.value(0);
            if (request.method == "PUT" && first.value(1).startsWith("/__storage/")) {
                request.target = first.value(1);
                request.path = QUrl(QString::fromUtf8(first.value(1))).path();
                incoming->request = request;
                incoming->remaining = length;
                incoming->file = std::make_unique<QFile>(storageFile(request.path));
                incoming->file->open(QIODevice::WriteOnly | QIODevice::Truncate);
                incoming->md5 = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
                const QByteArray rest = buffer->mid(end + 4);
                buffer->clear();
                take(socket, *incoming, rest);
                return;
            }
            if (buffer->size() < end + 4 + length)
                return;
            request.target = first.value(1);
            const QUrl target(QString::fromUtf8(first.value(1)));
            request.path = target.path();
            request.query = QUrlQuery(target);
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(request);
            const Answer answer = answerFor(request);
            if (answer.never)
                m_held.append(socket);
            else
                respond(socket, answer);
        });
    }

    Answer answerFor(const Request &request)
    {
        const QByteArray route = request.method + ' ' + request.path.toUtf8();
        auto scripted = m_scripts.find(route);
        if (scripted != m_scripts.end() && !scripted->empty()) {
            Answer next = scripted->front();
            scripted->pop_front();
            return next;
        }
        if (const auto handler = m_handlers.constFind(route); handler != m_handlers.cend())
            return (*handler)(request);
        return m_answers.value(route, Answer{404, R"({"error":"NOT_FOUND"})"});
    }

    void respond(QTcpSocket *socket, const Answer &answer)
    {
        if (answer.streamed > 0) {
            stream(socket, answer);
            return;
        }
        QByteArray extra;
        for (const auto &[name, value] : answer.headers)
            extra += name + ": " + value + "\r\n";
        const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(answer.body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + answer.body;
        const QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(answer.delayMs, socket, [alive, bytes] {
            if (!alive)
                return;
            alive->write(bytes);
            alive->disconnectFromHost();
        });
    }

    void stream(QTcpSocket *socket, const Answer &answer)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: application/json\r\n";
        if (answer.streamedWithLength)
            head += "Content-Length: " + QByteArray::number(answer.streamed + 1) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n[");
        auto left = std::make_shared<qint64>(answer.streamed);
        const QPointer<QTcpSocket> alive(socket);
        const auto more = [this, alive, left] {
            // A chunk at a time, and only once the last has mostly gone: the server holds
            // about a mebibyte however long the body.
            constexpr qint64 kChunk = 1 << 20;
            static const QByteArray spaces(kChunk, ' ');
            if (!alive || alive->state() != QAbstractSocket::ConnectedState || alive->bytesToWrite() > kChunk / 2)
                return;
            if (*left <= 0) {
                alive->disconnectFromHost();
                return;
            }
            const qint64 chunk = std::min(*left, kChunk);
            *left -= chunk;
            streamedOut += chunk;
            alive->write(spaces.constData(), chunk);
        };
        QObject::connect(socket, &QIODevice::bytesWritten, socket, more);
        more();
    }

    QTcpServer m_server;
    QSslServer m_storage;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, std::function<Answer(const Request &)>> m_handlers;
    QHash<QString, Stored> m_stored;
    QTemporaryDir m_storageDir;
    QHash<QByteArray, std::deque<Answer>> m_scripts;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace wf::test
