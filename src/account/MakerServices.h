#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// Where the maker's four web services are: the one place that says so. Each address is a
/// setting, read from the process's settings store each time it is asked for, with a default.
///
/// A setting counts only when it is a valid URL with a host and the scheme https, or http with
/// the host 127.0.0.1 (the tests' own servers). Any other value, or a value that is no string,
/// is no address: the role's requests then fail as "can't reach" without sending anything, and
/// one log line names the ignored key (once for each ignored value). Any thread.
class MakerServices
{
public:
    enum class Role {
        api,     ///< the account API, the share service, the share terms and support
        account, ///< the account web pages: sign-in, sign-up and the code exchange
        share,   ///< the share download host, where links open
        website, ///< the product website: the terms page and the links in the terms
    };

    static inline const QString kAPIURLKey = QStringLiteral("Wrenfold.services.apiURL");
    static inline const QString kAccountURLKey = QStringLiteral("Wrenfold.services.accountURL");
    static inline const QString kShareURLKey = QStringLiteral("Wrenfold.services.shareURL");
    static inline const QString kWebsiteURLKey = QStringLiteral("Wrenfold.services.websiteURL");

    /// The role's base address, or an empty URL when its setting is refused.
    static QUrl baseURL(Role role);
    /// `path` ("/auth/login") appended to the role's base address; empty when it has none.
    static QUrl url(Role role, const QString &path);
    /// The host of the share address ("share.fenwickery.com"), as pages show it; empty when the
    /// share address is refused.
    static QString shareHost();

    /// The settings key and the built-in address of a role.
    static QString settingsKey(Role role);
    static QUrl defaultURL(Role role);

    /// Whether `url` may be a service's address: https, or http only to 127.0.0.1. Pure.
    static bool isAllowedAddress(const QUrl &url);
};

} // namespace wf
