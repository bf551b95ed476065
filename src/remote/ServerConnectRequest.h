#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteFailure.h"

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

/// What the server sheet is opened for.
enum class ServerSheetMode { connect, add, edit, reconnect };

/// A request that opens the connect-to-server sheet of a window: the window shows the sheet
/// while its request is set. Plain value.
struct ServerConnectRequest {
    QUuid id;
    RemoteConnection connection;
    QString password;
    std::optional<RemoteFailure> failure; ///< the failure of the attempt that opened the sheet
    ServerSheetMode mode = ServerSheetMode::connect;
    bool focusName = false;
    /// The key or certificate the attempt that opened the sheet was not sure of (an
    /// untrustedHostKey or untrustedCertificate error): the sheet opens on its trust question.
    std::optional<RemoteError> untrusted = std::nullopt;

    /// The sheet after a failed attempt for `connection`: a key or certificate to trust opens
    /// on its question at once, as the sheet's own attempts do; any other error shows as the
    /// failure. A fresh id; the name field not focused.
    static ServerConnectRequest afterFailure(const RemoteConnection &connection, const QString &password, const RemoteError &error,
                                             ServerSheetMode mode);

    /// A request for a server not known yet: a fresh id and a blank connection of `scheme`
    /// (no host, port, name or user, path "/", password sign-in without a key, not mounted at
    /// launch), no password and no failure, in connect mode, the name field not focused.
    static ServerConnectRequest forNewServer(RemoteScheme scheme);

    friend bool operator==(const ServerConnectRequest &, const ServerConnectRequest &) = default;
};

} // namespace wf
