#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace wf::platform {
class CancelToken;
}

namespace wf::account {

/// The most bytes an answer may have: a record's, and a list's (the links a person sent).
inline constexpr qint64 kRecordAnswerLimit = qint64(1) << 20;
inline constexpr qint64 kListAnswerLimit = qint64(16) << 20;

/// One request to a maker's service.
struct ServiceRequest {
    // A constructor, not aggregate braces: GCC 12 fails on a string literal braced into a
    // coroutine's temporary.
    ServiceRequest(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers = {}, std::optional<QByteArray> body = {})
        : verb(std::move(verb)), url(std::move(url)), headers(std::move(headers)), body(std::move(body))
    {
    }

    QByteArray verb;
    QUrl url; ///< empty: the role's address setting is refused, and nothing is sent
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    qint64 answerLimit = kRecordAnswerLimit; ///< the answer's most bytes; past them it is `oversized`
};

/// How a request ended: an HTTP answer, a transport failure, or neither (something that was
/// not HTTP answered).
struct ServiceAnswer {
    std::optional<int> status;      ///< the HTTP status; none without an HTTP answer
    QByteArray body;
    std::optional<QString> failure; ///< the transport failure's reason, in the app's language
    bool cancelled = false;         ///< the caller's token stopped it; no status then
    /// The answer was longer than the request's limit: it was stopped there, its body dropped.
    /// Never a success, whatever its status: the service's fault.
    bool oversized = false;

    bool isSuccess() const { return status && *status >= 200 && *status <= 299 && !oversized; }
};

/// A reply's body, read as it arrives and never past `limit` bytes: a longer one (by its
/// "Content-Length" or by what came) aborts the reply and counts as overflowed. Made right
/// after the reply, before the event loop turns; lives while the reply runs. GUI thread.
class BoundedBody
{
public:
    BoundedBody(QNetworkReply *reply, qint64 limit);
    ~BoundedBody();
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

    /// After the reply finished: whether it was stopped for its length.
    bool overflowed() const { return m_overflowed; }
    /// After the reply finished: the whole body, empty when it overflowed.
    QByteArray take();

private:
    void readAvailable();
    void overflow();

    QNetworkReply *m_reply;
    qint64 m_limit;
    QByteArray m_body;
    bool m_overflowed = false;
    QList<QMetaObject::Connection> m_connections;
};

/// Sends `request` and awaits its end. `timeoutMs` counts time without progress, as a
/// request's transfer time-out does. Nothing of the request is logged. GUI thread.
QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs);
/// The same, stopped as soon as `token` is cancelled (looked at several times a second): the
/// answer is then `cancelled`, never a failure.
QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs,
                                       platform::CancelToken token);

} // namespace wf::account
