#pragma once

// The process's secrets kept in memory while it lives, so a test stores a server's password
// without a keyring.

#include "platform/SecretStore.h"
#include "remote/ServerPasswordStore.h"

namespace wf::test {

class MemorySecrets
{
public:
    MemorySecrets()
    {
        platform::SecretStore::setSharedForTesting(&store);
        ServerPasswordStore::shared().resetNoticesForTesting();
    }
    ~MemorySecrets() { platform::SecretStore::setSharedForTesting(nullptr); }
    MemorySecrets(const MemorySecrets &) = delete;
    MemorySecrets &operator=(const MemorySecrets &) = delete;

    /// Stores a server's password as the keyring would, at once (the memory store never waits
    /// for the GUI thread).
    void setServerPassword(const QString &serverID, const QString &password)
    {
        store.write(QString::fromLatin1(ServerPasswordStore::kService), serverID, ServerPasswordStore::label(serverID), password.toUtf8())
            .waitForFinished();
    }
    std::optional<QString> serverPassword(const QString &serverID) const
    {
        const std::optional<QByteArray> stored = store.stored(QString::fromLatin1(ServerPasswordStore::kService), serverID);
        return stored ? std::optional(QString::fromUtf8(*stored)) : std::nullopt;
    }

    platform::MemorySecretStore store;
};

} // namespace wf::test
