#include "account/ServiceRequest.h"

#include "platform/CancelToken.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <utility>

namespace wf::account {

namespace {

// What the reply may hold unread: the network thread waits for the reader past it, so that a
// long answer is never gathered whole behind the limit's back.
constexpr qint64 kReadAhead = qint64(256) << 10;

} // namespace

BoundedBody::BoundedBody(QNetworkReply *reply, qint64 limit) : m_reply(reply), m_limit(limit)
{
    reply->setReadBufferSize(kReadAhead);
    m_connections.append(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limit)
            overflow();
    }));
    m_connections.append(QObject::connect(reply, &QIODevice::readyRead, reply, [this] { readAvailable(); }));
}

BoundedBody::~BoundedBody()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

void BoundedBody::readAvailable()
{
    if (m_overflowed)
        return;
    const QByteArray more = m_reply->read(m_limit - m_body.size() + 1);
    m_body += more;
    if (m_body.size() > m_limit)
        overflow();
}

void BoundedBody::overflow()
{
    if (m_overflowed)
        return;
    m_overflowed = true;
    m_body.clear();
    m_body.squeeze();
    m_reply->abort();
}

QByteArray BoundedBody::take()
{
    readAvailable();
    if (!m_overflowed && m_reply->bytesAvailable() > 0)
        overflow();
    return m_overflowed ? QByteArray() : std::exchange(m_body, {});
}

QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs)
{
    return sendRequest(network, std::move(request), timeoutMs, platform::CancelToken());
}

QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs,
                                       platform::CancelToken token)
{
    if (request.url.isEmpty())
        co_return ServiceAnswer{std::nullopt, {},
                                QCoreApplication::translate("ServiceRequest", "its address setting is not a secure web address",
                                                            "Why a request to the maker's service was not sent")};
    QNetworkRequest sent(request.url);
    sent.setTransferTimeout(timeoutMs);
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        sent.setRawHeader(name, value);
    QNetworkReply *reply = request.body ? network.sendCustomRequest(sent, request.verb, *request.body)
                                        : network.sendCustomRequest(sent, request.verb);
    const QPointer<QNetworkReply> guard(reply);
    BoundedBody body(reply, request.answerLimit);
    // The token is a flag without a signal, so it is looked at while the reply runs.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, reply, [reply, token] {
        if (token.isCancelled())
            reply->abort();
    });
    if (token.isCancelled())
        reply->abort();
    else
        watch.start();
    co_await reply;
    watch.stop();
    if (!guard)
        co_return ServiceAnswer{std::nullopt, {}, QCoreApplication::translate("ServiceRequest", "the request was stopped", "Why a request to the maker's service ended")};
    reply->deleteLater();
    ServiceAnswer answer;
    if (token.isCancelled() && reply->error() == QNetworkReply::OperationCanceledError) {
        answer.cancelled = true;
        co_return answer;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.body = body.take();
    if (body.overflowed()) {
        // Aborted by the limit, after the headers at the earliest: the service answered, wrongly.
        answer.status = status.isValid() ? status.toInt() : 200;
        answer.oversized = true;
        co_return answer;
    }
    if (status.isValid()) {
        answer.status = status.toInt();
        co_return answer;
    }
    answer.body.clear();
    switch (reply->error()) {
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::UnknownContentError:
        // Something answered, but not in HTTP.
        break;
    case QNetworkReply::OperationCanceledError:
        // Not the caller's token: the transfer time-out aborted it.
        answer.failure = QCoreApplication::translate("ServiceRequest", "The request timed out.", "Why a request to the maker's service failed");
        break;
    default:
        answer.failure = reply->errorString();
        break;
    }
    co_return answer;
}

} // namespace wf::account
