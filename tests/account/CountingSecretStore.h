#pragma once

#include "platform/SecretStore.h"

#include <atomic>

namespace wf::test {

/// A keyring that keeps nothing and counts every call made to it, installed for the process
/// while it lives.
class CountingSecretStore final : public platform::SecretStore
{
public:
    CountingSecretStore() { setSharedForTesting(this); }
    ~CountingSecretStore() override
    {
        finishCalls();
        setSharedForTesting(nullptr);
    }
    std::atomic<int> calls{0};

protected:
    bool availableNow() override
    {
        ++calls;
        return true;
    }
    std::optional<QByteArray> readNow(const QString &, const QString &) override
    {
        ++calls;
        return std::nullopt;
    }
    std::optional<QHash<QString, QByteArray>> readAllNow(const QString &) override
    {
        ++calls;
        return QHash<QString, QByteArray>();
    }
    bool writeNow(const QString &, const QString &, const QString &, const QByteArray &) override
    {
        ++calls;
        return true;
    }
    void removeNow(const QString &, const QString &) override { ++calls; }
};

} // namespace wf::test
