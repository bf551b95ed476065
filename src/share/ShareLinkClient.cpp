#include "share/ShareLinkClient.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/DeviceIdentity.h"
#include "account/MakerServices.h"
#include "account/ServiceRequest.h"
#include "share/ShareLog.h"

#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>

namespace wf {

ShareLinkClient &ShareLinkClient::shared()
{
    static ShareLinkClient *client = new ShareLinkClient(AuthClient::shared(), AuthBridge::shared());
    return *client;
}

ShareLinkClient::ShareLinkClient(AuthClient &auth, AuthBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_bridge(bridge)
    , m_network(new QNetworkAccessManager(this))
{
}

ShareLinkClient::~ShareLinkClient() = default;

namespace {

// Built outside the coroutine: GCC 12 mangles braced temporaries inside one.
QList<QPair<QByteArray, QByteArray>> requestHeaders(const QHash<QString, QString> &authorization, const QString &device, bool hasBody)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (auto entry = authorization.cbegin(); entry != authorization.cend(); ++entry)
        headers.append(qMakePair(entry.key().toUtf8(), entry.value().toUtf8()));
    headers.append(qMakePair(QByteArrayLiteral("X-Wrenfold-Client"), QByteArrayLiteral("app")));
    headers.append(qMakePair(QByteArrayLiteral("X-Wrenfold-Device"), device.toUtf8()));
    if (hasBody)
        headers.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")));
    return headers;
}

} // namespace

ShareLinkError ShareLinkClient::decodeFailure()
{
    return ShareLinkError::server(200, QStringLiteral("DECODE"));
}

ShareLinkError ShareLinkClient::foreignAddress()
{
    return ShareLinkError::server(200, QStringLiteral("ADDRESS"));
}

std::optional<QString> ShareLinkClient::idSegment(const QString &id)
{
    // An id is the service's text: encoded whole, so that no "/", "?", "#" or dot segment in
    // it can point the person's token at another endpoint.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

ShareLinkError ShareLinkClient::mapError(int status, const QByteArray &body)
{
    const Decoded<ShareClientRecords::APIError> reply = sharedISO8601Decoder().decode<ShareClientRecords::APIError>(body);
    if (!reply || !reply->error)
        return ShareLinkError::server(status);
    const std::optional<ShareLinkError::Kind> kind = ShareLinkError::kindForCode(*reply->error);
    if (!kind)
        return ShareLinkError::server(status, *reply->error);
    if (*kind == ShareLinkError::Kind::quotaExceeded) {
        const std::optional<ShareClientRecords::APIError::Details> &details = reply->details;
        return ShareLinkError::quotaExceeded(details ? details->remainingBytes.value_or(0) : 0,
                                             details ? details->periodEndsAt : std::nullopt);
    }
    return ShareLinkError::of(*kind);
}

QCoro::Task<ShareLinkClient::Result<ShareLinkClient::Body>> ShareLinkClient::send(QByteArray method, QString path, std::optional<QByteArray> body,
                                                                        bool retried, platform::CancelToken token)
{
    const QPointer<ShareLinkClient> self(this);
    co_await m_auth.whenLoaded();
    if (!self)
        co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));
    const std::optional<QHash<QString, QString>> authorization = m_auth.authorizationHeaders();
    if (!authorization)
        co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::notSignedIn));
    const QString device = co_await deviceIdentifier();
    if (!self)
        co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));

    QList<QPair<QByteArray, QByteArray>> headers = requestHeaders(*authorization, device, body.has_value());
    account::ServiceRequest request(method, MakerServices::url(MakerServices::Role::api, path), std::move(headers), body);
    // The list of links is the one answer that grows with the person's use.
    if (method == "GET" && path == QLatin1String("/shares"))
        request.answerLimit = account::kListAnswerLimit;
    const account::ServiceAnswer answer = co_await account::sendRequest(*m_network, std::move(request), m_timeoutMs, token);
    if (!self)
        co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));
    if (answer.cancelled)
        co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::cancelled));
    if (!answer.status)
        co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));
    if (answer.oversized)
        co_return std::unexpected(ShareLinkError::server(*answer.status, QStringLiteral("TOO_LARGE")));
    if (answer.isSuccess())
        co_return Body{answer.body};
    if (*answer.status == 401) {
        if (retried)
            co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::notSignedIn));
        const std::expected<void, AuthError> refreshed = co_await m_bridge.refreshSession();
        if (!self)
            co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));
        if (!refreshed)
            co_return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::notSignedIn));
        Result<Body> again = co_await send(std::move(method), std::move(path), std::move(body), true, std::move(token));
        co_return again;
    }
    co_return std::unexpected(mapError(*answer.status, answer.body));
}

