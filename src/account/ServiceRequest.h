#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace wf::platform {
class CancelToken;
}

namespace wf::account {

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
};

/// How a request ended: an HTTP answer, a transport failure, or neither (something that was
/// not HTTP answered).
struct ServiceAnswer {
    std::optional<int> status;      ///< the HTTP status; none without an HTTP answer
    QByteArray body;
    std::optional<QString> failure; ///< the transport failure's reason, in the app's language
    bool cancelled = false;         ///< the caller's token stopped it; no status then

    bool isSuccess() const { return status && *status >= 200 && *status <= 299; }
};

/// Sends `request` and awaits its end. `timeoutMs` counts time without progress, as a
/// request's transfer time-out does. Nothing of the request is logged. GUI thread.
QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs);
/// The same, stopped as soon as `token` is cancelled (looked at several times a second): the
/// answer is then `cancelled`, never a failure.
QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs,
                                       platform::CancelToken token);

} // namespace wf::account
