#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QObject>

namespace wf {

/// The servers' preferences: reconnecting at launch, keeping passwords in the keyring and the
/// sign-in a new SFTP server starts with. Read once when the instance is made; every assignment
/// writes its key, but only a change is signalled. GUI thread.
class ServerDefaults final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool reconnectOnLaunch READ reconnectOnLaunch WRITE setReconnectOnLaunch NOTIFY reconnectOnLaunchChanged)
    Q_PROPERTY(bool storePasswords READ storePasswords WRITE setStorePasswords NOTIFY storePasswordsChanged)
    Q_PROPERTY(wf::RemoteAuthMethod defaultSFTPAuth READ defaultSFTPAuth WRITE setDefaultSFTPAuth NOTIFY defaultSFTPAuthChanged)

public:
    static constexpr auto kReconnectOnLaunchKey = "Wrenfold.servers.reconnectOnLaunch";
    static constexpr auto kStorePasswordsKey = "Wrenfold.servers.storePasswords";
    static constexpr auto kDefaultSFTPAuthKey = "Wrenfold.servers.defaultSFTPAuth";

    static ServerDefaults &shared();
    /// A fresh instance reading the shared settings store now (tests).
    explicit ServerDefaults(QObject *parent = nullptr);

    bool reconnectOnLaunch() const { return m_reconnectOnLaunch; }
    bool storePasswords() const { return m_storePasswords; }
    RemoteAuthMethod defaultSFTPAuth() const { return m_defaultSFTPAuth; }

    void setReconnectOnLaunch(bool value);
    void setStorePasswords(bool value);
    void setDefaultSFTPAuth(RemoteAuthMethod value);

Q_SIGNALS:
    void reconnectOnLaunchChanged();
    void storePasswordsChanged();
    void defaultSFTPAuthChanged();

private:
    bool m_reconnectOnLaunch = true;
    bool m_storePasswords = true;
    RemoteAuthMethod m_defaultSFTPAuth = RemoteAuthMethod::password;
};

} // namespace wf