QCoro::Task<ShareLinkClient::Result<ShareLinkClient::Body>> ShareLinkClient::sendToLink(QByteArray method, QString id, QString suffix,
                                                                              std::optional<QByteArray> body, platform::CancelToken token)
{
    const std::optional<QString> segment = idSegment(id);
    if (!segment)
        co_return std::unexpected(ShareLinkError::server(0, QStringLiteral("BAD_ID")));
    Result<Body> reply = co_await send(std::move(method), QStringLiteral("/shares/") + *segment + suffix, std::move(body), false, std::move(token));
    co_return reply;
}

QCoro::Task<ShareLinkClient::Result<CreatedShare>> ShareLinkClient::create(CreateShareRequest request, platform::CancelToken token)
{
    const Result<Body> reply = co_await send("POST", QStringLiteral("/shares"), request.jsonText(), false, token);
    Result<CreatedShare> created = decoded<CreatedShare>(reply);
    if (created || created.error() != foreignAddress())
        co_return created;
    // The link exists on the service but can never be filled: it goes, best effort, never
    // cancelled with the share.
    const QPointer<ShareLinkClient> self(this);
    const Decoded<CreatedShare> named = sharedISO8601Decoder().decode<CreatedShare>(reply->bytes);
    if (named) {
        const Result<void> deleted = co_await remove(named->summary.id);
        if (self && !deleted)
            qCWarning(lcShare).noquote() << "share: the link with a foreign address stays on the service:" << deleted.error().logText();
    }
    co_return created;
}

QCoro::Task<ShareLinkClient::Result<QList<SharePartURL>>> ShareLinkClient::partURLs(QString id, QList<qint64> numbers,
                                                                                     platform::CancelToken token)
{
    const ShareClientRecords::PartsRequest request{std::move(numbers)};
    const Result<ShareClientRecords::PartsReply> reply =
        decoded<ShareClientRecords::PartsReply>(co_await sendToLink("POST", std::move(id), QStringLiteral("/parts"), request.jsonText(), std::move(token)));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return reply->parts;
}

QCoro::Task<ShareLinkClient::Result<ShareSummary>> ShareLinkClient::complete(QString id, std::optional<QList<ShareUploadedPart>> parts,
                                                                              platform::CancelToken token)
{
    const ShareClientRecords::CompletionRequest request{std::move(parts)};
    co_return decoded<ShareSummary>(
        co_await sendToLink("POST", std::move(id), QStringLiteral("/complete"), request.jsonText(), std::move(token)));
}

QCoro::Task<ShareLinkClient::Result<ShareSummary>> ShareLinkClient::update(QString id, UpdateShareRequest request,
                                                                            platform::CancelToken token)
{
    co_return decoded<ShareSummary>(co_await sendToLink("PATCH", std::move(id), QString(), request.jsonText(), std::move(token)));
}

QCoro::Task<ShareLinkClient::Result<void>> ShareLinkClient::remove(QString id, platform::CancelToken token)
{
    const Result<Body> reply = co_await sendToLink("DELETE", std::move(id), QString(), std::nullopt, std::move(token));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return {};
}

} // namespace wf
