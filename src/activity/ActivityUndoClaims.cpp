#include "activity/ActivityUndoClaims.h"

#include "activity/ActivityEntry.h"
#include "model/JsonCodec.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <memory>

namespace wf {

namespace {

constexpr int kBusyTimeoutMs = 5000;

struct CloseDatabase {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Database open(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    sqlite3 *db = nullptr;
    // Never made here: a history that does not exist has nothing to undo.
    if (!native || sqlite3_open_v2(native->constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return Database(db);
}

Statement prepare(sqlite3 *db, const char *sql, qint64 first, std::optional<qint64> second = std::nullopt)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_int64(statement, 1, first);
    if (second)
        sqlite3_bind_int64(statement, 2, *second);
    return Statement(statement);
}

bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

UndoClaim claimUndo(const QString &path, qint64 id)
{
    const Database db = open(path);
    if (!db)
        return UndoClaim::unavailable;
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return UndoClaim::unavailable;
    const auto answer = [&db](UndoClaim claim) {
        sqlite3_exec(db.get(), claim == UndoClaim::claimed ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        return claim;
    };
    if (sqlite3_exec(db.get(), "CREATE TABLE IF NOT EXISTS undo_claims(action INTEGER PRIMARY KEY NOT NULL, pid INTEGER NOT NULL)",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return answer(UndoClaim::unavailable);
    if (const Statement stored = prepare(db.get(), "SELECT data FROM actions WHERE id = ?", id);
        stored && sqlite3_step(stored.get()) == SQLITE_ROW) {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stored.get(), 0));
        const auto entry = ActivityEntry::fromJson(QByteArrayView(bytes, sqlite3_column_bytes(stored.get(), 0)));
        if (entry && (entry->undoneBy || entry->status == ActivityStatus::undone))
            return answer(UndoClaim::undone);
    }
    const qint64 self = QCoreApplication::applicationPid();
    if (const Statement holder = prepare(db.get(), "SELECT pid FROM undo_claims WHERE action = ?", id);
        holder && sqlite3_step(holder.get()) == SQLITE_ROW) {
        const qint64 pid = sqlite3_column_int64(holder.get(), 0);
        if (pid != self && processRuns(pid))
            return answer(UndoClaim::elsewhere);
    }
    const Statement claiming = prepare(db.get(), "INSERT OR REPLACE INTO undo_claims(action, pid) VALUES (?, ?)", id, self);
    if (!claiming || sqlite3_step(claiming.get()) != SQLITE_DONE)
        return answer(UndoClaim::unavailable);
    return answer(UndoClaim::claimed);
}

void releaseUndo(const QString &path, qint64 id)
{
    const Database db = open(path);
    if (!db)
        return;
    const Statement releasing =
        prepare(db.get(), "DELETE FROM undo_claims WHERE action = ? AND pid = ?", id, QCoreApplication::applicationPid());
    if (releasing && sqlite3_step(releasing.get()) != SQLITE_DONE)
        qCWarning(platform::lcPlatform) << "the claim on the undo of" << id << "could not be let go";
}

} // namespace wf
