#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// For each server, the last server folder and the last local folder shown together in a
/// server split (a spot), so that the next visit resumes both sides.
///
/// Kept in the settings under "Wrenfold.servers.lastFolders" as data holding one JSON object:
/// each member's name is a server key (remoteServerKey()), its value an object with "server"
/// (the server folder's URL) and "local" (the local folder's file URL), both absolute URL
/// strings. One member that does not read discards the whole stored object; its bytes are kept
/// once under the key followed by ".unreadable" before anything new is written.
///
/// GUI thread only.
class ServerViewMemory
{
public:
    struct Spot {
        QUrl server;
        QUrl local;
        friend bool operator==(const Spot &, const Spot &) = default;
    };

    static constexpr char kKey[] = "Wrenfold.servers.lastFolders";

    /// Loads the spots kept in `defaults` (none without a store). With `keeps` false nothing is
    /// recorded (forgetting still works).
    explicit ServerViewMemory(platform::DefaultsStore *defaults, bool keeps = true);

    /// The memory over the process's settings store, recording. Made on first use, and made
    /// again when the process's store was replaced (tests install their own).
    static ServerViewMemory &shared();

    /// The spot of the server that `url` belongs to; nothing when it has no server key or no
    /// spot is kept.
    std::optional<Spot> spot(const QUrl &url) const;
    /// Keeps (server, local) for the server of `server`, unless recording is off, `server` has
    /// no server key, `local` is no file URL, or that very spot is kept already (then nothing
    /// is written).
    void remember(const QUrl &server, const QUrl &local);
    /// Drops the spot of the server of `server`; writes only when there was one.
    void forget(const QUrl &server);
    /// Writes every spot to the settings store.
    void save();

    const QHash<QString, Spot> &spots() const { return m_spots; }
    bool keeps() const { return m_keeps; }

    /// The spots of a stored value; nothing when it does not read. Pure.
    static std::optional<QHash<QString, Spot>> decode(const QByteArray &data);
    static QByteArray encode(const QHash<QString, Spot> &spots);

private:
    QPointer<platform::DefaultsStore> m_defaults;
    QHash<QString, Spot> m_spots;
    bool m_keeps = true;
    /// Stored bytes that did not read, to be kept before the first write.
    std::optional<QByteArray> m_unreadable;
};

} // namespace wf
