#include "remote/ServerPasswordStore.h"

namespace wf {

ServerPasswordStore &ServerPasswordStore::shared()
{
    static ServerPasswordStore store;
    return store;
}

std::optional<QString> ServerPasswordStore::password(const QString &serverID) const
{
    const auto found = m_passwords.constFind(serverID);
    if (found == m_passwords.cend())
        return std::nullopt;
    return *found;
}

} // namespace wf
