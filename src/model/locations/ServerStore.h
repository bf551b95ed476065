#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The servers a person saved, with the date each was last connected and the servers that show
/// in one workspace only; it works out which saved servers the applied workspace hides. Every
/// identity is RemoteConnection::id(): it keys the list, the dates, the workspace entries, the
/// hidden sets, the keyring's password item and the sidebar row ("server:" + id).
///
/// Stored in the settings, each value written whole by the operations below (assigning a
/// property directly changes memory only):
/// - "Wrenfold.servers": data holding a compact JSON array of the records, in list order;
/// - "Wrenfold.servers.lastConnected": a dictionary from id to seconds since 1970 (double);
/// - "Wrenfold.servers.onlyInWorkspace": a dictionary from id to workspace id.
/// Reading keeps what it cannot read: an element of the array that is no record it knows (a
/// kind a newer version added, a damaged one) is not listed but written back at its place on
/// every write; a stored value that is no JSON array is kept once under
/// "Wrenfold.servers.unreadable" before the first write; a date or workspace entry of the wrong
/// type drops that entry alone. Passwords never reach these values: they go to the keyring
/// through the hooks.
///
/// The store lives in the model, below the keyring, the sessions, the trust files, the sidebar
/// and the workspaces: it reaches them through Hooks, which the app installs at start and whose
/// defaults store, close and rebuild nothing. GUI thread only.
class ServerStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.servers";
    static constexpr char kLastConnectedKey[] = "Wrenfold.servers.lastConnected";
    static constexpr char kOnlyInKey[] = "Wrenfold.servers.onlyInWorkspace";
    static constexpr char kUnreadableKey[] = "Wrenfold.servers.unreadable";

    /// What the store asks of the areas above it. Every member may be empty: then the call does
    /// nothing (a read answers none, a question false).
    struct Hooks {
        /// Whether a workspace id still names a workspace.
        std::function<bool(const QString &workspaceID)> workspaceExists;
        /// An edit changed a server's id: every workspace's hidden list follows.
        std::function<void(const QString &oldID, const QString &newID)> idChanged;
        /// The keyring: the saved password of an id, saving one, deleting one. Asynchronous,
        /// carried out in the order asked.
        std::function<QFuture<std::optional<QString>>(const QString &id)> readPassword;
        std::function<void(const QString &id, const QString &password)> savePassword;
        std::function<void(const QString &id)> removePassword;
        /// Whether passwords are kept at all (the servers' preference).
        std::function<bool()> storePasswords;
        /// Closes the open session of a session key.
        std::function<void(const QString &sessionKey)> disconnect;
        /// Forgets the trusted host keys and certificates of a host (RemoteConnection::bareHost()).
        std::function<void(const QString &host)> forgetTrust;
        /// Forgets the folders remembered for a server (its RemoteConnection::url()).
        std::function<void(const QUrl &server)> forgetFolders;
        /// The saved servers or the hidden ones changed: the sidebar is rebuilt and its layout
        /// change announced.
        std::function<void()> sidebarChanged;
    };

    /// The store over the process's settings store, made on first use. When the process's
    /// settings store is replaced (a test installs its own), the same object reads the new one
    /// at its next use, as if made afresh.
    static ServerStore &shared();
    /// A store over `defaults`, read at once (no sidebar rebuilt, nothing announced).
    explicit ServerStore(platform::DefaultsStore *defaults, Hooks hooks = {}, QObject *parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    /// Gives the shared store `hooks`, now or when it is made (which this does not do: the
    /// settings are read at the store's first use).
    static void setSharedHooks(Hooks hooks);
    const Hooks &hooks() const { return m_hooks; }

    // ---- The state ---------------------------------------------------------------------------

    /// The saved servers in their stored order.
    QList<RemoteConnection> connections() const { return m_connections; }
    /// Memory only; an equal list signals nothing.
    void setConnections(const QList<RemoteConnection> &connections);
    /// Each saved server's id() with its name; servers saved without a name are left out.
    QHash<QString, QString> namesByID() const;
    /// Every saved server's id() with its displayName(), as the last load or write of any store
    /// left it; empty before the first. Process-wide.
    static QHash<QString, QString> displayNames();

    /// Ids of the saved servers the applied workspace hides; computed, never stored.
    const QSet<QString> &hiddenIDs() const { return m_hiddenIDs; }
    /// Memory only; an equal set signals nothing.
    void setHiddenIDs(const QSet<QString> &ids);
    void setHiddenIDsForTesting(const QSet<QString> &ids) { setHiddenIDs(ids); }

    /// Server id to workspace id: servers that show only in that workspace.
    const QHash<QString, QString> &onlyIn() const { return m_onlyIn; }
    void setOnlyIn(const QHash<QString, QString> &onlyIn);

    /// Server id to the time of its last successful connection.
    const QHash<QString, QDateTime> &lastConnected() const { return m_lastConnected; }
    void setLastConnected(const QHash<QString, QDateTime> &lastConnected);

    /// The workspace whose view is applied and the saved servers it hides.
    struct ShownWorkspace {
        std::optional<QString> id;
        QSet<QString> hiddenServers;
        friend bool operator==(const ShownWorkspace &, const ShownWorkspace &) = default;
    };
    const ShownWorkspace &shownWorkspace() const { return m_shownWorkspace; }
    /// Signals on every assignment, an equal value too.
    void setShownWorkspace(const ShownWorkspace &shown);

    // ---- The operations ----------------------------------------------------------------------

    /// Adds a server, or puts it in place of the saved one with its id. The password goes to the
    /// keyring when one is given, it is not empty and passwords are kept; otherwise the keyring
    /// is not touched (an empty password never deletes a stored one). A workspace id makes a
    /// server that was not saved before show only in that workspace; one saved before keeps its
    /// entry. Then the hidden ids are worked out again and the sidebar rebuilt.
    void save(const RemoteConnection &connection, const std::optional<QString> &password,
              const std::optional<QString> &onlyInWorkspace);
    /// Replaces the saved `old` by `edited` (appended when `old` is not saved), which may have
    /// another id: another saved server that had that id already goes. The password kept is
    /// `password`, else the one saved for the old id, read before anything is deleted; it moves
    /// to a new id with the date, the workspace entry and the hidden entries. A changed session
    /// key closes the old session; a host no saved server uses any more loses its trust.
    /// Asks nothing.
    QCoro::Task<> update(RemoteConnection old, RemoteConnection edited, std::optional<QString> password);
    /// Deletes every saved record with the server's id and what belongs to it: its password,
    /// date and workspace entry, the trust of its host and the folders remembered for it when no
    /// remaining server shares them. Its session is closed in every case. Asks nothing: callers
    /// ask first.
    void remove(const RemoteConnection &connection);
    /// Records now as the last connection of a saved server; a server that is not saved changes
    /// nothing.
    void noteConnected(const RemoteConnection &connection);

    /// The saved server a sidebar row names: the row id is "server:" followed by its id(); the
    /// first saved server with that id, else none (also for ids without the prefix).
    std::optional<RemoteConnection> connection(const QString &sidebarID) const;

    /// Works out the hidden ids: a saved server is hidden when the applied workspace hides it,
    /// or when it shows only in a workspace that still exists and that workspace is not the one
    /// applied (none applied included). A change rebuilds the sidebar.
    void refreshHiddenServers();
    int hiddenRefreshesForTesting() const { return m_hiddenRefreshes; }
    /// No workspace applied and nothing hidden, as at start (tests).
    void resetShownWorkspaceForTesting();

    /// Reads the stored state again, as when the store is made.
    void load();
    /// Writes the list (with the elements it could not read at their places).
    void persistConnections();
    /// Writes the last-connected dates.
    void persistLastConnected();

    /// Whether at most one saved record has each id (tests call it after every step).
    bool checkInvariants() const;

Q_SIGNALS:
    void connectionsChanged();
    void hiddenIDsChanged();
    void onlyInChanged();
    void lastConnectedChanged();
    void shownWorkspaceChanged();

private:
    /// An element of the stored array that is not listed, with its position in that array.
    struct KeptElement {
        qsizetype position = 0;
        QByteArray bytes;
    };

    void persistOnlyIn();
    /// Keeps a stored value that could not be read, once, before the first write over it.
    void keepUnreadable();
    /// The hidden ids, the sidebar rebuilt and its change announced.
    void afterChange();
    QSet<QString> computeHiddenIDs() const;
    bool workspaceExists(const QString &id) const;
    bool storesPasswords() const;
    /// update() once the password to keep is known.
    void finishUpdate(const RemoteConnection &old, const RemoteConnection &edited, const QString &keep);

    QPointer<platform::DefaultsStore> m_defaults;
    Hooks m_hooks;
    QList<RemoteConnection> m_connections;
    QList<KeptElement> m_kept;
    std::optional<QVariant> m_unreadable;
    QSet<QString> m_hiddenIDs;
    QHash<QString, QString> m_onlyIn;
    QHash<QString, QDateTime> m_lastConnected;
    ShownWorkspace m_shownWorkspace;
    int m_hiddenRefreshes = 0;
};

} // namespace wf
