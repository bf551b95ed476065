#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace wf {

/// The rules passes' history on disk: "RulesHistory.sqlite" in the data folder, beside the marks
/// of undone passes (see rulesDatabase for the file's habits). One row per pass in `passes`
/// (its order, id, folder, its record as compact JSON without its items, and whether it was
/// undone), its items in `items` (list 0 the entries, 1 the reversals, each item's JSON by its
/// position), so that a pass marked undone changes one small row and a reader of the passes
/// reads the items only of passes it does not know yet. A record is kept as it was stored:
/// one this version cannot read stays in its place and counts towards the limits.
namespace rulesHistoryStore {

/// The database's file in the data folder.
QString storeFile();

/// One stored pass, without its items.
struct Pass {
    qint64 order = 0;         ///< larger is newer
    std::optional<QString> id; ///< none for a stored record that has none
    QByteArray head;          ///< the record's JSON, its item lists left empty
    bool undone = false;
};

/// A read connection to the store, for any one thread. Never waits for a writer.
class Reader
{
public:
    Reader();
    ~Reader();
    /// Whether there is a store at all (none yet reads as empty).
    bool exists() const;
    /// The passes, newest first; none when the store cannot be read now. `damaged` tells why.
    std::optional<QList<Pass>> passes(bool *damaged = nullptr);
    /// The whole record of `pass`, its items put back into it; none when they cannot be read.
    std::optional<QJsonValue> record(const Pass &pass);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

/// Stores a record as the newest, unless one of its id is stored; then keeps at most
/// `mostPerFolder` records of its folder and `mostInAll` in all, dropping the oldest. On the
/// writer thread; the future says whether it is on disk. Any thread.
QFuture<bool> add(const QJsonObject &record, int mostPerFolder, int mostInAll);
/// Marks the record of `id` undone, or no longer so: one row. Any thread.
QFuture<bool> setUndone(const QString &id, bool undone);
/// Stores the records of an earlier version's list (newest first) under the ones stored, those
/// of an id already stored left out, then keeps the limits. Any thread.
QFuture<bool> moveIn(const QJsonArray &records, int mostPerFolder, int mostInAll);
/// Keeps a store found damaged aside and starts a new one. Any thread.
QFuture<bool> setAside();

} // namespace rulesHistoryStore
} // namespace wf
