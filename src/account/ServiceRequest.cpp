#include "account/ServiceRequest.h"

#include "platform/CancelToken.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <QCoro/QCoroNetworkReply>

namespace wf::account {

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
    if (status.isValid()) {
        answer.status = status.toInt();
        answer.body = reply->readAll();
        co_return answer;
    }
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
