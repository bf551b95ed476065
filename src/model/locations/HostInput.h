#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The server a person typed or pasted into one host field: a bare host, a URL copied from a
/// browser or another client, a Windows share path, "user@host:port/path", an IPv6 address with
/// or without brackets. The scheme typed is not part of it. Equal over all five fields.
///
/// It may carry a password (only when the text held one): never log it or print it.
struct RemoteConnection::HostInput {
    QString host;                    ///< never empty, no white space; an IPv6 address in brackets
    std::optional<qint64> port;      ///< as typed, not range-checked
    std::optional<QString> user;     ///< percent-decoded; may be empty ("@host")
    std::optional<QString> password; ///< percent-decoded; may be empty ("ann:@host")
    std::optional<QString> path;     ///< begins with "/" and is not "/" alone; as typed

    /// Reads a typed host field; none when the text holds no usable host. Blanks around the
    /// text are ignored, "\" reads as "/", anything up to the first "://" is dropped, and so are
    /// leading slashes; the path runs from the first "/" left; the user information is what
    /// stands before the last "@", split at its first ":" into user and password, each
    /// percent-decoded (kept as typed when an escape is invalid or the bytes are not UTF-8); an
    /// address with more than one ":" is an IPv6 address and gets brackets; the port follows
    /// the last ":" (after "]" for a bracketed address, where a port that is no whole number is
    /// dropped, while after a plain host it makes the text unusable). Pure; any thread.
    static std::optional<HostInput> parse(const QString &text);

    friend bool operator==(const HostInput &, const HostInput &) = default;
};

} // namespace wf
