#pragma once

#include <QtCore/QString>

namespace wf {

/// The error of sign-in and of the session store, with the text the person sees. Two errors are
/// equal when their cases and payloads are.
struct AuthError {
    /// In this order; the payload each carries is named beside it.
    enum class Kind {
        networkError,       ///< message: a request failed in transport, the reason
        unexpectedResponse, ///< statusCode: an unexpected HTTP status
        decodingFailed,     ///< message: a response body did not decode, the detail
        keychainFailed,     ///< status: the keyring did not store the session (0 when it gave none)
        invalidCallbackURL, ///< the sign-in callback URL is malformed
        missingCode,        ///< the callback URL has no handoff code
        invalidCode,        ///< the handoff code is invalid or expired
        refreshFailed,      ///< the refresh token was refused
        noSession,          ///< nobody is signed in
    };

    Kind kind = Kind::noSession;
    QString message;       ///< of networkError and decodingFailed
    qint64 statusCode = 0; ///< of unexpectedResponse
    qint32 status = 0;     ///< of keychainFailed

    static AuthError networkError(const QString &message) { return {Kind::networkError, message, 0, 0}; }
    static AuthError unexpectedResponse(qint64 statusCode) { return {Kind::unexpectedResponse, {}, statusCode, 0}; }
    static AuthError decodingFailed(const QString &message) { return {Kind::decodingFailed, message, 0, 0}; }
    static AuthError keychainFailed(qint32 status = 0) { return {Kind::keychainFailed, {}, 0, status}; }
    static AuthError of(Kind kind) { return {kind, {}, 0, 0}; }

    /// The text the person sees, in the app's language.
    QString errorDescription() const;

    friend bool operator==(const AuthError &, const AuthError &) = default;
};

} // namespace wf
