#include "account/ServiceRequest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <QCoro/QCoroNetworkReply>

namespace wf::account {

QCoro::Task<ServiceAnswer> sendRequest(QNetworkAccessManager &network, ServiceRequest request, int timeoutMs)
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
    co_await reply;
    if (!guard)
        co_return ServiceAnswer{std::nullopt, {}, QCoreApplication::translate("ServiceRequest", "the request was stopped", "Why a request to the maker's service ended")};
    reply->deleteLater();
    ServiceAnswer answer;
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
        // Nothing here cancels: the transfer time-out aborted it.
        answer.failure = QCoreApplication::translate("ServiceRequest", "The request timed out.", "Why a request to the maker's service failed");
        break;
    default:
        answer.failure = reply->errorString();
        break;
    }
    co_return answer;
}

} // namespace wf::account
