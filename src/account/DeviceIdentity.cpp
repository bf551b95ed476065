#include "account/DeviceIdentity.h"

#include "platform/SecretStore.h"
#include "platform/SettledFuture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QStringDecoder>
#include <QtCore/QUuid>


#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <memory>

namespace wf {
namespace {

// The process's identifier once worked out, and the one computation while it runs, so that
// callers arriving meanwhile share it (two fallback keys would be one too many).
std::optional<QString> g_identifier;
std::shared_ptr<QPromise<QString>> g_computing;
QString g_root = QStringLiteral("/");

std::optional<QByteArray> idInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.read(64);
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.size() != 32)
        return std::nullopt;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

// The fallback key: a stored non-empty UTF-8 value as it is, else a new random UUID, stored
// in place of whatever item was there so that the next launch finds it.
QCoro::Task<QByteArray> fallbackKey()
{
    platform::SecretStore &secrets = platform::SecretStore::shared();
    const QString service = QString::fromLatin1(DeviceIdentity::kFallbackService), item = QString::fromLatin1(DeviceIdentity::kFallbackAccount);
    const std::optional<std::optional<QByteArray>> read = co_await platform::settled(secrets.read(service, item));
    if (read && *read) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(**read);
        if (!text.isEmpty() && !utf8.hasError())
            co_return **read;
    }
    const QByteArray made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    // An unusable item goes first: one another tool stored (secret-tool, a keyring manager)
    // carries another schema, which the keyring would keep beside ours rather than replace,
    // and the next launch could read it again. Nothing of value is lost with it.
    if (read && *read)
        secrets.remove(service, item);
    // Not stored (no keyring, a refused prompt): the key lasts for this run.
    co_await platform::settled(secrets.write(service, item, QStringLiteral("Wrenfold device identifier"), made));
    co_return made;
}

} // namespace

QString hexDigest(QByteArrayView digest)
{
    return QString::fromLatin1(digest.toByteArray().toHex());
}

namespace DeviceIdentity {

std::optional<QByteArray> machineID(const QString &root)
{
    const QDir base(root);
    if (std::optional<QByteArray> id = idInFile(base.filePath(QStringLiteral("etc/machine-id"))))
        return id;
    return idInFile(base.filePath(QStringLiteral("var/lib/dbus/machine-id")));
}

QString identifierForKey(QByteArrayView key)
{
    const QByteArray message = QByteArray::fromHex(kApplicationID);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()),
         digest, &length);
    return hexDigest(QByteArrayView(reinterpret_cast<const char *>(digest), qsizetype(length)));
}

QCoro::Task<QString> compute(QString root)
{
    if (const std::optional<QByteArray> id = machineID(root))
        co_return identifierForKey(*id);
    co_return identifierForKey(co_await fallbackKey());
}

void resetForTesting(const QString &root)
{
    g_identifier.reset();
    g_computing.reset();
    g_root = root;
}

} // namespace DeviceIdentity

QCoro::Task<QString> deviceIdentifier()
{
    // A copy: QCoro's forwarding return_value() would move a named lvalue out of the cache,
    // leaving every later caller an empty identifier.
    if (g_identifier)
        co_return QString(*g_identifier);
    std::shared_ptr<QPromise<QString>> computing = g_computing;
    if (!computing) {
        computing = g_computing = std::make_shared<QPromise<QString>>();
        computing->start();
        const QString identifier = co_await DeviceIdentity::compute(g_root);
        // A reset meanwhile (tests) leaves the process's value alone.
        if (g_computing == computing) {
            g_identifier = identifier;
            g_computing.reset();
        }
        computing->addResult(identifier);
        computing->finish();
        co_return identifier;
    }
    const QFuture<QString> answer = computing->future();
    co_await QFuture<void>(answer);
    co_return answer.resultCount() > 0 ? answer.result() : QString();
}

} // namespace wf
