#pragma once

#include "rules/BackgroundTidy.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

/// What the rules' own databases share (the marks of undone passes, the passes' history): one
/// SQLite file each in the data folder, made private (0600) before SQLite sees it, in
/// write-ahead-log mode so that a reader never waits for a writer, and every change made on
/// one writer thread, in the order asked, each in one transaction. A file found damaged when
/// it is opened for a change is kept aside (platform::keepDamagedDatabase()), never deleted,
/// and the store starts again without it.
namespace wf::rulesDatabase {

/// One connection, closed when it goes.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Opens the database at `path` for reading: false when there is none, or it cannot be
    /// opened. A reader waits at most `busyTimeout` for a lock (only while the log is set up).
    bool openForReading(const QString &path, std::chrono::milliseconds busyTimeout);
    /// Opens the database at `path` for a change, making it, its folder and `schema` (statements
    /// that make what is missing) first; a damaged file is kept aside and answers false.
    bool openForWriting(const QString &path, const char *schema);

    /// Runs `sql`, logging a failure; the SQLite result code.
    int exec(const char *sql);
    sqlite3 *db() const { return m_db; }

private:
    bool open(const QString &path, bool forWriting, std::chrono::milliseconds busyTimeout);
    sqlite3 *m_db = nullptr;
};

/// A prepared statement, finalized when it goes.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }
    void bind(int index, const QString &text);
    void bind(int index, const QByteArray &text);
    void bind(int index, qint64 value);
    /// Runs it to its end, ready to run again.
    bool run();
    /// The next row: true while there is one.
    bool step();
    QString text(int column) const;
    QByteArray bytes(int column) const;
    qint64 number(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
};

/// Runs `edit` in one transaction (BEGIN IMMEDIATE … COMMIT, rolled back when it answers false)
/// on the writer thread, over the database at `path` opened with `schema`; once committed, every
/// process that observes `announced` hears of it. `settled` runs after, committed or not. The
/// future says whether the change is on disk. Any thread.
QFuture<bool> change(const QString &path, const char *schema, std::function<bool(Connection &)> edit,
                     BackgroundTidy::Change announced, std::function<void()> settled = {});

/// Keeps the database at `path`, found damaged by a reader, aside (never deleting it) on the
/// writer thread, so that the next change starts a new one; false when it could not be kept.
QFuture<bool> setAside(const QString &path);

/// Waits up to `deadline` for the changes asked so far to be done; false when some are not.
/// Called before a process ends.
bool waitForChanges(std::chrono::milliseconds deadline);

} // namespace wf::rulesDatabase
