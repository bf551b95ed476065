#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace wf::platform {

/// Secrets by service and account, for the whole app. The one real backend is the desktop's
/// Secret Service (GNOME Keyring, KWallet, KeePassXC…) through libsecret; without one nothing is
/// stored anywhere, never on disk in the clear, and a write answers false so the caller asks the
/// person again next time. Calls run in order on the store's own thread, never the GUI thread; a
/// locked keyring may show the desktop's unlock prompt meanwhile, and a dismissed prompt reads
/// as none and writes as not stored. Secrets are never logged.
class SecretStore
{
public:
    virtual ~SecretStore();

    /// The Secret Service store, or the one a test installed.
    static SecretStore &shared();
    /// Replaces the process's store (not owned); nullptr goes back to the Secret Service.
    static void setSharedForTesting(SecretStore *store);

    /// Whether a Secret Service answers on the session bus (or can be started there).
    QFuture<bool> available();
    QFuture<std::optional<QByteArray>> read(const QString &service, const QString &account);
    /// Every item of `service`, by account, with its secret, in one search of the keyring; none
    /// when the keyring cannot be read. Items a locked keyring keeps from us are left out.
    QFuture<std::optional<QHash<QString, QByteArray>>> readAll(const QString &service);
    /// Replaces the item of that service and account in place, or adds it. False: not stored.
    QFuture<bool> write(const QString &service, const QString &account, const QString &label, const QByteArray &secret);
    QFuture<void> remove(const QString &service, const QString &account);

protected:
    SecretStore();
    /// Waits for the calls already made; a backend's destructor calls it before its own members go.
    void finishCalls();

    // Run on the store's thread.
    virtual bool availableNow() = 0;
    virtual std::optional<QByteArray> readNow(const QString &service, const QString &account) = 0;
    virtual std::optional<QHash<QString, QByteArray>> readAllNow(const QString &service) = 0;
    virtual bool writeNow(const QString &service, const QString &account, const QString &label, const QByteArray &secret) = 0;
    virtual void removeNow(const QString &service, const QString &account) = 0;

private:
    std::unique_ptr<QThreadPool> m_thread;
};

/// Secrets in memory, for tests; `setAvailable(false)` plays a session without a keyring, and
/// `setRefusesWrites(true)` a keyring that answers but stores nothing (a dismissed prompt).
class MemorySecretStore final : public SecretStore
{
public:
    MemorySecretStore() = default;
    ~MemorySecretStore() override { finishCalls(); }
    void setAvailable(bool available);
    void setRefusesWrites(bool refuses);
    /// What is stored under that service and account (tests look without the store's thread).
    std::optional<QByteArray> stored(const QString &service, const QString &account) const;
    int count() const;

protected:
    bool availableNow() override;
    std::optional<QByteArray> readNow(const QString &service, const QString &account) override;
    std::optional<QHash<QString, QByteArray>> readAllNow(const QString &service) override;
    bool writeNow(const QString &service, const QString &account, const QString &label, const QByteArray &secret) override;
    void removeNow(const QString &service, const QString &account) override;

private:
    mutable std::mutex m_mutex;
    bool m_available = true;
    bool m_refusesWrites = false;
    QHash<QPair<QString, QString>, QByteArray> m_secrets;
};

} // namespace wf::platform
