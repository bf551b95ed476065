#include "SQLiteReader.h"

#include "platform/Paths.h"

#include <QtCore/QUrl>

#include <sqlite3.h>
#include <unistd.h>

#include <utility>

namespace wf {

namespace {
// Read-only plus URI names: the connection can neither write nor create the file.
constexpr int kOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
static_assert(kOpenFlags == 65);
constexpr int kBusyTimeoutMs = 2000;
} // namespace

QByteArray SQLiteReader::uriForPath(const QByteArray &nativePath, Access access)
{
    // Besides letters, digits and "-._~" (never encoded), what a URL path may hold as is.
    // "?", "#" and "%" are encoded, so SQLite reads the whole path as the file name.
    static const QByteArray pathAllowed = QByteArrayLiteral("!$&'()*+,/:;=@");
    return QByteArrayLiteral("file:") + nativePath.toPercentEncoding(pathAllowed)
        + (access == Access::Immutable ? QByteArrayLiteral("?immutable=1") : QByteArrayLiteral("?mode=ro"));
}

std::optional<SQLiteReader> SQLiteReader::open(const QString &path, Access access)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native || ::access(native->constData(), R_OK) != 0)
        return std::nullopt;

    sqlite3 *db = nullptr;
    const QByteArray uri = uriForPath(*native, access);
    if (sqlite3_open_v2(uri.constData(), &db, kOpenFlags, nullptr) != SQLITE_OK) {
        // A failed open may still have made a connection object; it is ours to close.
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return SQLiteReader(db);
}

SQLiteReader::SQLiteReader(SQLiteReader &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

SQLiteReader &SQLiteReader::operator=(SQLiteReader &&other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

SQLiteReader::~SQLiteReader()
{
    sqlite3_close_v2(m_handle);
}

} // namespace wf
