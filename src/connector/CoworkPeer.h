#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The program at the other end of a connector connection.
// TODO(stand-in): the peer checks; only the identity record exists, which the tool runs carry.
struct CoworkPeer {
    struct Identity {
        QString identifier; ///< "com.fenwickery.wrenfold.mcp" for our own server
        QString teamID;     ///< empty on Linux, which signs no programs
        QString path;       ///< the peer's executable
        std::optional<QString> launcher; ///< the desktop application that started it, by name

        friend bool operator==(const Identity &, const Identity &) = default;
    };
};

} // namespace wf
