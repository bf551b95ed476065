#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// A failure of a server, share or phone as a person reads it in full (the connect-to-server
/// sheet): a headline, what to do, a technical detail to copy for support, the support code,
/// the form field most likely wrong and a one-click fix. Equal only when all six fields are.
/// A plain value; every function here is pure and may run on any thread.
///
/// Support codes are "WF-", an area (AUTH, NA, CFG, SSH, TLS, FTP, SFTP, NET, MNT, FS, DEV,
/// ERR) and an id: a fixed three-digit number, or for FTP, SFTP, NET and ERR the number they
/// are built from in plain decimal ("WF-NET-2" and "WF-NET-002" are different failures). They
/// are never translated; the messages and texts are, when the failure is built.
struct RemoteFailure {
    /// The field of the server form to highlight.
    enum class Culprit { host, port, user, password, path, key };
    /// The fix offered as a button; carrying it out is the server form's business.
    enum class Suggestion { usePassword, useTLS, useHTTPS };

    QString title;     ///< one line, the headline
    QString advice;    ///< what to do next
    QString technical; ///< the first line of the error's debug description, at most 240 characters and "…"
    QString code;      ///< the support code
    std::optional<Culprit> culprit;
    std::optional<Suggestion> suggestion;

    friend bool operator==(const RemoteFailure &, const RemoteFailure &) = default;

    /// A support code with its one-line message.
    struct Support {
        QString code;
        QString message;
        friend bool operator==(const Support &, const Support &) = default;
    };

    /// The support code and message of an error. Never fails.
    static Support supportCode(const RemoteError &error);
    /// "<message> (<code>)": the one form in which every pane, transfer item, notice and log
    /// line tells a failure.
    static QString oneLine(const RemoteError &error);

    /// The full failure of an error met while connecting to `connection`.
    static RemoteFailure make(const RemoteError &error, const RemoteConnection &connection);

    /// "WF-NET-" and a Darwin error number, with the message for that number.
    static Support networkCode(int number);
    /// The message of an FTP reply code.
    static QString ftpReplyMessage(int code);
    /// The Darwin error number a failed connect is reported with: 65 when the name did not
    /// resolve; else the errno of the first attempt that failed with one (`attemptErrnos`, Linux
    /// numbers); else 60 when an attempt timed out; else 65.
    static int connectFailureNumber(const QList<int> &attemptErrnos, bool anyTimedOut, bool nameNotFound);

    /// Sets title, advice, culprit and suggestion for a Darwin error number met on `host` and
    /// `port` (as the person reads them); the code stays.
    void applyPOSIXCode(int number, const QString &host, const QString &port, const RemoteConnection &connection);
};

/// The button title of a suggestion: "Use password", "Try TLS" or "Try HTTPS".
QString title(RemoteFailure::Suggestion suggestion);

} // namespace wf
