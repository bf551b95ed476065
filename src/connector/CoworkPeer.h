#pragma once

#include <QtCore/QString>

#include <optional>

#include <sys/types.h>

namespace wf {

/// The program at the other end of a connector connection, and whether it may give orders.
///
/// Linux signs no programs, so the caller must be the very file the app ships
/// (connectorExecutablePath()), installed where nobody else can change it, running as this
/// user, and traced by no program. That keeps other users and other programs out, and so a
/// program of the same user that traces wrenfold-mcp (which refuses a later attach itself); it
/// does not keep out code preloaded into wrenfold-mcp at its start, which Linux offers no check
/// against. Within the user, the person's approval is the gate.
///
/// Everything here reads /proc through platform::ProcessTable and keeps no state; any thread.
struct CoworkPeer {
    static constexpr char kIdentifier[] = "com.fenwickery.wrenfold.mcp";

    struct Identity {
        QString identifier; ///< "com.fenwickery.wrenfold.mcp" for our own server
        QString teamID;     ///< empty on Linux, which signs no programs
        QString path;       ///< the peer's executable
        std::optional<QString> launcher; ///< the desktop application that started it, by name

        friend bool operator==(const Identity &, const Identity &) = default;
    };

    /// The outcome of a check: the identity of a trusted peer, or the refusal sent to it.
    struct Trust {
        std::optional<Identity> identity;
        QString refusal;

        bool trusted() const { return identity.has_value(); }
        static Trust of(Identity identity) { return Trust{std::move(identity), {}}; }
        static Trust refused(QString message) { return Trust{std::nullopt, std::move(message)}; }
        friend bool operator==(const Trust &, const Trust &) = default;
    };

    /// The checks of an accepted connection's peer, from its SO_PEERCRED credentials.
    static Trust check(int socket);
    /// The checks after the credentials: a process `pid` of user `uid`.
    static Trust verify(pid_t pid, uid_t uid);

    /// The name of the application that started `pid`: its systemd unit's desktop entry, else
    /// the first ancestor that is not a shell or an interpreter; none at pid 1 or the user's
    /// service manager.
    static std::optional<QString> launcher(pid_t pid);
    /// The desktop id ("org.kde.konsole.desktop") a control group's unit names, or none.
    static std::optional<QString> desktopIdOfControlGroup(const QString &controlGroup);

    /// One run of the peer program: "pid-seconds-microseconds" of its start. None when the
    /// process cannot be read.
    static std::optional<QString> sessionLabel(pid_t pid);
    /// The peer's pid from SO_PEERCRED, or none.
    static std::optional<pid_t> peerProcess(int socket);

    /// The refusal texts.
    static QString noProcessText();
    static QString otherUserText();
    static QString unreadableText();
    static QString connectorUncheckedText();
    static QString notOursText(int code);
    static QString noIdentityText();
    static QString tracedText();

    /// Whether another program traces `pid` now. One that cannot be read (it ended meanwhile)
    /// is not: its connection's check read it.
    static bool isTraced(pid_t pid);
};

} // namespace wf
