#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The saved servers' passwords, by the server's RemoteConnection::id(). GUI thread only.
// TODO(stand-in): the passwords live in the desktop's secret service once the saved-server
// store keeps them; until then none is saved, and tests store some with setPassword().
class ServerPasswordStore
{
public:
    static ServerPasswordStore &shared();

    /// The saved password of the server with that id, or nothing.
    std::optional<QString> password(const QString &serverID) const;

    void setPassword(const QString &serverID, const QString &password) { m_passwords.insert(serverID, password); }
    void removeAll() { m_passwords.clear(); }

private:
    ServerPasswordStore() = default;

    QHash<QString, QString> m_passwords;
};

} // namespace wf
