#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The saved servers' passwords, one secret per server in the desktop's keyring
/// (platform::SecretStore): service "app.wrenfold.server", account the server's
/// RemoteConnection::id(), the password as UTF-8. The label names the server, so the person
/// recognises the item in their keyring manager. Without a keyring nothing is kept anywhere and
/// the person is told once a run; a keyring that refuses a write is told each time. The calls
/// run on the secret store's thread, in the order they were made. GUI thread.
class ServerPasswordStore
{
public:
    static constexpr auto kService = "app.wrenfold.server";

    static ServerPasswordStore &shared();

    /// The saved password of the server with that id; none for no item, an item the keyring
    /// would not give, or data that is not UTF-8.
    QFuture<std::optional<QString>> password(const QString &serverID) const;
    /// Replaces the server's item in place (or adds it). False: not stored, and the person has
    /// been told why by the time the future ends.
    QFuture<bool> save(const QString &password, const QString &serverID);
    QFuture<void> remove(const QString &serverID);

    /// Whether a password given to save() would be kept: what the store last learned of the
    /// keyring (true until it learned otherwise). Never waits for the bus.
    bool canSave() const { return m_canSave; }
    /// Asks whether a Secret Service answers, off the GUI thread, and keeps the answer for
    /// canSave(); the future ends with it.
    QFuture<bool> learnWhetherItCanSave();

    /// "Wrenfold server password for <id>".
    static QString label(const QString &serverID);

    /// Tells the "no keyring" notice again, as in a new run (tests).
    void resetNoticesForTesting() { m_toldNoKeyring = false; }

private:
    ServerPasswordStore() = default;
    void tellNotStored(bool keyringRuns);

    bool m_toldNoKeyring = false;
    bool m_canSave = true;
};

} // namespace wf
