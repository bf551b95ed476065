/*
 * Opens SQLite files for short use and passes changes through a pool of one thread. A job queued
 * by change() opens its own Connection, runs the schema, takes the write lock, calls the edit,
 * commits, and only then queues the announcement on the application's thread. Readers bypass the
 * pool and walk rows with Statement on their own connection. The pool is shared by the whole
 * process, so waitForChanges() belongs before exit.
 */
#include "rules/RulesDatabase.h"

#include "platform/DatabaseFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QThreadPool>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace wf::rulesDatabase {

WF_DEFINE_LOG(lcRulesDatabase, "rules.database")

namespace {

// Long enough for the other process's transaction of ten thousand rows on a loaded disk.
constexpr int kWriterBusyTimeoutMs = 30'000;

/// One thread for every change, so that they reach the disk in the order they were asked for.
QThreadPool &writer()
{
    // The pool is never deleted, so no destructor waits for its queue at exit; waitForChanges()
    // does that, within a deadline.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("RulesDatabase"));
        return made;
    }();
    return *pool;
}

} // namespace

Connection::~Connection()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool Connection::openForReading(const QString &path, std::chrono::milliseconds busyTimeout)
{
    return open(path, false, busyTimeout);
}

bool Connection::openForWriting(const QString &path, const char *schema)
{
    if (!open(path, true, std::chrono::milliseconds(kWriterBusyTimeoutMs)))
        return false;
    // SQLite opens a file lazily, so damage tends to show in these first statements and not in
    // open(). The extended codes open() turned on are what isDatabaseDamage() is given.
    const int rc = exec(schema);
    if (rc != SQLITE_OK && platform::isDatabaseDamage(rc)) {
        // A damaged file is kept aside, never deleted: the store starts again without it.
        qCWarning(lcRulesDatabase) << "damaged:" << path << "kept as" << platform::keepDamagedDatabase(path);
        sqlite3_close(m_db);
        m_db = nullptr;
        platform::removeDatabaseFiles(path);
        return false;
    }
    return rc == SQLITE_OK;
}

bool Connection::open(const QString &path, bool forWriting, std::chrono::milliseconds busyTimeout)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return false;
    if (forWriting) {
        QDir().mkpath(platform::deletingLastPathComponent(path));
        // Made private before SQLite sees it: its logs take the file's mode.
        const int made = ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A negative result is normal: O_EXCL refuses a file that is already there, which keeps
        // the mode it has. Other failures show when SQLite opens the path.
        if (made >= 0)
            ::close(made);
    } else if (::access(native->constData(), F_OK) != 0) {
        return false;
    }
    // A reader opens read-write too, since a write-ahead log may need its shared-memory file made
    // or written; without CREATE it never makes a database. NOMUTEX forbids using one connection
    // from two threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (forWriting ? SQLITE_OPEN_CREATE : 0);
    if (const int rc = sqlite3_open_v2(native->constData(), &m_db, flags, nullptr); rc != SQLITE_OK) {
        qCWarning(lcRulesDatabase) << "cannot open" << path << ":" << sqlite3_errstr(rc);
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, int(busyTimeout.count()));
    return true;
}

int Connection::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        qCWarning(lcRulesDatabase) << "failed:" << sql << ":" << (error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return rc;
}

Statement::Statement(sqlite3 *db, const char *sql)
{
    sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::bind(int index, const QString &text)
{
    bind(index, text.toUtf8());
}

void Statement::bind(int index, const QByteArray &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as the temporary from toUtf8() is gone before
    // the statement runs.
    sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

// Clearing the bindings sets each parameter back to NULL, so a statement run in a loop must bind
// its values anew every time.
bool Statement::run()
{
    const int rc = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool Statement::step()
{
    return sqlite3_step(m_statement) == SQLITE_ROW;
}

QString Statement::text(int column) const
{
    return QString::fromUtf8(bytes(column));
}

QByteArray Statement::bytes(int column) const
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)), sqlite3_column_bytes(m_statement, column));
}

qint64 Statement::number(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QFuture<bool> change(const QString &path, const char *schema, std::function<bool(Connection &)> edit,
                     BackgroundTidy::Change announced, std::function<void()> settled)
{
    return QtConcurrent::run(&writer(), [path, schema, edit = std::move(edit), announced, settled = std::move(settled)] {
        // Declared before the connection, so it fires after the connection has closed, on every
        // return, and before the future finishes.
        const auto done = qScopeGuard([&] {
            if (settled)
                settled();
        });
        Connection connection;
        // IMMEDIATE takes the write lock at once, so what the edit reads cannot be changed by
        // another process before it writes.
        if (!connection.openForWriting(path, schema) || connection.exec("BEGIN IMMEDIATE") != SQLITE_OK)
            return false;
        if (!edit(connection) || connection.exec("COMMIT") != SQLITE_OK) {
            connection.exec("ROLLBACK");
            return false;
        }
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [announced] { BackgroundTidy::post(announced); }, Qt::QueuedConnection);
        return true;
    });
}

QFuture<bool> setAside(const QString &path)
{
    return QtConcurrent::run(&writer(), [path] {
        const QString kept = platform::keepDamagedDatabase(path);
        qCWarning(lcRulesDatabase) << "damaged:" << path << "kept as" << kept;
        // An empty name means that nothing was kept, so the files stay where they are.
        if (kept.isEmpty())
            return false;
        platform::removeDatabaseFiles(path);
        return true;
    });
}

bool waitForChanges(std::chrono::milliseconds deadline)
{
    return writer().waitForDone(int(deadline.count()));
}

} // namespace wf::rulesDatabase
