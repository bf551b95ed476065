#include "account/SupportTicketClient.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/DeviceIdentity.h"
#include "account/MakerServices.h"
#include "account/ServiceRequest.h"

#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

namespace wf {
namespace {

using Kind = SupportTicketError::Kind;
using Header = QPair<QByteArray, QByteArray>;

// How often a running request looks at its cancel token: a closed form stops an upload
// within this time.
constexpr int kCancelPollMs = 50;

std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QString SupportTicketError::text() const
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("SupportTicketError", text, "Support ticket error"); };
    switch (kind) {
    case Kind::server:
        return tr("The server could not take the message. Try again in a moment.");
    case Kind::attachment:
        return attachment.text();
    case Kind::notSignedIn:
        return tr("Sign in to contact support.");
    case Kind::emailUnverified:
        return tr("Verify your email address to contact support. The link is in the email we sent when you created your account.");
    case Kind::uploadQuota:
        return tr("You have sent a lot of files today. Try again tomorrow, or send the message without them.");
    case Kind::rateLimited:
        return tr("Too many messages at once. Try again in a minute.");
    case Kind::rejected:
        return tr("The server did not accept this message or one of its files.");
    case Kind::network:
        return tr("Wrenfold could not reach the server.");
    case Kind::cancelled:
        return {};
    }
    return {};
}

struct SupportTicketClient::Answered {
    std::optional<SupportTicketError> error;
    QByteArray body; ///< of success
};

struct SupportTicketClient::Reply {
    bool cancelled = false;
    std::optional<int> status; ///< none: no HTTP answer
    QByteArray body;
    bool oversized = false; ///< longer than an answer may be: the service's fault
};

SupportTicketClient &SupportTicketClient::shared()
{
    static SupportTicketClient *client = new SupportTicketClient(AuthClient::shared(), AuthBridge::shared(), qApp);
    return *client;
}

SupportTicketClient::SupportTicketClient(AuthClient &client, AuthBridge &bridge, QObject *parent)
    : QObject(parent), m_client(client), m_bridge(bridge), m_network(new QNetworkAccessManager(this))
{
}

SupportTicketClient::~SupportTicketClient() = default;

QJsonObject SupportTicketClient::ticketBody(const SupportTicket &ticket, const QList<QJsonObject> &references)
{
    QJsonObject body = ticket.toJson();
    if (!references.isEmpty()) {
        QJsonArray list;
        for (const QJsonObject &reference : references)
            list.append(reference);
        body.insert(QStringLiteral("attachments"), list);
    }
    return body;
}

SupportTicketError SupportTicketClient::errorFor(int status, const QByteArray &body)
{
    if (const std::optional<QJsonObject> object = jsonObject(body)) {
        const QString code = object->value(QStringLiteral("error")).toString();
        if (code == QLatin1String("TICKET_EMAIL_UNVERIFIED"))
            return SupportTicketError::of(Kind::emailUnverified);
        if (code == QLatin1String("TICKET_UPLOAD_QUOTA"))
            return SupportTicketError::of(Kind::uploadQuota);
    }
    switch (status) {
    case 400:
    case 413:
    case 415:
    case 422:
        return SupportTicketError::of(Kind::rejected);
    case 429:
        return SupportTicketError::of(Kind::rateLimited);
    default:
        return SupportTicketError::server(status);
    }
}

QCoro::Task<std::expected<QString, SupportTicketError>> SupportTicketClient::submit(SupportTicket ticket, QList<SupportAttachment> attachments,
                                                                                    std::function<void(int)> progress, platform::CancelToken token)
{
    QList<QJsonObject> references;
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        if (token.isCancelled())
            co_return std::unexpected(SupportTicketError::of(Kind::cancelled));
        const std::expected<QJsonObject, SupportTicketError> reference = co_await uploadAttachment(attachments[i], token);
        if (!reference)
            co_return std::unexpected(reference.error());
        references.append(*reference);
        if (progress)
            progress(int(i + 1));
    }
    const Answered answer = co_await perform("POST", QStringLiteral("/tickets"), compact(ticketBody(ticket, references)), token);
    if (answer.error)
        co_return std::unexpected(*answer.error);
    const std::optional<QJsonObject> created = jsonObject(answer.body);
    if (!created || !created->value(QStringLiteral("id")).isString())
        co_return std::unexpected(SupportTicketError::server(200));
    co_return created->value(QStringLiteral("id")).toString();
}

