#include "account/AuthError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace wf {

QString AuthError::errorDescription() const
{
    switch (kind) {
    case Kind::networkError:
        return QCoreApplication::translate("AuthError", "Couldn't reach Wrenfold: %1",
                                           "Sign-in error: a request to the account service failed; %1 is the reason")
            .arg(message);
    case Kind::unexpectedResponse:
        return QCoreApplication::translate("AuthError", "Sign-in service returned status %1.",
                                           "Sign-in error: the account service answered with an unexpected HTTP status number")
            .arg(QLocale().toString(statusCode));
    case Kind::decodingFailed:
        return QCoreApplication::translate("AuthError", "Couldn't read the sign-in response: %1",
                                           "Sign-in error: the account service's answer could not be read; %1 is the detail")
            .arg(message);
    case Kind::keychainFailed:
        return QCoreApplication::translate("AuthError", "Couldn't save your sign-in in the keyring.",
                                           "Sign-in error: the desktop keyring did not store the session");
    case Kind::invalidCallbackURL:
        return QCoreApplication::translate("AuthError", "The sign-in URL we received didn't match what Wrenfold expects.",
                                           "Sign-in error: the browser handed back a malformed address");
    case Kind::missingCode:
        return QCoreApplication::translate("AuthError", "The sign-in URL was missing the handoff code.",
                                           "Sign-in error: the browser's address carried no code");
    case Kind::invalidCode:
        return QCoreApplication::translate("AuthError", "Sign in failed, please try again.",
                                           "Sign-in error: the handoff code was invalid or expired");
    case Kind::refreshFailed:
        return QCoreApplication::translate("AuthError", "Your session expired. Please sign in again.",
                                           "Sign-in error: the account service refused to renew the session");
    case Kind::noSession:
        return QCoreApplication::translate("AuthError", "Not signed in.", "Sign-in error: nobody is signed in");
    }
    Q_UNREACHABLE();
}

} // namespace wf
