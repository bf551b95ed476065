#include "inspect/AccountNames.h"

#include <QtCore/QHash>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace wf {

namespace {

std::atomic<std::uint64_t> g_lookups{0};

// Runs a *_r lookup with a buffer that grows while the system answers ERANGE.
template<typename Record, typename Lookup>
std::optional<QString> lookUp(Lookup lookup)
{
    g_lookups.fetch_add(1, std::memory_order_relaxed);
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 1024);
    for (;;) {
        Record record{};
        Record *found = nullptr;
        const int error = lookup(&record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            return std::nullopt;
        if constexpr (std::is_same_v<Record, passwd>)
            return QString::fromLocal8Bit(found->pw_name);
        else
            return QString::fromLocal8Bit(found->gr_name);
    }
}

struct NameCache {
    std::mutex mutex;
    QHash<quint32, std::optional<QString>> names;
};

template<typename Record, typename Lookup>
std::optional<QString> cachedName(NameCache &cache, quint32 id, Lookup lookup)
{
    {
        const std::lock_guard lock(cache.mutex);
        if (const auto found = cache.names.constFind(id); found != cache.names.constEnd())
            return *found;
    }
    // Looked up outside the lock so that a slow directory holds up no other id; two threads
    // missing the same id at once both ask, and both get the same answer.
    const std::optional<QString> name = lookUp<Record>(lookup);
    const std::lock_guard lock(cache.mutex);
    cache.names.insert(id, name);
    return name;
}

} // namespace

std::optional<QString> accountName(quint32 uid)
{
    static NameCache cache;
    return cachedName<passwd>(cache, uid, [uid](passwd *record, char *buffer, std::size_t size, passwd **found) {
        return ::getpwuid_r(uid_t(uid), record, buffer, size, found);
    });
}

std::optional<QString> groupName(quint32 gid)
{
    static NameCache cache;
    return cachedName<group>(cache, gid, [gid](group *record, char *buffer, std::size_t size, group **found) {
        return ::getgrgid_r(gid_t(gid), record, buffer, size, found);
    });
}

QString currentAccountName()
{
    const uid_t uid = ::geteuid();
    return accountName(uid).value_or(QString::number(uid));
}

std::uint64_t accountDatabaseLookups()
{
    return g_lookups.load(std::memory_order_relaxed);
}

} // namespace wf
