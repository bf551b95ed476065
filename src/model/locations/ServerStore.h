#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The saved servers. GUI thread only; connectionsChanged() is emitted when the list changes,
/// so whoever reads connections() redraws on it.
// TODO(stand-in): saved servers; until the store keeps them it holds none, and tests set the
// list with setConnections().
class ServerStore : public QObject
{
    Q_OBJECT
public:
    static ServerStore &shared();

    /// The saved servers in their stored order.
    QList<RemoteConnection> connections() const { return m_connections; }
    void setConnections(const QList<RemoteConnection> &connections);
    /// Each saved server's id() with its name; servers saved without a name are left out.
    QHash<QString, QString> namesByID() const;

    /// Saves a server with its password, shown in every workspace or only in
    /// `onlyInWorkspace`: it joins connections(), in place of a saved server with the same id().
    // TODO(stand-in): the stored list, the password in the secret store and the workspace
    // restriction; until they exist the list lives in memory and each call is recorded.
    void save(const RemoteConnection &connection, const QString &password, const std::optional<QString> &onlyInWorkspace);
    /// One call of save(), as recorded.
    struct SaveCall {
        RemoteConnection connection;
        QString password;
        std::optional<QString> onlyInWorkspace;
        friend bool operator==(const SaveCall &, const SaveCall &) = default;
    };
    QList<SaveCall> saveCallsForTesting() const { return m_saveCalls; }
    void resetSaveCallsForTesting() { m_saveCalls.clear(); }

    /// The workspace of the focused window and the saved servers it hides.
    struct ShownWorkspace {
        std::optional<QString> id;
        QSet<QString> hiddenServers;
        friend bool operator==(const ShownWorkspace &, const ShownWorkspace &) = default;
    };
    const ShownWorkspace &shownWorkspace() const { return m_shownWorkspace; }
    /// An equal value changes nothing and emits nothing.
    void setShownWorkspace(const ShownWorkspace &shown);
    /// Works out again which saved servers the sidebar hides.
    // TODO(stand-in): saved servers carry no only-in-a-workspace setting yet, so nothing is
    // hidden; the call is only counted
    void refreshHiddenServers() { ++m_hiddenRefreshes; }
    /// The ids of the saved servers the sidebar leaves out, as the last refreshHiddenServers()
    /// worked them out.
    // TODO(stand-in): empty until saved servers carry their only-in-a-workspace setting; tests
    // set it with setHiddenIDsForTesting()
    const QSet<QString> &hiddenIDs() const { return m_hiddenIDs; }
    void setHiddenIDsForTesting(const QSet<QString> &ids) { m_hiddenIDs = ids; }

    /// The saved server a sidebar row names: the row id is "server:" followed by its id(); the
    /// first saved server with that id, else none (also for ids without the prefix).
    std::optional<RemoteConnection> connection(const QString &sidebarID) const;

    /// Records that a saved server was just connected to; a connection that is not saved is
    /// ignored.
    // TODO(stand-in): the last-connected dates and their stored form; until then the saved
    // connections noted are only recorded
    void noteConnected(const RemoteConnection &connection);
    QList<RemoteConnection> connectedNotesForTesting() const { return m_connectedNotes; }
    int hiddenRefreshesForTesting() const { return m_hiddenRefreshes; }
    void resetShownWorkspaceForTesting()
    {
        m_shownWorkspace = {};
        m_hiddenRefreshes = 0;
        m_hiddenIDs.clear();
        m_connectedNotes.clear();
    }

Q_SIGNALS:
    void connectionsChanged();
    void shownWorkspaceChanged();

private:
    ServerStore() = default;

    QList<RemoteConnection> m_connections;
    ShownWorkspace m_shownWorkspace;
    int m_hiddenRefreshes = 0;
    QSet<QString> m_hiddenIDs;
    QList<RemoteConnection> m_connectedNotes;
    QList<SaveCall> m_saveCalls;
};

} // namespace wf
