#include "share/ShareKeyStore.h"

#include "platform/GuardedContinuation.h"
#include "platform/SecretStore.h"
#include "share/ShareLinkCrypto.h"
#include "share/ShareLog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <memory>

namespace wf {
namespace {

QString service()
{
    return QString::fromLatin1(ShareKeyStore::kService);
}

ShareKeyStore::LoadAll defaultLoadAll()
{
    return [] { return platform::SecretStore::shared().readAll(service()); };
}

ShareKeyStore::Write defaultWrite()
{
    return [](const QString &id, const QString &label, const QByteArray &secret) {
        return platform::SecretStore::shared().write(service(), id, label, secret);
    };
}

ShareKeyStore::Remove defaultRemove()
{
    return [](const QString &id) {
        platform::SecretStore &secrets = platform::SecretStore::shared();
        secrets.remove(service(), id);
        // Asked after the removal on the store's one thread: whether the keyring was there to
        // take it.
        return secrets.available();
    };
}

QFuture<bool> answered(bool value)
{
    return QtFuture::makeReadyFuture(value);
}

} // namespace

QJsonObject ShareKeyStore::Entry::toJson() const
{
    std::optional<QString> keyText;
    if (key)
        keyText = QString::fromLatin1(key->toBase64());
    return JsonObjectWriter().put("key", keyText).put("name", name).put("password", password).object();
}

Decoded<ShareKeyStore::Entry> ShareKeyStore::Entry::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Entry entry;
    std::optional<QString> keyText;
    in.optional("key", keyText);
    in.required("name", entry.name);
    in.optional("password", entry.password);
    if (in.error())
        return std::unexpected(*in.error());
    if (keyText) {
        QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(keyText->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::unexpected(DecodingError::dataCorrupted(context.appending(QStringLiteral("key")).codingPath,
                                                                QStringLiteral("not Base64")));
        entry.key = std::move(decoded.decoded);
    }
    return entry;
}

ShareKeyStore::ShareKeyStore()
    : m_loadAll(defaultLoadAll())
    , m_write(defaultWrite())
    , m_remove(defaultRemove())
{
    // Made by whichever thread asked first; its signal belongs to the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

ShareKeyStore &ShareKeyStore::shared()
{
    static ShareKeyStore *store = new ShareKeyStore;
    return *store;
}

QString ShareKeyStore::label(const QString &id)
{
    return QStringLiteral("Wrenfold share link %1").arg(id);
}

std::optional<ShareKeyStore::Entry> ShareKeyStore::entry(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_table.constFind(id);
    return found == m_table.cend() ? std::nullopt : *found;
}

std::optional<ShareLinkKey> ShareKeyStore::key(const QString &id) const
{
    const std::optional<Entry> found = entry(id);
    if (!found || !found->key)
        return std::nullopt;
    return ShareLinkKey::fromBytes(*found->key);
}

bool ShareKeyStore::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded;
}

QFuture<bool> ShareKeyStore::load()
{
    LoadAll loadAll;
    {
        QMutexLocker lock(&m_mutex);
        if (m_loaded)
            return answered(true);
        if (m_loading)
            return *m_loading;
        loadAll = m_loadAll;
    }
    auto done = std::make_shared<QPromise<bool>>();
    done->start();
    QFuture<bool> answer = done->future();
    {
        QMutexLocker lock(&m_mutex);
        m_loading = answer;
    }
    platform::whenFinished(loadAll(), this, [this, done](const std::optional<QHash<QString, QByteArray>> &items) {
        int unreadable = 0;
        {
            QMutexLocker lock(&m_mutex);
            m_loading.reset();
            if (items) {
                for (auto each = items->cbegin(); each != items->cend(); ++each) {
                    // What this run changed before the answer came is newer than the keyring.
                    if (m_table.contains(each.key()))
                        continue;
                    Decoded<Entry> decoded = JsonDecoder::standard().decode<Entry>(each.value());
                    if (decoded)
                        m_table.insert(each.key(), std::move(*decoded));
                    else
                        ++unreadable;
                }
                m_loaded = true;
            }
        }
        if (!items)
            qCWarning(lcShare) << "the keyring could not be read; links show without their keys";
        if (unreadable > 0)
            qCWarning(lcShare) << unreadable << "keyring items of share links are not entries; left out";
        if (items)
            announce();
        done->addResult(items.has_value());
        done->finish();
    });
    return answer;
}

QFuture<bool> ShareKeyStore::save(const Entry &entry, const QString &id)
{
    return store(entry, id);
}

ShareKeyStore::Entry ShareKeyStore::withPassword(const std::optional<QString> &password, const QString &id, const QString &fallbackName) const
{
    const std::optional<Entry> stored = entry(id);
    Entry changed = stored ? *stored : Entry{std::nullopt, fallbackName, std::nullopt};
    changed.password = password;
    return changed;
}

QFuture<bool> ShareKeyStore::setPassword(const std::optional<QString> &password, const QString &id, const QString &fallbackName)
{
    if (isLoaded())
        return store(withPassword(password, id, fallbackName), id);
    // Unloaded, the table does not know the stored key: writing now would replace it with none.
    auto done = std::make_shared<QPromise<bool>>();
    done->start();
    QFuture<bool> answer = done->future();
    platform::whenFinished(load(), this, [this, done, password, id, fallbackName](bool loaded) {
        const Entry changed = withPassword(password, id, fallbackName);
        if (loaded) {
            platform::whenFinished(store(changed, id), this, [done](bool stored) {
                done->addResult(stored);
                done->finish();
            });
            return;
        }
        {
            QMutexLocker lock(&m_mutex);
            m_table.insert(id, changed);
        }
        announce();
        done->addResult(false);
        done->finish();
    });
    return answer;
}

QFuture<bool> ShareKeyStore::store(const Entry &entry, const QString &id)
{
    Write write;
    {
        QMutexLocker lock(&m_mutex);
        m_table.insert(id, entry);
        write = m_write;
    }
    announce();
    return write(id, label(id), encodeJson(entry));
}

QFuture<bool> ShareKeyStore::remove(const QString &id)
{
    Remove remove;
    {
        QMutexLocker lock(&m_mutex);
        m_table.insert(id, std::nullopt);
        remove = m_remove;
    }
    announce();
    return remove(id);
}

void ShareKeyStore::announce()
{
    if (QThread::currentThread() == thread())
        Q_EMIT entriesChanged();
    else
        QMetaObject::invokeMethod(this, &ShareKeyStore::entriesChanged, Qt::QueuedConnection);
}

void ShareKeyStore::setOperationsForTesting(LoadAll loadAll, Write write, Remove remove)
{
    QMutexLocker lock(&m_mutex);
    m_loadAll = loadAll ? std::move(loadAll) : defaultLoadAll();
    m_write = write ? std::move(write) : defaultWrite();
    m_remove = remove ? std::move(remove) : defaultRemove();
}

void ShareKeyStore::resetForTesting()
{
    QMutexLocker lock(&m_mutex);
    m_table.clear();
    m_loaded = false;
    m_loading.reset();
}

} // namespace wf
