#pragma once

#include "account/SupportAttachment.h"
#include "account/SupportTicket.h"

#include "platform/CancelToken.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

class QNetworkAccessManager;

namespace wf {

class AuthBridge;
class AuthClient;

/// Why a support message was not taken, with the text the person sees. `cancelled` is no
/// error to show: the person closed the form. Equal when kind and payload are.
struct SupportTicketError {
    enum class Kind { server, attachment, notSignedIn, emailUnverified, uploadQuota, rateLimited, rejected, network, cancelled };
    Kind kind = Kind::network;
    int status = 0;                     ///< of server: the HTTP status, 0 when the answer was not HTTP
    SupportAttachmentError attachment;  ///< of attachment

    static SupportTicketError of(Kind kind) { return {kind, 0, {}}; }
    static SupportTicketError server(int status) { return {Kind::server, status, {}}; }
    static SupportTicketError ofAttachment(SupportAttachmentError error) { return {Kind::attachment, 0, std::move(error)}; }

    friend bool operator==(const SupportTicketError &, const SupportTicketError &) = default;
    /// The text the form shows, in the app's language (empty for cancelled).
    QString text() const;
};

/// Sends support messages to the maker's support service for the signed-in person. Each file
/// goes first, on its own: the service names an upload address for it, the file is put there,
/// and the message then refers to the uploaded files by their storage keys. Requests to the
/// service carry the session's bearer header and the device identifier; a refused access
/// token is renewed once. The upload addresses get nothing but the file and its type. Keeps no
/// state between calls; nothing is logged. GUI thread, except the reading of files.
class SupportTicketClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRequestTimeoutMs = 30'000;
    static constexpr int kUploadTimeoutMs = 120'000;

    /// The app's client, over the app's session and account bridge.
    static SupportTicketClient &shared();
    /// A client over `client` and `bridge` (not owned); tests make their own.
    SupportTicketClient(AuthClient &client, AuthBridge &bridge, QObject *parent = nullptr);
    ~SupportTicketClient() override;

    /// Uploads the attachments in order, calling `progress` with the count uploaded after
    /// each, then sends the ticket; answers its id. The first failure ends it (files already
    /// uploaded stay there). Cancelling `token` stops it between files and during requests.
    QCoro::Task<std::expected<QString, SupportTicketError>> submit(SupportTicket ticket, QList<SupportAttachment> attachments,
                                                                   std::function<void(int)> progress, platform::CancelToken token);

    /// The body of the ticket request: the ticket's keys and, when there are any, the
    /// attachments' references ({"key", "fileName", "contentType", "size"}). Pure.
    static QJsonObject ticketBody(const SupportTicket &ticket, const QList<QJsonObject> &references);
    /// The error of a refused request to the service: the codes "TICKET_EMAIL_UNVERIFIED" and
    /// "TICKET_UPLOAD_QUOTA" win over the status. Pure.
    static SupportTicketError errorFor(int status, const QByteArray &body);

    void setTimeoutsForTesting(int requestMs, int uploadMs)
    {
        m_requestTimeoutMs = requestMs;
        m_uploadTimeoutMs = uploadMs;
    }

private:
    struct Reply;
    struct Answered;
    QCoro::Task<Reply> send(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, int timeoutMs,
                            platform::CancelToken token);
    QCoro::Task<Answered> perform(QByteArray method, QString path, QByteArray body, platform::CancelToken token);
    QCoro::Task<std::expected<QJsonObject, SupportTicketError>> uploadAttachment(SupportAttachment attachment, platform::CancelToken token);

    AuthClient &m_client;
    AuthBridge &m_bridge;
    QNetworkAccessManager *m_network;
    int m_requestTimeoutMs = kRequestTimeoutMs;
    int m_uploadTimeoutMs = kUploadTimeoutMs;
};

} // namespace wf
