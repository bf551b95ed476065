#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"
#include "model/locations/RemoteScheme.h"

#include <QtCore/QJsonObject>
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

/// "Password", "SSH key" or "Agent", translated.
QString label(RemoteAuthMethod method);

/// A saved or typed server. A plain value, any thread. It never holds a password: one travels
/// beside it (Parsed, the secret store), so no record, log line or stored list can leak it.
///
/// An empty user counts as none in every derived string (a location URL cannot tell them
/// apart); the stored form keeps it as it was saved.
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
    /// is saved, the host with its ASCII letters lower-cased (as a location URL writes it, so
    /// that remoteServerKey(url()) is this key), ":" and the port (or the scheme's default).
    QString sessionKey() const;
    /// The identity of a saved server, and the key of its stored password: the scheme, "://",
    /// the user and "@", the host exactly as saved, ":" and the port, and the path exactly as
    /// stored (an smb share "share" on "host" is "smb://host:445share").
    QString id() const;

    /// The user and "@" (when there is a user), the host and ":" and the port (or the scheme's
    /// default), then " · " and the path when the path is neither empty nor "/".
    QString addressLine() const;
    /// The host without the brackets of an IPv6 literal.
    QString bareHost() const;
    /// The path with a leading "/", percent-encoded as a URL path allows ("/Team%20Docs").
    QString mountPath() const;
    /// The URL the system mounts a share from: smb, http (webdav) or https (davs), the host, the
    /// port when one is saved and mountPath(). None for the in-app schemes, and when those parts
    /// make no URL. No user, no password.
    std::optional<QString> mountURLString() const;
    /// Which share a mounted scheme names. smb: the first path component, percent-decoded
    /// once (the rest of the path is a folder inside the share); webdav and davs: the last
    /// path component. The host when the path gives no component. Pure.
    QString shareName() const;
    /// The key under which one mount of a share runs: the scheme's raw value, "://", the host
    /// in lower case, ":" and the port when one other than the scheme's default is set, "/",
    /// then for smb shareName() and for webdav and davs the whole path (each mounts on its
    /// own), in lower case. Two records of one share give one key. Pure.
    QString mountTaskKey() const;

    /// The stored form: "scheme", "host", "path", "mountOnLaunch" and "authMethod" always;
    /// "port", "user", "name" and "privateKeyPath" only when set (a name when not empty).
    /// Never a password.
    QJsonObject toJson() const;
    /// Reads the stored form. "scheme", "host" and "path" must be there; "mountOnLaunch" and
    /// "authMethod" missing or null read as false and password; an unknown scheme or sign-in
    /// method fails the record. Every other key, a "password" among them, is ignored.
    static Decoded<RemoteConnection> fromJson(const QJsonValue &json, const JsonContext &context = {});

    /// A connection read from a typed URL, with the password the URL carried.
    struct Parsed;
    /// Reads a typed URL (blanks around it ignored) whose scheme names a server: the host must
    /// be there; the port is the URL's or none; user and password are percent-decoded once more
    /// after the URL's own decoding (the once-decoded text stays when that second decoding
    /// meets an invalid escape); the path is the URL's, "/" when empty. The record has no
    /// name, password sign-in and no key. Nothing for anything else. Pure.
    static std::optional<Parsed> fromURLString(const QString &text);

    /// What one typed host field holds: host, port, user, password and path
    /// (model/locations/HostInput.h).
    struct HostInput;

    /// The server location: the scheme's raw value, the user when one is saved, the host, the
    /// port when one is saved, and the path with a leading "/"; the URL of sessionKey() when
    /// those parts make no URL (an invalid one when neither does: such a record cannot be
    /// opened). No password. Pure.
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
