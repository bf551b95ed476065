#pragma once

#include "model/ISO8601.h"
#include "platform/CancelToken.h"
#include "platform/SettledFuture.h"
#include "platform/ThreadPools.h"
#include "share/ShareLinkError.h"
#include "share/ShareRecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace wf {

class AuthBridge;
class AuthClient;

/// The app's one party to the share service: one request per call on the API address, the
/// session's token sent along, one session refresh and one retry on 401, every failure one
/// `ShareLinkError`. Keeps nothing between calls. GUI thread.
class ShareLinkClient : public QObject
{
public:
    template<typename T>
    using Result = std::expected<T, ShareLinkError>;
    /// A reply's body. A record of its own: GCC 12 cannot compare a task's coroutine handle
    /// while std::expected<QByteArray, …> is its result.
    struct Body {
        QByteArray bytes;
    };

    /// The app's client over the app's session, made on first use.
    static ShareLinkClient &shared();
    /// A client over a session store and bridge of the caller's (tests).
    ShareLinkClient(AuthClient &auth, AuthBridge &bridge, QObject *parent = nullptr);
    ~ShareLinkClient() override;

    /// GET of `path` ("/shares": QList<ShareSummary>, "/shares/usage": ShareUsage).
    template<typename T>
    QCoro::Task<Result<T>> get(QString path, platform::CancelToken token = {})
    {
        const Result<Body> reply = co_await send("GET", std::move(path), std::nullopt, false, std::move(token));
        if (!reply || reply->bytes.size() <= kDecodedHere)
            co_return decoded<T>(reply);
        // A long list would hold the window while it is read: read on the pool.
        const std::optional<Result<T>> read = co_await platform::settled(decodeOnPool<T>(reply->bytes));
        co_return read.value_or(Result<T>(std::unexpected(decodeFailure())));
    }
    /// Makes a link. A reply naming an address the app may not follow (see
    /// namesOnlyServiceAddresses()) fails as (200, "ADDRESS"), the link it made deleted at once;
    /// so does any other reply of this client.
    QCoro::Task<Result<CreatedShare>> create(CreateShareRequest request, platform::CancelToken token = {});
    /// The upload addresses of the parts `numbers`, in the reply's order.
    QCoro::Task<Result<QList<SharePartURL>>> partURLs(QString id, QList<qint64> numbers, platform::CancelToken token = {});
    /// Ends an upload; without `parts` the body is {}.
    QCoro::Task<Result<ShareSummary>> complete(QString id, std::optional<QList<ShareUploadedPart>> parts,
                                               platform::CancelToken token = {});
    QCoro::Task<Result<ShareSummary>> update(QString id, UpdateShareRequest request, platform::CancelToken token = {});
    /// Revokes the link; the reply's body is ignored.
    QCoro::Task<Result<void>> remove(QString id, platform::CancelToken token = {});

    /// The request routine under every call: the reply's body of a 2xx answer. `retried` is
    /// false for every caller; the routine passes true for its one retry after a refresh. An
    /// answer longer than its limit (16 MiB for the list of links, 1 MiB for the rest) is
    /// stopped there and fails as (status, "TOO_LARGE").
    QCoro::Task<Result<Body>> send(QByteArray method, QString path, std::optional<QByteArray> body, bool retried,
                                         platform::CancelToken token = {});
    /// What a refusal's status and body mean. Pure.
    static ShareLinkError mapError(int status, const QByteArray &body);

    /// A link id as one path segment ("/shares/" + it); none for an id that cannot be one
    /// ("", ".", ".."), which is refused without a request. Pure.
    static std::optional<QString> idSegment(const QString &id);

    /// How long a request may go without progress, in milliseconds (30 s; tests shorten it).
    void setTimeoutForTesting(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    /// The longest answer decoded on the GUI thread; a longer one is decoded on the pool.
    static constexpr qsizetype kDecodedHere = 256 * 1024;

    template<typename T>
    static QFuture<Result<T>> decodeOnPool(QByteArray bytes)
    {
        // Started outside the coroutine: GCC 12 mangles a lambda's captures inside one.
        return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                          [bytes = std::move(bytes)] { return decoded<T>(Result<Body>(Body{bytes})); });
    }
    template<typename T>
    static Result<T> decoded(const Result<Body> &reply)
    {
        if (!reply)
            return std::unexpected(reply.error());
        Decoded<T> value = sharedISO8601Decoder().decode<T>(reply->bytes);
        if (!value)
            return std::unexpected(decodeFailure());
        if (!namesOnlyServiceAddresses(*value))
            return std::unexpected(foreignAddress());
        return std::move(*value);
    }
    static ShareLinkError decodeFailure();
    static ShareLinkError foreignAddress();
    QCoro::Task<Result<Body>> sendToLink(QByteArray method, QString id, QString suffix, std::optional<QByteArray> body,
                                               platform::CancelToken token);

    AuthClient &m_auth;
    AuthBridge &m_bridge;
    QNetworkAccessManager *m_network;
    int m_timeoutMs = 30000;
};

} // namespace wf
