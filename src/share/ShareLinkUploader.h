#pragma once

#include "platform/CancelToken.h"
#include "share/SharePayload.h"

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace wf {

/// The transport of one link's upload: PUT requests to the storage addresses the share service
/// handed out, through a network session of its own that keeps no cookies and no cache and
/// follows no redirect (one fails as (3xx, "UPLOAD")). An address that is not https (or http
/// to 127.0.0.1) fails as (200, "ADDRESS") before anything is read or sent. Each
/// request gives up after 60 s without progress, and every request after the uploader has
/// lived 6 hours. `onProgress` gets the bytes sent since its last call. GUI thread.
class ShareLinkUploader : public QObject
{
public:
    explicit ShareLinkUploader(std::function<void(qint64 bytes)> onProgress, QObject *parent = nullptr);
    ~ShareLinkUploader() override;

    /// PUTs `data` to `url` with the header "Content-Type: <contentType>"; the answer's body is
    /// dropped. `token` aborts the request in flight.
    QCoro::Task<std::expected<void, ShareUploadError>> put(QByteArray data, QUrl url, QString contentType, platform::CancelToken token = {});
    /// The same for the bytes of the local file `file`, streamed from the disk, never loaded
    /// whole.
    QCoro::Task<std::expected<void, ShareUploadError>> put(QUrl file, QUrl url, QString contentType, platform::CancelToken token = {});
    /// PUTs one part's bytes without a "Content-Type" and answers the part's receipt, the
    /// "ETag" header exactly as sent; none or an empty one fails as (200, "NO_ETAG").
    QCoro::Task<std::expected<QString, ShareUploadError>> putPart(QByteArray data, QUrl url, platform::CancelToken token = {});
    /// No HTTP status: `network`; a status outside 200–299: (status, "UPLOAD").
    static std::expected<void, ShareLinkError> checkResponse(const QNetworkReply &reply);

    /// The uploader's own network session.
    QNetworkAccessManager &session() { return *m_session; }

    /// How long a request may go without progress, in milliseconds (tests shorten it).
    void setTransferTimeoutForTesting(int milliseconds) { m_transferTimeoutMs = milliseconds; }

    /// What one request came to: its check, and the receipt header.
    struct Sent;

private:
    /// Hooks the reply's progress, `token` (looked at by `watch`) and the 6-hour limit
    /// (`whole`) up; both timers belong to the caller.
    void watchReply(QNetworkReply *reply, const platform::CancelToken &token, QTimer &watch, QTimer &whole);
    QCoro::Task<Sent> send(QNetworkReply *reply, platform::CancelToken token);

    std::function<void(qint64)> m_onProgress;
    QNetworkAccessManager *m_session;
    QDeadlineTimer m_deadline;
    int m_transferTimeoutMs = 60000;
};

} // namespace wf
