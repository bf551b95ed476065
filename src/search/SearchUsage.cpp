/*
 * Keeps a usage table, file path to use count and last use, as one JSON value in a defaults store,
 * and turns it into score boosts for search results. A recorded use resolves its path, then
 * updates, trims and writes the table under one process-wide lock. Reads take the same lock and
 * copy the table out, so scoring and word filtering run without it. Only the shared store's table
 * is cached; its change signal marks the cache stale, and the next access reads it again.
 */
#include "search/SearchUsage.h"

#include "model/JsonCodec.h"
#include "model/MountTable.h"
#include "model/StoredRecord.h"
#include "model/VolumeTraits.h"
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "search/FileIndex.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace wf {

namespace {

/// The lock and the cache of the shared store's table.
struct Shared {
    std::mutex lock;
    // Compared by address to tell whether the cache and the connection belong to the store asked
    // for; null forces a new setup.
    const platform::DefaultsStore *cachedStore = nullptr;
    std::optional<SearchUsage::Table> cache;
    QMetaObject::Connection watching;
    /// Set (from any thread, without the lock) when the store says the key changed.
    std::atomic<bool> stale = false;
};

Shared &shared()
{
    static Shared state;
    return state;
}

QString keyName()
{
    return QString::fromLatin1(SearchUsage::kDefaultsKey);
}

// A missing value and one that does not decode both give an empty table, so callers have no error
// to handle.
SearchUsage::Table readTable(const platform::DefaultsStore &defaults)
{
    // dataValue(), not storedRecord::read(): searches read the table on the pool's threads.
    const std::optional<QByteArray> bytes = defaults.dataValue(keyName());
    if (!bytes)
        return {};
    return SearchUsage::decode(*bytes).value_or(SearchUsage::Table());
}

/// The table under the lock: the cache for the shared store while it is current.
SearchUsage::Table &tableLocked(Shared &state, platform::DefaultsStore &defaults, SearchUsage::Table &scratch)
{
    // Any other store is read afresh into the caller's scratch and leaves the cache alone. The
    // returned reference thus lives in scratch or in the cache, and is valid only while the caller
    // holds the lock.
    if (&defaults != &platform::DefaultsStore::shared()) {
        scratch = readTable(defaults);
        return scratch;
    }
    if (state.cachedStore != &defaults) {
        QObject::disconnect(state.watching);
        state.cache.reset();
        state.cachedStore = &defaults;
        // The direct connection runs the slot on the thread that changes the value, which may be
        // recordUse() with the lock held. So it only sets the atomic flag: taking the
        // non-recursive mutex there would deadlock.
        state.watching = QObject::connect(
            &defaults, &platform::DefaultsStore::valueChanged, &defaults,
            [](const QString &key) {
                if (key == keyName())
                    shared().stale = true;
            },
            Qt::DirectConnection);
    }
    // The flag is cleared before the read, so a change that arrives during it sets the flag again
    // and the next access rereads.
    if (state.stale.exchange(false) || !state.cache)
        state.cache = readTable(defaults);
    return *state.cache;
}

/// The path a use counts under: as written on a network or FUSE mount, resolved elsewhere.
QString usagePath(const QString &path)
{
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    // Decided before realpath(), which could block on a mount that does not answer.
    if (const MountEntry *entry = MountTable::entryHolding(entries, path); entry && VolumeTraits::mayBeRemote(entry->fileSystemType))
        return platform::canonicalPath(path);
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return path;
    const std::expected<QByteArray, int> resolved = platform::FileSystemCalls::shared().realpath(*native);
    // Where realpath() fails, for instance because the file is gone, the use counts under the path
    // as given.
    return resolved ? platform::pathFromNative(*resolved) : path;
}

} // namespace