QCoro::Task<std::expected<QJsonObject, SupportTicketError>> SupportTicketClient::uploadAttachment(SupportAttachment attachment, platform::CancelToken token)
{
    // The future is made apart from the co_await: GCC 12 mishandles a lambda temporary in
    // its full-expression.
    QFuture<std::expected<QByteArray, SupportAttachmentError>> reading =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [attachment] { return attachment.contentsForUpload(); });
    co_await QFuture<void>(reading);
    const std::expected<QByteArray, SupportAttachmentError> bytes = reading.result();
    if (!bytes)
        co_return std::unexpected(SupportTicketError::ofAttachment(bytes.error()));
    if (token.isCancelled())
        co_return std::unexpected(SupportTicketError::of(Kind::cancelled));

    const QJsonObject presign{{QStringLiteral("fileName"), attachment.fileName},
                              {QStringLiteral("contentType"), attachment.contentType},
                              {QStringLiteral("size"), attachment.size}};
    const Answered answer = co_await perform("POST", QStringLiteral("/tickets/attachments/presign"), compact(presign), token);
    if (answer.error)
        co_return std::unexpected(*answer.error);
    const std::optional<QJsonObject> presigned = jsonObject(answer.body);
    if (!presigned || !presigned->value(QStringLiteral("uploadUrl")).isString() || !presigned->value(QStringLiteral("key")).isString())
        co_return std::unexpected(SupportTicketError::server(200));
    const QUrl uploadURL(presigned->value(QStringLiteral("uploadUrl")).toString(), QUrl::StrictMode);
    if (!uploadURL.isValid() || uploadURL.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || uploadURL.host().isEmpty())
        co_return std::unexpected(SupportTicketError::server(200));

    // The storage address is another party's: it gets the file and its type, and none of the
    // service's own headers.
    QList<Header> headers{{"Content-Type", attachment.contentType.toUtf8()}};
    const Reply put = co_await send("PUT", uploadURL, std::move(headers), *bytes, m_uploadTimeoutMs, token);
    if (put.cancelled)
        co_return std::unexpected(SupportTicketError::of(Kind::cancelled));
    if (!put.status)
        co_return std::unexpected(SupportTicketError::of(Kind::network));
    if (put.oversized || *put.status < 200 || *put.status > 299)
        co_return std::unexpected(SupportTicketError::server(*put.status));
    co_return QJsonObject{{QStringLiteral("key"), presigned->value(QStringLiteral("key")).toString()},
                          {QStringLiteral("fileName"), attachment.fileName},
                          {QStringLiteral("contentType"), attachment.contentType},
                          {QStringLiteral("size"), attachment.size}};
}

QCoro::Task<SupportTicketClient::Answered> SupportTicketClient::perform(QByteArray method, QString path, QByteArray body, platform::CancelToken token)
{
    const QPointer<SupportTicketClient> self(this);
    co_await m_client.whenLoaded();
    const QString device = co_await deviceIdentifier();
    for (bool isRetry = false;; isRetry = true) {
        if (!self || token.isCancelled())
            co_return Answered{SupportTicketError::of(Kind::cancelled), {}};
        const std::optional<QHash<QString, QString>> authorization = m_client.authorizationHeaders();
        if (!authorization)
            co_return Answered{SupportTicketError::of(Kind::notSignedIn), {}};
        const QUrl url = MakerServices::url(MakerServices::Role::api, path);
        if (url.isEmpty())
            co_return Answered{SupportTicketError::of(Kind::network), {}};
        QList<Header> headers;
        for (auto entry = authorization->cbegin(); entry != authorization->cend(); ++entry)
            headers.append(Header(entry.key().toUtf8(), entry.value().toUtf8()));
        headers.append(Header("X-Wrenfold-Client", "app"));
        headers.append(Header("X-Wrenfold-Device", device.toUtf8()));
        headers.append(Header("Content-Type", "application/json"));
        const Reply reply = co_await send(method, url, std::move(headers), body, m_requestTimeoutMs, token);
        if (reply.cancelled || !self)
            co_return Answered{SupportTicketError::of(Kind::cancelled), {}};
        if (!reply.status)
            co_return Answered{SupportTicketError::of(Kind::network), {}};
        if (reply.oversized)
            co_return Answered{SupportTicketError::server(*reply.status), {}};
        if (*reply.status >= 200 && *reply.status <= 299)
            co_return Answered{std::nullopt, reply.body};
        if (*reply.status != 401)
            co_return Answered{errorFor(*reply.status, reply.body), {}};
        if (isRetry)
            co_return Answered{SupportTicketError::of(Kind::notSignedIn), {}};
        const std::expected<void, AuthError> refreshed = co_await m_bridge.refreshSession();
        if (!refreshed)
            co_return Answered{SupportTicketError::of(Kind::notSignedIn), {}};
    }
}

QCoro::Task<SupportTicketClient::Reply> SupportTicketClient::send(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                                                                  int timeoutMs, platform::CancelToken token)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_network->sendCustomRequest(request, verb, body);
    const QPointer<QNetworkReply> guard(reply);
    account::BoundedBody bounded(reply, account::kRecordAnswerLimit);
    bool aborted = false;
    QTimer watch;
    watch.setInterval(kCancelPollMs);
    QObject::connect(&watch, &QTimer::timeout, reply, [reply, token, &aborted] {
        if (token.isCancelled()) {
            aborted = true;
            reply->abort();
        }
    });
    watch.start();
    co_await reply;
    watch.stop();
    Reply answer;
    if (!guard) {
        answer.cancelled = true;
        co_return answer;
    }
    reply->deleteLater();
    answer.cancelled = aborted || token.isCancelled();
    if (answer.cancelled)
        co_return answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.body = bounded.take();
    answer.oversized = bounded.overflowed();
    if (status.isValid())
        answer.status = status.toInt();
    else if (answer.oversized)
        answer.status = 200;
    co_return answer;
}

} // namespace wf
