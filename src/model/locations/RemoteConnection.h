#pragma once

#include "model/RawValue.h"
#include "model/locations/RemoteScheme.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// How an SFTP server is signed in to. Stored by raw value.
enum class RemoteAuthMethod { password, key, agent };

template<>
inline constexpr auto rawValueTable<RemoteAuthMethod> = std::to_array<RawValueEntry<RemoteAuthMethod>>({
    {RemoteAuthMethod::password, "password"},
    {RemoteAuthMethod::key, "key"},
    {RemoteAuthMethod::agent, "agent"},
});

/// A saved or typed server.
// TODO(stand-in): the server store's further fields (identity, last-connected date, options)
// and the record's stored JSON form come with the saved-server store.
struct RemoteConnection {
    QString name;                ///< the saved title; empty when none was given
    RemoteScheme scheme = RemoteScheme::sftp;
    QString host;                ///< as saved
    std::optional<int> port;     ///< empty: the scheme's default
    std::optional<QString> user;
    QString path;                ///< the share or start folder on the server
    bool mountOnLaunch = false;  ///< mount this share when the app starts
    RemoteAuthMethod authMethod = RemoteAuthMethod::password; ///< matters to SFTP only
    std::optional<QString> privateKeyPath = std::nullopt; ///< the key file for `key` sign-in; may begin with "~"

    /// The key of this server's in-app session: the scheme, "://", the user and "@" when one
    /// is saved, the host as saved, ":" and the port (or the scheme's default).
    QString sessionKey() const;
    /// The identity of a saved server: sessionKey() followed by the path exactly as stored.
    QString id() const;

    /// A connection read from a typed URL, with the password the URL carried.
    struct Parsed;
    /// Reads a typed URL (blanks around it ignored) whose scheme names a server: the host must
    /// be there; the port is the URL's or none; user and password are percent-decoded once more
    /// after the URL's own decoding (the once-decoded text stays when that second decoding
    /// meets an invalid escape); the path is the URL's, "/" when empty. The record has no
    /// name, password sign-in and no key. Nothing for anything else. Pure.
    static std::optional<Parsed> fromURLString(const QString &text);

    /// The server location: the scheme's raw value, the user when one is saved, the host, the
    /// port when one is saved, and the path with a leading "/". No password. Pure.
    QUrl url() const;

    /// The title of the server: the saved name when not empty; otherwise the user and "@" (when
    /// there is a user) and the host, and for smb, webdav and davs servers with a share path the
    /// share's last path component, " · " and that text.
    QString displayName() const;

    friend bool operator==(const RemoteConnection &, const RemoteConnection &) = default;
};

struct RemoteConnection::Parsed {
    RemoteConnection connection;
    std::optional<QString> password;
};

} // namespace wf
