#include "share/ShareLinkUploader.h"

#include "account/MakerServices.h"
#include "platform/Paths.h"
#include "share/ShareItemFile.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>

namespace wf {

namespace {

using namespace std::chrono_literals;

constexpr auto kWholeUpload = 6h;

QNetworkRequest putRequest(const QUrl &url, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    // Nothing of one send is kept or sent again by another: no cookies, no cache.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A storage that answers with another address is refused, never followed: the payload
    // goes only where the service said.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

ShareUploadError linkError(ShareLinkError::Kind kind)
{
    return ShareUploadError(ShareLinkError::of(kind));
}

/// The service's fault of an address it named that is no web address of ours to send to.
ShareUploadError foreignAddress()
{
    return ShareUploadError(ShareLinkError::server(200, QStringLiteral("ADDRESS")));
}

} // namespace

struct ShareLinkUploader::Sent {
    std::expected<void, ShareUploadError> checked;
    QByteArray etag;
};

namespace {

// Made outside the coroutines: GCC 12 mangles braced temporaries inside one.
ShareLinkUploader::Sent failedWith(ShareUploadError error)
{
    ShareLinkUploader::Sent sent;
    sent.checked = std::unexpected(std::move(error));
    return sent;
}

ShareLinkUploader::Sent answered(QByteArray etag)
{
    ShareLinkUploader::Sent sent;
    sent.etag = std::move(etag);
    return sent;
}

} // namespace

ShareLinkUploader::ShareLinkUploader(std::function<void(qint64)> onProgress, QObject *parent)
    : QObject(parent)
    , m_onProgress(std::move(onProgress))
    , m_session(new QNetworkAccessManager(this))
    , m_deadline(kWholeUpload)
{
}

ShareLinkUploader::~ShareLinkUploader() = default;

std::expected<void, ShareLinkError> ShareLinkUploader::checkResponse(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));
    const int code = status.toInt();
    if (code < 200 || code > 299)
        return std::unexpected(ShareLinkError::server(code, QStringLiteral("UPLOAD")));
    return {};
}

void ShareLinkUploader::watchReply(QNetworkReply *reply, const platform::CancelToken &token, QTimer &watch, QTimer &whole)
{
    // The reply reports running totals; the receiver wants what each chunk added.
    auto reported = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this, reported](qint64 sent, qint64) {
        if (sent > *reported) {
            const qint64 step = sent - *reported;
            *reported = sent;
            if (m_onProgress)
                m_onProgress(step);
        }
    });
    // The token is a flag without a signal, so it is looked at while the request runs.
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, reply, [reply, token] {
        if (token.isCancelled())
            reply->abort();
    });
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, reply, [reply] { reply->abort(); });
    if (token.isCancelled() || m_deadline.hasExpired()) {
        reply->abort();
    } else {
        watch.start();
        whole.start(std::max<qint64>(1, m_deadline.remainingTime()));
    }
}

QCoro::Task<ShareLinkUploader::Sent> ShareLinkUploader::send(QNetworkReply *reply, platform::CancelToken token)
{
    const QPointer<QNetworkReply> guard(reply);
    QTimer watch;
    QTimer whole;
    watchReply(reply, token, watch, whole);
    co_await reply;
    watch.stop();
    whole.stop();
    if (!guard)
        co_return failedWith(linkError(ShareLinkError::Kind::network));
    reply->deleteLater();
    if (token.isCancelled() && reply->error() == QNetworkReply::OperationCanceledError)
        co_return failedWith(linkError(ShareLinkError::Kind::cancelled));
    const std::expected<void, ShareLinkError> checked = checkResponse(*reply);
    if (!checked)
        co_return failedWith(ShareUploadError(checked.error()));
    co_return answered(reply->rawHeader("ETag"));
}

QCoro::Task<std::expected<void, ShareUploadError>> ShareLinkUploader::put(QByteArray data, QUrl url, QString contentType,
                                                                          platform::CancelToken token)
{
    // The address is the service's text: a "file:" one would have the network session write
    // over a local file.
    if (!MakerServices::isAllowedAddress(url))
        co_return std::unexpected(foreignAddress());
    QNetworkRequest request = putRequest(url, m_transferTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const Sent sent = co_await send(m_session->put(request, data), std::move(token));
    co_return sent.checked;
}

QCoro::Task<std::expected<void, ShareUploadError>> ShareLinkUploader::put(QUrl file, QUrl url, QString contentType,
                                                                          platform::CancelToken token)
{
    if (!MakerServices::isAllowedAddress(url))
        co_return std::unexpected(foreignAddress());
    const std::optional<QString> path = platform::localPath(file);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        co_return std::unexpected(ShareUploadError(platform::PosixError::fromErrno(ENOENT)));
    const int fd = openItemToSend(*native);
    if (fd < 0)
        co_return std::unexpected(ShareUploadError(platform::PosixError::fromErrno(errno)));
    auto *device = new QFile;
    if (!device->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete device;
        co_return std::unexpected(ShareUploadError(platform::PosixError::fromErrno(EIO)));
    }
    QNetworkRequest request = putRequest(url, m_transferTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = m_session->put(request, device);
    device->setParent(reply);
    const Sent sent = co_await send(reply, std::move(token));
    co_return sent.checked;
}

QCoro::Task<std::expected<QString, ShareUploadError>> ShareLinkUploader::putPart(QByteArray data, QUrl url, platform::CancelToken token)
{
    if (!MakerServices::isAllowedAddress(url))
        co_return std::unexpected(foreignAddress());
    const QNetworkRequest request = putRequest(url, m_transferTimeoutMs);
    const Sent sent = co_await send(m_session->put(request, data), std::move(token));
    if (!sent.checked)
        co_return std::unexpected(sent.checked.error());
    if (sent.etag.isEmpty())
        co_return std::unexpected(ShareUploadError(ShareLinkError::server(200, QStringLiteral("NO_ETAG"))));
    co_return QString::fromLatin1(sent.etag);
}

} // namespace wf
