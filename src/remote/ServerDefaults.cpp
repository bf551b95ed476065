#include "remote/ServerDefaults.h"

#include "platform/DefaultsStore.h"

namespace wf {
namespace {

QString keyOf(const char *key)
{
    return QString::fromLatin1(key);
}

// Only the exact stored words name another sign-in: a hand-edited "Key" is no key.
RemoteAuthMethod authFromText(const std::optional<QString> &text)
{
    if (text == QLatin1String("key"))
        return RemoteAuthMethod::key;
    if (text == QLatin1String("agent"))
        return RemoteAuthMethod::agent;
    return RemoteAuthMethod::password;
}

} // namespace

ServerDefaults &ServerDefaults::shared()
{
    static ServerDefaults *defaults = new ServerDefaults;
    return *defaults;
}

ServerDefaults::ServerDefaults(QObject *parent)
    : QObject(parent)
{
    const platform::DefaultsStore &store = platform::DefaultsStore::shared();
    m_reconnectOnLaunch = store.boolValue(keyOf(kReconnectOnLaunchKey)).value_or(true);
    m_storePasswords = store.boolValue(keyOf(kStorePasswordsKey)).value_or(true);
    m_defaultSFTPAuth = authFromText(store.stringValue(keyOf(kDefaultSFTPAuthKey)));
}

void ServerDefaults::setReconnectOnLaunch(bool value)
{
    platform::DefaultsStore::shared().setBool(keyOf(kReconnectOnLaunchKey), value);
    if (std::exchange(m_reconnectOnLaunch, value) != value)
        Q_EMIT reconnectOnLaunchChanged();
}

void ServerDefaults::setStorePasswords(bool value)
{
    platform::DefaultsStore::shared().setBool(keyOf(kStorePasswordsKey), value);
    if (std::exchange(m_storePasswords, value) != value)
        Q_EMIT storePasswordsChanged();
}

void ServerDefaults::setDefaultSFTPAuth(RemoteAuthMethod value)
{
    platform::DefaultsStore::shared().set(keyOf(kDefaultSFTPAuthKey), rawValue(value));
    if (std::exchange(m_defaultSFTPAuth, value) != value)
        Q_EMIT defaultSFTPAuthChanged();
}

} // namespace wf
