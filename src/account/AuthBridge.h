#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The end of the account sign-in that comes back to the app as a URL.
// TODO(stand-in): the sign-in; until it exists no URL is taken and each call is recorded.
class AuthBridge
{
public:
    /// Takes a sign-in callback URL (host "auth", path component "callback", query item
    /// "state") and answers whether it was one; any other URL is ignored. GUI thread.
    static bool handleCallback(const QUrl &url);
};

} // namespace wf
