#pragma once

#include <QtCore/QString>

#include <optional>

struct sqlite3;

namespace wf {

/// One read-only connection to another application's SQLite database.
///
/// Opening never creates or changes anything: the file is opened read-only through a "file:"
/// URI, and only when the process may read it. A plain reader ("?mode=ro") waits up to
/// 2000 ms for a writer's lock before a step fails; an immutable one ("?immutable=1") takes no
/// locks at all and never blocks the application that owns the file, at the price of perhaps
/// reading rows that a writer is changing at that moment. The connection closes when the
/// reader is destroyed.
///
/// Any thread, one thread at a time; blocks on disk.
class SQLiteReader
{
public:
    enum class Access {
        ReadOnly,  ///< "?mode=ro": shared locks, the writer's changes seen whole
        Immutable, ///< "?immutable=1": no locks and no change detection
    };

    /// A reader on the database at `path`, or nothing when the file is not readable by this
    /// process or SQLite refuses to open it.
    static std::optional<SQLiteReader> open(const QString &path, Access access = Access::ReadOnly);

    SQLiteReader(SQLiteReader &&other) noexcept;
    SQLiteReader &operator=(SQLiteReader &&other) noexcept;
    SQLiteReader(const SQLiteReader &) = delete;
    SQLiteReader &operator=(const SQLiteReader &) = delete;
    ~SQLiteReader();

    /// The open connection; never null for a reader that open() returned.
    sqlite3 *handle() const { return m_handle; }

    /// The URI that open() hands to SQLite for a path: "file:", the path percent-encoded
    /// with the characters a URL path allows left as they are, then "?mode=ro" or
    /// "?immutable=1".
    static QByteArray uriForPath(const QByteArray &nativePath, Access access = Access::ReadOnly);

private:
    explicit SQLiteReader(sqlite3 *handle) : m_handle(handle) { }
    sqlite3 *m_handle = nullptr;
};

} // namespace wf