QByteArray SearchUsage::encode(const Table &table)
{
    QJsonObject object;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        object.insert(it.key(), JsonObjectWriter()
                                    .put("count", qint64(it->count))
                                    .put("last", it->last)
                                    .object());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SearchUsage::Table> SearchUsage::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonObject object = json.object();
    Table table;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        JsonObjectReader in(it.value(), {});
        qint64 count = 0;
        QDateTime last;
        in.required("count", count);
        in.required("last", last);
        Decoded<bool> done = in.finish(true);
        // One bad entry rejects the whole table, not just itself.
        if (!done || count < 1)
            return std::nullopt;
        // Clamped while still 64 bits wide, so a huge stored count cannot overflow the int.
        table.insert(it.key(), {int(std::min<qint64>(count, kMaxCount)), last});
    }
    return table;
}

void SearchUsage::recordUse(const QUrl &url, const QDateTime &date, platform::DefaultsStore &defaults)
{
    const std::optional<QString> local = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
    if (!local)
        return;
    // Resolved before the lock is taken, so a slow disk does not hold up searches reading the
    // table.
    const QString path = usagePath(*local);
    Shared &state = shared();
    std::lock_guard guard(state.lock);
    Table scratch;
    Table &table = tableLocked(state, defaults, scratch);
    Entry &entry = table[path];
    entry.count = std::min(entry.count + 1, kMaxCount);
    entry.last = date;
    if (table.size() > kMaxEntries) {
        QList<std::pair<QDateTime, QString>> byAge;
        byAge.reserve(table.size());
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            byAge.append({it->last, it.key()});
        // Oldest use first, equal dates by path. The date passed in decides, so a use recorded
        // with an old date can itself be dropped.
        std::sort(byAge.begin(), byAge.end());
        for (qsizetype i = 0; i < byAge.size() - kMaxEntries; ++i)
            table.remove(byAge[i].second);
    }
    const Table written = table;
    storedRecord::write(defaults, keyName(), encode(written),
                        [](const QByteArray &bytes) { return decode(bytes).has_value(); });
    // The store's own change notice made the cache stale; it holds what was just written.
    if (&defaults == state.cachedStore) {
        state.stale = false;
        state.cache = written;
    }
}

SearchUsage::Table SearchUsage::table(platform::DefaultsStore &defaults)
{
    Shared &state = shared();
    std::lock_guard guard(state.lock);
    Table scratch;
    return tableLocked(state, defaults, scratch);
}

// Count sets the weight and age scales it. One use weighs 120, eight weigh 30 * 3 + 120 = 210, and
// from 26 uses on the cap of 260 holds. Eight uses, the last ten days ago, give 210 * 0.6 = 126.
// From 90 days on the result is 0, and boosts() leaves the path out.
qint32 SearchUsage::boost(const Entry &entry, const QDateTime &now)
{
    const double days = double(entry.last.secsTo(now)) / 86'400.0;
    const double recency = days < 7 ? 1.0 : days < 30 ? 0.6 : days < 90 ? 0.3 : 0.0;
    const double count = entry.count < 2 ? 1.0 : double(entry.count);
    const double weight = std::min(30.0 * std::log2(count) + 120.0, 260.0);
    return qint32(weight * recency);
}

QHash<QString, qint32> SearchUsage::boosts(const QDateTime &now, platform::DefaultsStore &defaults)
{
    const Table current = table(defaults);
    QHash<QString, qint32> result;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (const qint32 value = boost(*it, now); value > 0)
            result.insert(it.key(), value);
    }
    return result;
}

// Keeps the paths that contain every word, anywhere in the path, folder names included. Only the
// path is folded here, so the words must come already folded.
QHash<QString, qint32> SearchUsage::keepingWords(const QHash<QString, qint32> &boosts, const QList<QByteArray> &words)
{
    if (words.isEmpty())
        return boosts;
    QHash<QString, qint32> kept;
    for (auto it = boosts.cbegin(); it != boosts.cend(); ++it) {
        const QByteArray folded = FileIndex::fold(it.key());
        if (std::all_of(words.begin(), words.end(), [&](const QByteArray &word) { return folded.contains(word); }))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

void SearchUsage::dropCacheForTesting()
{
    Shared &state = shared();
    std::lock_guard guard(state.lock);
    // With the connection cut and the pointer null, the next access to the shared store connects
    // and reads anew.
    QObject::disconnect(state.watching);
    state.cachedStore = nullptr;
    state.cache.reset();
    state.stale = false;
}

} // namespace wf
