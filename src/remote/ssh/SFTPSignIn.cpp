/*
 * Collects what a connection signs in with. sftpCredentials() picks the way by the record's
 * method: the password as bytes, a private key through keyCredentials(), or an agent's socket once
 * a usable key is found there. A key of few rounds is derived on the calling thread; a slower one
 * goes to a detached thread that startSlowRead() starts or joins through g_reads, while the caller
 * waits and polls for a cancel. g_readsMutex guards that table and each read's own mutex its
 * result; the two are never held together.
 */
#include "remote/ssh/SFTPSignIn.h"

#include "model/locations/LocationNames.h"
#include "remote/ssh/KeyFileReader.h"
#include "remote/ssh/SSHAgentClient.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QProcessEnvironment>

#include <openssl/crypto.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace wf {

namespace {

// The limit is inclusive: a key of 4096 rounds is derived in place, one of 4097 on its own thread.
constexpr quint32 kSlowKeyRounds = 4096;
std::atomic<quint32> g_slowKeyRoundsForTesting{0};

using KeyResult = std::expected<std::shared_ptr<const OpenSSHPrivateKeyFile::Key>, OpenSSHPrivateKeyFile::Failure>;

// One derivation of a slow key, shared by every attempt that waits for the same file and
// passphrase. The thread that derives holds it too, so an abandoned read finishes by itself;
// the key goes (and libssh wipes it) with the last holder.
struct SlowKeyRead {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<KeyResult> result;
};

std::mutex g_readsMutex;
// Weak, so the table never keeps a key alive; keyed by the digest startSlowRead() makes.
QHash<QByteArray, std::weak_ptr<SlowKeyRead>> g_reads;

// A deep copy: the wipe after the read then reaches the only copy there is.
QByteArray ownCopy(const QByteArray &bytes) { return QByteArray(bytes.constData(), bytes.size()); }
QString ownCopy(const QString &text) { return QString(text.constData(), text.size()); }

// OPENSSL_cleanse is used because a plain fill before a free may be optimised away. data()
// detaches a shared array, so only an unshared one is wiped in place.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

KeyResult readKey(const QByteArray &bytes, const QString &passphrase)
{
    std::expected<OpenSSHPrivateKeyFile::Key, OpenSSHPrivateKeyFile::Failure> key = OpenSSHPrivateKeyFile::read(bytes, passphrase);
    if (!key)
        return std::unexpected(key.error());
    return std::make_shared<const OpenSSHPrivateKeyFile::Key>(std::move(*key));
}

std::shared_ptr<SlowKeyRead> startSlowRead(const QString &path, const QByteArray &bytes, const QString &passphrase)
{
    // Which read this is, kept in memory only: a digest, so the passphrase itself is not held.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(path.toUtf8());
    // The zero byte keeps neighbours apart: without it path "a" with content "bc" would give the
    // same digest as "ab" with "c".
    digest.addData(QByteArrayView("\0", 1));
    digest.addData(bytes);
    digest.addData(QByteArrayView("\0", 1));
    digest.addData(passphrase.toUtf8());
    const QByteArray id = digest.result();

    // Held across lookup and insert, so two attempts for the same key cannot both start a thread.
    // An entry whose read has gone locks to null and is replaced.
    const std::lock_guard lock(g_readsMutex);
    if (std::shared_ptr<SlowKeyRead> running = g_reads.value(id).lock())
        return running;
    auto read = std::make_shared<SlowKeyRead>();
    g_reads.insert(id, read);
    // Its own thread: libssh's derivation cannot be stopped, so neither the provider's thread
    // nor a shared pool may wait for it.
    std::thread([read, id, bytes = ownCopy(bytes), passphrase = ownCopy(passphrase)]() mutable {
        KeyResult result = readKey(bytes, passphrase);
        wipe(bytes);
        wipe(passphrase);
        {
            const std::lock_guard readsLock(g_readsMutex);
            // The entry goes before the result is published: finished reads are not reused, and a
            // later attempt derives again.
            if (g_reads.value(id).lock() == read)
                g_reads.remove(id);
        }
        // Set under the mutex the waiters check it with, so none can miss the notice between its
        // check and its wait.
        const std::lock_guard resultLock(read->mutex);
        read->result = std::move(result);
        read->finished.notify_all();
    }).detach();
    return read;
}

// Once the file is read, each way out wipes its bytes. Any failure of the key itself is reported
// as keyUnreadable, whatever its kind.
std::expected<SFTPCredentials, RemoteError> keyCredentials(const RemoteConnection &connection, const QString &password,
                                                           const std::function<bool()> &cancelled, const SFTPSlowKeyHooks &hooks,
                                                           SFTPCredentials credentials)
{
    const QString stored = connection.privateKeyPath.value_or(QString());
    if (stored.isEmpty())
        return std::unexpected(RemoteError::keyFileMissing(QString()));
    const QString path = expandingTilde(stored);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(RemoteError::keyFileMissing(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        wipe(bytes);
        return std::unexpected(RemoteError::keyFileMissing(path));
    }
    file.close();

    const auto header = OpenSSHPrivateKeyFile::header(bytes);
    if (!header) {
        wipe(bytes);
        return std::unexpected(RemoteError::keyUnreadable());
    }
    std::optional<KeyResult> result;
    if (header->rounds <= sftpSlowKeyRounds()) {
        result = readKey(bytes, password);
    } else {
        const std::shared_ptr<SlowKeyRead> read = startSlowRead(path, bytes, password);
        if (hooks.started)
            hooks.started(QFileInfo(path).fileName(), header->rounds);
        std::unique_lock lock(read->mutex);
        // A cancel does not signal the condition, so it is polled every 10 ms. cancelled runs with
        // the mutex held and, unlike the hooks, must not be empty.
        while (!read->result && !cancelled())
            read->finished.wait_for(lock, std::chrono::milliseconds(10));
        // A result that is ready wins over a cancel. It is copied, not moved, since other attempts
        // may wait on the same read.
        if (read->result)
            result = *read->result;
        lock.unlock();
        if (hooks.ended)
            hooks.ended();
    }
    wipe(bytes);
    if (!result)
        return std::unexpected(RemoteError::cancelled());
    if (!*result)
        return std::unexpected(RemoteError::keyUnreadable());
    credentials.key = **result;
    return credentials;
}

// The blob begins with its type name, which is compared whole: "ssh-ed25519" matches, a longer
// name that merely starts with it does not.
bool isOfferedAgentKey(const QByteArray &blob)
{
    KeyFileReader reader(blob);
    const std::optional<QByteArrayView> type = reader.readString();
    if (!type)
        return false;
    for (const char *offered : {"ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521", "ssh-rsa"}) {
        if (*type == QByteArrayView(offered))
            return true;
    }
    return false;
}

} // namespace

quint32 sftpSlowKeyRounds()
{
    // Loaded once, so a change from another thread cannot slip a 0 between the test and the
    // return.
    const quint32 testing = g_slowKeyRoundsForTesting.load();
    return testing ? testing : kSlowKeyRounds;
}

void setSFTPSlowKeyRoundsForTesting(quint32 rounds) { g_slowKeyRoundsForTesting.store(rounds); }

// An empty file gives an empty text, not none; a read that breaks off gives none rather than half
// the file.
std::optional<QString> sshConfigText()
{
    QFile file(QDir::homePath() + QStringLiteral("/.ssh/config"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::expected<SFTPCredentials, RemoteError> sftpCredentials(const RemoteConnection &connection, const QString &password,
                                                            const std::function<bool()> &cancelled, const SFTPSlowKeyHooks &hooks)
{
    SFTPCredentials credentials;
    credentials.method = connection.authMethod;
    credentials.user = connection.user.value_or(QString());
    switch (connection.authMethod) {
    case RemoteAuthMethod::password:
        credentials.password = SecretBytes(password.toUtf8());
        return credentials;
    case RemoteAuthMethod::key:
        return keyCredentials(connection, password, cancelled, hooks, std::move(credentials));
    case RemoteAuthMethod::agent: {
        const std::optional<QString> socket = SSHAgentClient::socketPath(QProcessEnvironment::systemEnvironment(), sshConfigText());
        if (!socket || socket->isEmpty())
            return std::unexpected(RemoteError::agentUnavailable());
        // The identities only prove that a usable key is there; the socket alone goes into the
        // credentials.
        const auto identities = SSHAgentClient(*socket).identities();
        if (!identities || std::none_of(identities->cbegin(), identities->cend(),
                                        [](const SSHAgentClient::Identity &identity) { return isOfferedAgentKey(identity.blob); }))
            return std::unexpected(RemoteError::agentUnavailable());
        credentials.agentSocket = *socket;
        return credentials;
    }
    }
    // Reached only by a method value outside the three cases.
    return std::unexpected(RemoteError::authenticationRejected());
}

} // namespace wf
