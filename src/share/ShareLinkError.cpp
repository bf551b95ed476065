#include "share/ShareLinkError.h"

#include <QtCore/QCoreApplication>

namespace wf {

ShareLinkError ShareLinkError::quotaExceeded(qint64 remainingBytes, std::optional<QDateTime> periodEndsAt)
{
    ShareLinkError error = of(Kind::quotaExceeded);
    error.remainingBytes = remainingBytes;
    error.periodEndsAt = std::move(periodEndsAt);
    return error;
}

ShareLinkError ShareLinkError::server(int status, std::optional<QString> code)
{
    ShareLinkError error = of(Kind::server);
    error.status = status;
    error.code = std::move(code);
    return error;
}

ShareLinkError ShareLinkError::of(Kind kind)
{
    ShareLinkError error;
    error.kind = kind;
    return error;
}

std::optional<ShareLinkError::Kind> ShareLinkError::kindForCode(const QString &code)
{
    static constexpr std::pair<const char *, Kind> codes[] = {
        {"SHARE_QUOTA_EXCEEDED", Kind::quotaExceeded},
        {"SHARE_TOO_LARGE", Kind::tooLarge},
        {"SHARE_TYPE_BLOCKED", Kind::typeBlocked},
        {"TERMS_NOT_ACCEPTED", Kind::termsRequired},
        {"SHARE_EMAIL_UNVERIFIED", Kind::emailUnverified},
        {"SHARE_SUSPENDED", Kind::suspended},
        {"SHARE_UNAVAILABLE_IN_REGION", Kind::unavailableInRegion},
    };
    for (const auto &[name, kind] : codes) {
        if (code == QLatin1String(name))
            return kind;
    }
    return std::nullopt;
}

QString ShareLinkError::text() const
{
    switch (kind) {
    case Kind::quotaExceeded:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "You have used this month's sending allowance.");
    case Kind::server:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "The server could not create the link.");
    case Kind::notSignedIn:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "Sign in to send links.");
    case Kind::tooLarge:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "A link can hold up to 2 GB.");
    case Kind::typeBlocked:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "This kind of file cannot be sent as a link.");
    case Kind::termsRequired:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "Accept the Share terms in Settings to send links.");
    case Kind::emailUnverified:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "Verify your email address to send links.");
    case Kind::suspended:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "Sending links is suspended for this account. Check your email for the reason.");
    case Kind::unavailableInRegion:
        //: Share link error: the service is not offered in the user's country
        return QCoreApplication::translate("ShareLinkError", "Wrenfold Share isn’t available in your region.");
    case Kind::network:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "Wrenfold could not reach the server.");
    case Kind::cancelled:
        //: Share link error
        return QCoreApplication::translate("ShareLinkError", "Upload cancelled.");
    }
    Q_UNREACHABLE();
    return {};
}

QString ShareLinkError::logText() const
{
    if (kind != Kind::server)
        return text();
    return code ? QStringLiteral("the service answered %1 %2").arg(status).arg(*code) : QStringLiteral("the service answered %1").arg(status);
}

bool operator==(const ShareLinkError &a, const ShareLinkError &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case ShareLinkError::Kind::quotaExceeded:
        return a.remainingBytes == b.remainingBytes && a.periodEndsAt == b.periodEndsAt;
    case ShareLinkError::Kind::server:
        return a.status == b.status && a.code == b.code;
    default:
        return true;
    }
}

} // namespace wf
