/*
 * Splits each JSON record into a small head row and one row per list item, and joins them again on
 * reading. The writing functions wrap an edit in change(), which runs it as one transaction on the
 * database's writer thread, so a failed step undoes the whole edit, trimming included. Age is the
 * number `seq` alone: add() appends above the highest, moveIn() goes below the lowest, and
 * keepLimits() drops from the low end. A Reader has a connection of its own; its passes() gives
 * the heads, and record() fetches the items of one of them.
 */
#include "rules/RulesHistoryStore.h"

#include "platform/DatabaseFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "rules/RulesDatabase.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

#include <sqlite3.h>

#include <unistd.h>

namespace wf::rulesHistoryStore {

WF_DEFINE_LOG(lcHistoryStore, "rules.history.store")

namespace {

using rulesDatabase::Connection;
using rulesDatabase::Statement;

// The journal mode cannot be switched to or from WAL inside a transaction, so this runs before
// BEGIN. No foreign key ties `items` to `passes`: whoever deletes a pass must delete its items
// too, as drop() does.
constexpr char kSchema[] = "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE IF NOT EXISTS passes(seq INTEGER PRIMARY KEY, id TEXT UNIQUE, folder TEXT NOT NULL,"
                           " head TEXT NOT NULL, undone INTEGER NOT NULL DEFAULT 0);"
                           "CREATE INDEX IF NOT EXISTS passes_by_folder ON passes(folder, seq);"
                           "CREATE TABLE IF NOT EXISTS items(pass TEXT NOT NULL, list INTEGER NOT NULL, position INTEGER NOT NULL,"
                           " item TEXT NOT NULL, PRIMARY KEY(pass, list, position)) WITHOUT ROWID;";

/// The item lists of a record, by their number in `items`.
constexpr const char *kLists[] = {"entries", "reversals"};

// A reader never holds the window: in write-ahead-log mode it waits only while the log is being
// set up, which is short.
constexpr std::chrono::milliseconds kReaderBusyTimeout{250};

QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare value: wrapped to be written, unwrapped again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Reverses compact(): the brackets make a bare value a legal document, so 7 is read as [7]. Text
// that is empty, malformed or holds several values, such as 1,2, gives Undefined.
QJsonValue parsed(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']');
    return document.isArray() && document.array().size() == 1 ? document.array().first() : QJsonValue(QJsonValue::Undefined);
}

std::optional<QString> idOf(const QJsonValue &record)
{
    const QJsonValue id = record.toObject().value(QStringLiteral("id"));
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

/// Drops the passes `select` names (seq, id) with their items.
bool drop(Connection &connection, Statement &select)
{
    // Collected in full before the first delete, because deleting from `passes` while the SELECT
    // still walks it could change which rows it returns.
    QList<std::pair<qint64, std::optional<QString>>> dropped;
    while (select.step())
        dropped.append({select.number(0), sqlite3_column_type(select.get(), 1) == SQLITE_NULL ? std::nullopt : std::optional(select.text(1))});
    Statement pass(connection.db(), "DELETE FROM passes WHERE seq = ?1");
    Statement items(connection.db(), "DELETE FROM items WHERE pass = ?1");
    if (!pass || !items)
        return false;
    for (const auto &[seq, id] : std::as_const(dropped)) {
        // A pass without an id has no rows in `items`; its lists stayed in its head.
        if (id) {
            items.bind(1, *id);
            if (!items.run())
                return false;
        }
        pass.bind(1, seq);
        if (!pass.run())
            return false;
    }
    return true;
}

// Trims each named folder first, then the whole store. With mostPerFolder 2 and a folder holding
// seq 9, 7 and 4, the inner SELECT keeps 9 and 7, and 4 is dropped. A limit of 0 drops everything
// it covers, while SQLite takes a negative LIMIT as no limit.
bool keepLimits(Connection &connection, const QSet<QString> &folders, int mostPerFolder, int mostInAll)
{
    for (const QString &folder : folders) {
        Statement select(connection.db(), "SELECT seq, id FROM passes WHERE folder = ?1 AND seq NOT IN"
                                          " (SELECT seq FROM passes WHERE folder = ?1 ORDER BY seq DESC LIMIT ?2)");
        if (!select)
            return false;
        select.bind(1, folder);
        select.bind(2, qint64(mostPerFolder));
        if (!drop(connection, select))
            return false;
    }
    Statement select(connection.db(), "SELECT seq, id FROM passes WHERE seq NOT IN (SELECT seq FROM passes ORDER BY seq DESC LIMIT ?1)");
    if (!select)
        return false;
    select.bind(1, qint64(mostInAll));
    return drop(connection, select);
}

// Asked before an insert because `id` is UNIQUE: a second row with the same id would fail and roll
// back the whole edit. The answer holds until the commit, as the transaction already has the write
// lock.
bool isStored(Connection &connection, const QString &id)
{
    Statement select(connection.db(), "SELECT 1 FROM passes WHERE id = ?1");
    if (!select)
        return false;
    select.bind(1, id);
    return select.step();
}

/// Writes one record as pass `seq` (none: the next): its head in `passes`, the items of its
/// lists in `items` when it has an id to know them by.
bool insert(Connection &connection, const QJsonValue &record, std::optional<qint64> seq)
{
    const std::optional<QString> id = idOf(record);
    QJsonObject head = record.toObject();
    Statement item(connection.db(), "INSERT INTO items(pass, list, position, item) VALUES(?1, ?2, ?3, ?4)");
    if (!item)
        return false;
    if (id) {
        // The index into kLists is stored on disk as `list`, so reordering the names would put
        // stored items back under the wrong key.
        for (qint64 list = 0; list < qint64(std::size(kLists)); ++list) {
            const QString key = QLatin1StringView(kLists[list]);
            if (!head.value(key).isArray())
                continue;
            const QJsonArray items = head.value(key).toArray();
            for (qsizetype position = 0; position < items.size(); ++position) {
                // Bound again for every item, since run() clears all bindings.
                item.bind(1, *id);
                item.bind(2, list);
                item.bind(3, qint64(position));
                item.bind(4, compact(items.at(position)));
                if (!item.run())
                    return false;
            }
            // The emptied array keeps its key in the head, which is how record() knows that this
            // list is to be filled again.
            head.insert(key, QJsonArray());
        }
    }
    // The flag lives only in its column, so setUndone() need not rewrite the head.
    const bool undone = head.value(QStringLiteral("undone")).toBool();
    head.remove(QStringLiteral("undone"));
    Statement pass(connection.db(), "INSERT INTO passes(seq, id, folder, head, undone) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!pass)
        return false;
    // Left unbound, `seq` is NULL and SQLite assigns one more than the highest in the table. An
    // unbound `id` stays NULL, and UNIQUE allows any number of NULLs.
    if (seq)
        pass.bind(1, *seq);
    if (id)
        pass.bind(2, *id);
    pass.bind(3, head.value(QStringLiteral("folderPath")).toString());
    // A record that is not an object is stored as it is, since `head` would be an empty object for
    // it.
    pass.bind(4, record.isObject() ? compact(head) : compact(record));
    pass.bind(5, qint64(undone ? 1 : 0));
    return pass.run();
}

QFuture<bool> change(std::function<bool(Connection &)> edit)
{
    return rulesDatabase::change(storeFile(), kSchema, std::move(edit), BackgroundTidy::Change::history);
}

} // namespace

QString storeFile()
{
    return platform::dataDir() + QStringLiteral("/RulesHistory.sqlite");
}

struct Reader::Data {
    Connection connection;
    bool exists = false;
    bool open = false;
};

Reader::Reader() : d(std::make_unique<Data>())
{
    // Looked up once, here: a Reader made before the store exists does not notice it later, so a
    // new one is needed then.
    const std::optional<QByteArray> native = platform::nativePath(storeFile());
    d->exists = native && ::access(native->constData(), F_OK) == 0;
    d->open = d->exists && d->connection.openForReading(storeFile(), kReaderBusyTimeout);
}

Reader::~Reader() = default;

bool Reader::exists() const
{
    return d->exists;
}

std::optional<QList<Pass>> Reader::passes(bool *damaged)
{
    if (damaged)
        *damaged = false;
    // A store that does not exist also answers none, with `damaged` false; exists() tells the two
    // cases apart.
    if (!d->open)
        return std::nullopt;
    Statement select(d->connection.db(), "SELECT seq, id, head, undone FROM passes ORDER BY seq DESC");
    if (!select) {
        const int rc = sqlite3_extended_errcode(d->connection.db());
        // A store made by nothing yet (its file there, its tables not) is only empty.
        if (rc == SQLITE_ERROR)
            return QList<Pass>();
        if (damaged)
            *damaged = platform::isDatabaseDamage(rc);
        return std::nullopt;
    }
    QList<Pass> passes;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        passes.append(Pass{select.number(0), sqlite3_column_type(select.get(), 1) == SQLITE_NULL ? std::nullopt : std::optional(select.text(1)),
                           select.bytes(2), select.number(3) != 0});
    }
    // Rows already read are thrown away, so a caller never takes part of the history for the
    // whole. A lock that outlasts the timeout ends here too, without counting as damage.
    if (rc != SQLITE_DONE) {
        if (damaged)
            *damaged = platform::isDatabaseDamage(rc);
        qCWarning(lcHistoryStore) << "cannot read the rules history:" << sqlite3_errstr(rc);
        return std::nullopt;
    }
    return passes;
}

std::optional<QJsonValue> Reader::record(const Pass &pass)
{
    QJsonValue value = parsed(pass.head);
    // A head that does not parse comes back as an Undefined value; none is kept for items that
    // could not be read.
    if (!value.isObject() || !pass.id)
        return value;
    QJsonObject record = value.toObject();
    Statement select(d->connection.db(), "SELECT list, item FROM items WHERE pass = ?1 ORDER BY list, position");
    if (!select)
        return std::nullopt;
    select.bind(1, *pass.id);
    QJsonArray lists[std::size(kLists)];
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const qint64 list = select.number(0);
        if (list >= 0 && list < qint64(std::size(kLists)))
            lists[list].append(parsed(select.bytes(1)));
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    for (qsizetype list = 0; list < qsizetype(std::size(kLists)); ++list) {
        const QString key = QLatin1StringView(kLists[list]);
        // Lists without item rows keep the empty array from the head, and a key that held no array
        // is not touched.
        if (record.value(key).isArray() && !lists[list].isEmpty())
            record.insert(key, lists[list]);
    }
    if (pass.undone)
        record.insert(QStringLiteral("undone"), true);
    return record;
}

QFuture<bool> add(const QJsonObject &record, int mostPerFolder, int mostInAll)
{
    return change([record, mostPerFolder, mostInAll](Connection &connection) {
        // The other process may have recorded this pass meanwhile.
        const std::optional<QString> id = idOf(record);
        // Already stored counts as success: the future says true and the limits are not applied
        // again.
        if (id && isStored(connection, *id))
            return true;
        return insert(connection, record, std::nullopt)
            && keepLimits(connection, {record.value(QStringLiteral("folderPath")).toString()}, mostPerFolder, mostInAll);
    });
}

// An id that is not stored matches no row, and that still counts as success.
QFuture<bool> setUndone(const QString &id, bool undone)
{
    return change([id, undone](Connection &connection) {
        Statement mark(connection.db(), "UPDATE passes SET undone = ?2 WHERE id = ?1");
        if (!mark)
            return false;
        mark.bind(1, id);
        mark.bind(2, qint64(undone ? 1 : 0));
        return mark.run();
    });
}

QFuture<bool> moveIn(const QJsonArray &records, int mostPerFolder, int mostInAll)
{
    return change([records, mostPerFolder, mostInAll](Connection &connection) {
        // The first record gets the number just below the lowest: with 5 the lowest stored, the
        // list gets 4, 3, 2, so its newest stays newest. An empty table gives 1, so numbering
        // starts at 0 and goes negative, which `seq` allows.
        Statement lowest(connection.db(), "SELECT coalesce(min(seq), 1) FROM passes");
        if (!lowest || !lowest.step())
            return false;
        qint64 seq = lowest.number(0);
        QSet<QString> folders;
        for (const QJsonValue &record : records) {
            // This also sees rows inserted earlier in this loop, so of two records with one id in
            // the list the first, newer one is kept. Skipped records use up no number.
            if (const std::optional<QString> id = idOf(record); id && isStored(connection, *id))
                continue;
            if (!insert(connection, record, --seq))
                return false;
            folders.insert(record.toObject().value(QStringLiteral("folderPath")).toString());
        }
        return keepLimits(connection, folders, mostPerFolder, mostInAll);
    });
}

QFuture<bool> setAside()
{
    return rulesDatabase::setAside(storeFile());
}

} // namespace wf::rulesHistoryStore
