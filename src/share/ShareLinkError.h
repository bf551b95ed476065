#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The one failure of the share service's calls. Each kind has one fixed text, shown to the
/// person unchanged whatever the payload.
struct ShareLinkError {
    enum class Kind {
        quotaExceeded,       ///< "SHARE_QUOTA_EXCEEDED"
        server,              ///< any other refusal, or a reply that does not decode
        notSignedIn,         ///< no session, or a 401 that one refresh could not cure
        tooLarge,            ///< "SHARE_TOO_LARGE"
        typeBlocked,         ///< "SHARE_TYPE_BLOCKED"
        termsRequired,       ///< "TERMS_NOT_ACCEPTED"
        emailUnverified,     ///< "SHARE_EMAIL_UNVERIFIED"
        suspended,           ///< "SHARE_SUSPENDED"
        unavailableInRegion, ///< "SHARE_UNAVAILABLE_IN_REGION"
        network,             ///< the transfer failed, or no HTTP reply came
        cancelled,           ///< the caller gave up during the transfer
    };

    Kind kind = Kind::network;
    /// quotaExceeded: what is left of the allowance, and when the period ends.
    qint64 remainingBytes = 0;
    std::optional<QDateTime> periodEndsAt;
    /// server: the reply's status and the service's code, if any.
    int status = 0;
    std::optional<QString> code;

    static ShareLinkError quotaExceeded(qint64 remainingBytes, std::optional<QDateTime> periodEndsAt);
    static ShareLinkError server(int status, std::optional<QString> code = std::nullopt);
    static ShareLinkError of(Kind kind);

    /// The case a service error code names; none for a code the app does not know.
    static std::optional<Kind> kindForCode(const QString &code);

    /// The kind's fixed text. GUI thread (translated).
    QString text() const;
    /// What the log says: a refusal by its status and code, whichever request it answered
    /// (text() speaks of making a link); any other kind by its text. GUI thread.
    QString logText() const;

    /// Same kind and, for quotaExceeded and server, the same payload.
    friend bool operator==(const ShareLinkError &a, const ShareLinkError &b);
};

} // namespace wf
