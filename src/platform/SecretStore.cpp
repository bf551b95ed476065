#include "platform/SecretStore.h"

#include "platform/Log.h"
#include "platform/SharedLibrary.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>

#include <libsecret/secret.h>

#include <atomic>
#include <optional>

WF_DEFINE_LOG(lcSecrets, "secrets")

namespace wf::platform {
namespace {

/// The libsecret functions the store calls, found in libsecret when the keyring is first used
/// rather than linked: linked, it was loaded and bound before main() at every launch, though
/// most launches never read a secret. The soname is that of the headers built against.
struct LibSecret {
    /// The functions, the library loaded on the first call (once); nothing when the library or
    /// one of the functions cannot be found. Any thread.
    static const LibSecret *get();

    decltype(&::secret_password_lookup_binary_sync) password_lookup_binary_sync = nullptr;
    decltype(&::secret_password_search_sync) password_search_sync = nullptr;
    decltype(&::secret_password_store_binary_sync) password_store_binary_sync = nullptr;
    decltype(&::secret_password_clear_sync) password_clear_sync = nullptr;
    decltype(&::secret_retrievable_get_attributes) retrievable_get_attributes = nullptr;
    decltype(&::secret_item_get_type) item_get_type = nullptr;
    decltype(&::secret_item_get_secret) item_get_secret = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
};

constexpr const char *kLibSecret = "libsecret-1.so.0";

std::optional<LibSecret> loadLibSecret()
{
    void *library = SharedLibrary::open(kLibSecret);
    if (!library)
        return std::nullopt;
    LibSecret functions;
    const bool found = SharedLibrary::resolve(library, "secret_password_lookup_binary_sync", functions.password_lookup_binary_sync)
                    && SharedLibrary::resolve(library, "secret_password_search_sync", functions.password_search_sync)
                    && SharedLibrary::resolve(library, "secret_password_store_binary_sync", functions.password_store_binary_sync)
                    && SharedLibrary::resolve(library, "secret_password_clear_sync", functions.password_clear_sync)
                    && SharedLibrary::resolve(library, "secret_retrievable_get_attributes", functions.retrievable_get_attributes)
                    && SharedLibrary::resolve(library, "secret_item_get_type", functions.item_get_type)
                    && SharedLibrary::resolve(library, "secret_item_get_secret", functions.item_get_secret)
                    && SharedLibrary::resolve(library, "secret_value_new", functions.value_new)
                    && SharedLibrary::resolve(library, "secret_value_get", functions.value_get)
                    && SharedLibrary::resolve(library, "secret_value_unref", functions.value_unref);
    return found ? std::optional<LibSecret>(functions) : std::nullopt;
}

const LibSecret *LibSecret::get()
{
    static const std::optional<LibSecret> functions = loadLibSecret();
    return functions ? &*functions : nullptr;
}

// Items carry the two attributes "service" and "account". Items another tool stored with the
// same attributes (secret-tool, a keyring manager) match too, whatever schema name they carry.
const SecretSchema *schema()
{
    static const SecretSchema value = {
        "com.fenwickery.wrenfold.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

// Only the failure's domain and code reach the log: a message could quote what was asked.
void logFailure(const char *what, GError *error)
{
    if (!error)
        return;
    qCWarning(lcSecrets) << what << "failed:" << g_quark_to_string(error->domain) << error->code;
    g_error_free(error);
}

class SecretServiceStore final : public SecretStore
{
protected:
    bool availableNow() override
    {
        // Without libsecret the keyring cannot be reached: as a session without one.
        if (!LibSecret::get())
            return false;
        GError *error = nullptr;
        GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            logFailure("session bus", error);
            return false;
        }
        // An owner now, or a service the bus can start.
        bool answers = false;
        for (const char *method : {"NameHasOwner", "ListActivatableNames"}) {
            const bool owner = std::string_view(method) == "NameHasOwner";
            GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                          method, owner ? g_variant_new("(s)", "org.freedesktop.secrets") : nullptr,
                                                          nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
            if (!reply) {
                logFailure(method, error);
                error = nullptr;
                continue;
            }
            if (owner) {
                gboolean has = false;
                g_variant_get(reply, "(b)", &has);
                answers = has;
            } else {
                GVariantIter *names = nullptr;
                g_variant_get(reply, "(as)", &names);
                const gchar *name = nullptr;
                while (!answers && g_variant_iter_next(names, "&s", &name))
                    answers = std::string_view(name) == "org.freedesktop.secrets";
                g_variant_iter_free(names);
            }
            g_variant_unref(reply);
            if (answers)
                break;
        }
        g_object_unref(bus);
        return answers;
    }

    std::optional<QByteArray> readNow(const QString &service, const QString &account) override
    {
        if (!availableNow())
            return std::nullopt;
        const LibSecret &libsecret = *LibSecret::get();
        GError *error = nullptr;
        const QByteArray s = service.toUtf8(), a = account.toUtf8();
        SecretValue *value = libsecret.password_lookup_binary_sync(schema(), nullptr, &error, "service", s.constData(), "account",
                                                                   a.constData(), nullptr);
        if (!value) {
            logFailure("reading a secret", error);
            return std::nullopt;
        }
        gsize length = 0;
        const gchar *data = libsecret.value_get(value, &length);
        QByteArray bytes(data, qsizetype(length));
        libsecret.value_unref(value);
        return bytes;
    }

    std::optional<QHash<QString, QByteArray>> readAllNow(const QString &service) override
    {
        if (!availableNow())
            return std::nullopt;
        const LibSecret &libsecret = *LibSecret::get();
        GError *error = nullptr;
        const QByteArray s = service.toUtf8();
        // One search that unlocks what it may and loads every secret with the items.
        const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        GList *items = libsecret.password_search_sync(schema(), flags, nullptr, &error, "service", s.constData(), nullptr);
        if (error) {
            logFailure("reading the secrets of a service", error);
            g_list_free_full(items, g_object_unref);
            return std::nullopt;
        }
        QHash<QString, QByteArray> secrets;
        for (GList *each = items; each; each = each->next) {
            auto *item = static_cast<SecretRetrievable *>(each->data);
            GHashTable *attributes = libsecret.retrievable_get_attributes(item);
            const auto *account = static_cast<const gchar *>(attributes ? g_hash_table_lookup(attributes, "account") : nullptr);
            // A secret a dismissed unlock prompt kept locked is not loaded: that item is left out.
            // SECRET_IS_ITEM() and SECRET_ITEM(), with libsecret's type through the table.
            const GType itemType = libsecret.item_get_type();
            SecretValue *value = G_TYPE_CHECK_INSTANCE_TYPE(item, itemType)
                                     ? libsecret.item_get_secret(G_TYPE_CHECK_INSTANCE_CAST(item, itemType, SecretItem))
                                     : nullptr;
            if (account && value) {
                gsize length = 0;
                const gchar *data = libsecret.value_get(value, &length);
                secrets.insert(QString::fromUtf8(account), QByteArray(data, qsizetype(length)));
            }
            if (value)
                libsecret.value_unref(value);
            if (attributes)
                g_hash_table_unref(attributes);
        }
        g_list_free_full(items, g_object_unref);
        return secrets;
    }

    bool writeNow(const QString &service, const QString &account, const QString &label, const QByteArray &secret) override
    {
        if (!availableNow())
            return false;
        const LibSecret &libsecret = *LibSecret::get();
        GError *error = nullptr;
        const QByteArray s = service.toUtf8(), a = account.toUtf8(), l = label.toUtf8();
        SecretValue *value = libsecret.value_new(secret.constData(), gssize(secret.size()), "text/plain");
        // libsecret replaces an item with the same attributes in place: there is never a moment
        // without the old secret, and a failed store leaves it as it was.
        const gboolean stored = libsecret.password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, l.constData(), value, nullptr,
                                                                     &error, "service", s.constData(), "account", a.constData(), nullptr);
        libsecret.value_unref(value);
        if (!stored)
            logFailure("storing a secret", error);
        return stored;
    }

    void removeNow(const QString &service, const QString &account) override
    {
        if (!availableNow())
            return;
        GError *error = nullptr;
        const QByteArray s = service.toUtf8(), a = account.toUtf8();
        if (!LibSecret::get()->password_clear_sync(schema(), nullptr, &error, "service", s.constData(), "account", a.constData(), nullptr))
            logFailure("removing a secret", error);
    }
};

std::atomic<SecretStore *> g_testStore{nullptr};

} // namespace

SecretStore::SecretStore()
    : m_thread(std::make_unique<QThreadPool>())
{
    m_thread->setMaxThreadCount(1); // one thread: calls run in the order they were made
    m_thread->setExpiryTimeout(-1);
}

SecretStore::~SecretStore()
{
    finishCalls();
}

void SecretStore::finishCalls()
{
    m_thread->waitForDone();
}

SecretStore &SecretStore::shared()
{
    if (SecretStore *store = g_testStore.load())
        return *store;
    static SecretServiceStore *store = new SecretServiceStore;
    return *store;
}

void SecretStore::setSharedForTesting(SecretStore *store)
{
    g_testStore.store(store);
}

QFuture<bool> SecretStore::available()
{
    return QtConcurrent::run(m_thread.get(), [this] { return availableNow(); });
}

QFuture<std::optional<QByteArray>> SecretStore::read(const QString &service, const QString &account)
{
    return QtConcurrent::run(m_thread.get(), [this, service, account] { return readNow(service, account); });
}

QFuture<std::optional<QHash<QString, QByteArray>>> SecretStore::readAll(const QString &service)
{
    return QtConcurrent::run(m_thread.get(), [this, service] { return readAllNow(service); });
}

QFuture<bool> SecretStore::write(const QString &service, const QString &account, const QString &label, const QByteArray &secret)
{
    return QtConcurrent::run(m_thread.get(), [this, service, account, label, secret] { return writeNow(service, account, label, secret); });
}

QFuture<void> SecretStore::remove(const QString &service, const QString &account)
{
    return QtConcurrent::run(m_thread.get(), [this, service, account] { removeNow(service, account); });
}

void MemorySecretStore::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void MemorySecretStore::setRefusesWrites(bool refuses)
{
    std::lock_guard lock(m_mutex);
    m_refusesWrites = refuses;
}

std::optional<QByteArray> MemorySecretStore::stored(const QString &service, const QString &account) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_secrets.constFind({service, account});
    return found == m_secrets.cend() ? std::nullopt : std::optional(*found);
}

int MemorySecretStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_secrets.size());
}

bool MemorySecretStore::availableNow()
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

std::optional<QByteArray> MemorySecretStore::readNow(const QString &service, const QString &account)
{
    if (!availableNow())
        return std::nullopt;
    return stored(service, account);
}

std::optional<QHash<QString, QByteArray>> MemorySecretStore::readAllNow(const QString &service)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return std::nullopt;
    QHash<QString, QByteArray> secrets;
    for (auto each = m_secrets.cbegin(); each != m_secrets.cend(); ++each)
        if (each.key().first == service)
            secrets.insert(each.key().second, each.value());
    return secrets;
}

bool MemorySecretStore::writeNow(const QString &service, const QString &account, const QString &, const QByteArray &secret)
{
    std::lock_guard lock(m_mutex);
    if (!m_available || m_refusesWrites)
        return false;
    m_secrets.insert({service, account}, secret);
    return true;
}

void MemorySecretStore::removeNow(const QString &service, const QString &account)
{
    std::lock_guard lock(m_mutex);
    m_secrets.remove({service, account});
}

} // namespace wf::platform
