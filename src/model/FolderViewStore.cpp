#include "FolderViewStore.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QUuid>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

namespace wf {

WF_DEFINE_LOG(lcFolderViews, "folderviews")

namespace {

constexpr char kSchema[] =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;\n"
    "CREATE TABLE IF NOT EXISTS views(path TEXT PRIMARY KEY, data BLOB NOT NULL, stamp INTEGER NOT NULL) WITHOUT ROWID;";
constexpr char kInsert[] = "INSERT OR REPLACE INTO views VALUES(?,?,?)";
constexpr char kSelect[] = "SELECT data FROM views WHERE path = ?";
// "0" is the character right after "/", so the range holds exactly the paths below ?1.
constexpr char kMove[] = "UPDATE OR REPLACE views SET path = ?2 || substr(path, length(?1) + 1)\n"
                         "WHERE path = ?1 OR (path > ?1 || '/' AND path < ?1 || '0')";
constexpr int kPruneLimit = 20000;
constexpr int kBusyTimeoutMs = 250;
constexpr qint64 kScratchMaxAgeSeconds = 3600;

const QString kFileName = QStringLiteral("FolderViews.sqlite");
const QString kScratchPrefix = QStringLiteral("FolderViews-");
const QString kRememberKey = QStringLiteral("Wrenfold.settings.rememberFolderViews");

QString member(const char *name) { return QString::fromLatin1(name); }

// A missing member and a null both give an absent field.
bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

// Reads one member of a plain JSON type; false when it has another type.
template<typename T>
bool readMember(const QJsonObject &json, const char *name, std::optional<T> &out,
                bool (QJsonValue::*hasType)() const)
{
    const QJsonValue value = json.value(member(name));
    if (isAbsent(value))
        return true;
    if (!(value.*hasType)())
        return false;
    out = value.toVariant().value<T>();
    return true;
}

bool readWidths(const QJsonObject &json, std::optional<QMap<QString, double>> &out)
{
    const QJsonValue value = json.value(member("widths"));
    if (isAbsent(value))
        return true;
    if (!value.isObject())
        return false;
    QMap<QString, double> widths;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble())
            return false;
        widths.insert(it.key(), it.value().toDouble());
    }
    out = std::move(widths);
    return true;
}

std::optional<FolderViewStore::Entry> decodeEntry(const char *bytes, int size)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(bytes, size), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return FolderViewStore::Entry::fromJson(document.object());
}

// JSON has no text for an infinite or NaN width; such an entry is not written at all.
bool isEncodable(const FolderViewStore::Entry &entry)
{
    if (!entry.widths)
        return true;
    for (double width : *entry.widths) {
        if (!std::isfinite(width))
            return false;
    }
    return true;
}

bool isCorruption(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry

QJsonObject FolderViewStore::Entry::toJson() const
{
    QJsonObject json;
    if (view)
        json.insert(member("view"), *view);
    if (sort)
        json.insert(member("sort"), *sort);
    if (ascending)
        json.insert(member("ascending"), *ascending);
    if (thenSort)
        json.insert(member("thenSort"), *thenSort);
    if (thenAscending)
        json.insert(member("thenAscending"), *thenAscending);
    if (widths) {
        QJsonObject object;
        for (auto it = widths->cbegin(); it != widths->cend(); ++it)
            object.insert(it.key(), it.value());
        json.insert(member("widths"), object);
    }
    return json;
}

std::optional<FolderViewStore::Entry> FolderViewStore::Entry::fromJson(const QJsonObject &json)
{
    Entry entry;
    const bool ok = readMember(json, "view", entry.view, &QJsonValue::isString)
        && readMember(json, "sort", entry.sort, &QJsonValue::isString)
        && readMember(json, "ascending", entry.ascending, &QJsonValue::isBool)
        && readMember(json, "thenSort", entry.thenSort, &QJsonValue::isString)
        && readMember(json, "thenAscending", entry.thenAscending, &QJsonValue::isBool)
        && readWidths(json, entry.widths);
    return ok ? std::optional<Entry>(std::move(entry)) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Writer: the writing connection, confined to one thread of its own. Jobs run in the order
// they were queued, so a write queued before a move is carried along by it.

class FolderViewStore::Writer
{
public:
    explicit Writer(const QString &path);
    /// Runs every queued job, closes the connection on the writer thread, and joins it.
    ~Writer();

    void enqueue(std::function<void()> job);

    // On the writer thread only.
    void write(const QString &path, const QByteArray &data);
    void movePaths(const QString &from, const QString &to);
    void prune(int limit);
    void close();

private:
    int open(const QString &path);
    void run();

    QThread *m_thread = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

namespace {

// Keeps the bytes of a database that SQLite calls damaged before it is replaced, once: a
// copy made earlier is the one kept. False when the bytes could not be kept.
bool keepUnreadable(const QString &path)
{
    const QString keep = path + QStringLiteral(".unreadable");
    struct stat st {};
    if (::lstat(QFile::encodeName(keep).constData(), &st) == 0)
        return true;
    if (!QFile::copy(path, keep))
        return false;
    qCWarning(lcFolderViews, "view settings database is damaged; kept its bytes as %s", qUtf8Printable(keep));
    return true;
}

} // namespace

FolderViewStore::Writer::Writer(const QString &path)
{
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("folderviews"));
    m_thread->start(QThread::LowPriority);

    if (path.isEmpty()) {
        qCWarning(lcFolderViews) << "no private folder for a scratch database; view settings stay in memory";
    } else if (const int rc = open(path); rc != SQLITE_OK) {
        close();
        // Only damage justifies replacing the file. A busy, locked or read-only database, or a
        // full disk, still holds the person's views: leave it alone and work from memory.
        if (!isCorruption(rc)) {
            qCWarning(lcFolderViews, "cannot open %s (%s); view settings are kept in memory for this run",
                      qUtf8Printable(path), sqlite3_errstr(rc));
        } else if (!keepUnreadable(path)) {
            qCWarning(lcFolderViews, "damaged database %s could not be kept aside; view settings are kept in memory for this run",
                      qUtf8Printable(path));
        } else {
            removeDatabaseFiles(path);
            if (const int again = open(path); again != SQLITE_OK) {
                close();
                qCWarning(lcFolderViews, "cannot create %s (%s); view settings are kept in memory for this run",
                          qUtf8Printable(path), sqlite3_errstr(again));
            }
        }
    }
    enqueue([this] { prune(kPruneLimit); });
}

FolderViewStore::Writer::~Writer()
{
    enqueue([this] { close(); });
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->wait();
    delete m_thread;
}

void FolderViewStore::Writer::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void FolderViewStore::Writer::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

int FolderViewStore::Writer::open(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int rc = sqlite3_open_v2(native.constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_prepare_v2(m_db, kInsert, -1, &m_insert, nullptr);
}

void FolderViewStore::Writer::close()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void FolderViewStore::Writer::write(const QString &path, const QByteArray &data)
{
    if (!m_insert)
        return;
    const QByteArray key = path.toUtf8();
    sqlite3_bind_text(m_insert, 1, key.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(m_insert, 2, data.constData(), int(data.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(m_insert, 3, sqlite3_int64(std::time(nullptr)));
    sqlite3_step(m_insert);
    sqlite3_reset(m_insert);
}

void FolderViewStore::Writer::movePaths(const QString &from, const QString &to)
{
    if (!m_db)
        return;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, kMove, -1, &statement, nullptr) == SQLITE_OK) {
        const QByteArray oldPath = from.toUtf8();
        const QByteArray newPath = to.toUtf8();
        sqlite3_bind_text(statement, 1, oldPath.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, newPath.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
}

void FolderViewStore::Writer::prune(int limit)
{
    if (!m_db)
        return;
    const QByteArray sql = "DELETE FROM views WHERE (SELECT count(*) FROM views) > " + QByteArray::number(limit)
        + "\nAND path IN (SELECT path FROM views ORDER BY stamp DESC, path LIMIT -1 OFFSET "
        + QByteArray::number(limit * 3 / 4) + ")";
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// FolderViewStore

FolderViewStore::FolderViewStore(const QUrl &databaseUrl, QObject *parent) : QObject(parent)
{
    if (databaseUrl.isEmpty()) {
        m_scratch = makeScratchDatabasePath();
        m_databasePath = m_scratch;
    } else {
        m_databasePath = pathKey(databaseUrl);
    }
    if (!m_databasePath.isEmpty())
        QDir().mkpath(QFileInfo(m_databasePath).absolutePath());

    m_writer = std::make_unique<Writer>(m_databasePath);

    if (m_databasePath.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(m_databasePath);
    if (sqlite3_open_v2(native.constData(), &m_reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        == SQLITE_OK) {
        if (sqlite3_prepare_v2(m_reader, kSelect, -1, &m_select, nullptr) != SQLITE_OK)
            m_select = nullptr;
    }
}

FolderViewStore::~FolderViewStore()
{
    sqlite3_finalize(m_select);
    m_select = nullptr;
    sqlite3_close_v2(m_reader);
    m_reader = nullptr;
    if (!m_scratch.isEmpty()) {
        m_writer->enqueue([writer = m_writer.get(), scratch = m_scratch] {
            writer->close();
            removeDatabaseFiles(scratch);
        });
    }
    // Joins the writer thread: every queued write reaches the disk before the store is gone,
    // and no confirmation can be posted to a store that no longer exists.
    m_writer.reset();
}

FolderViewStore &FolderViewStore::shared()
{
    static FolderViewStore *const store =
        new FolderViewStore(QStandardPaths::isTestModeEnabled() ? QUrl() : defaultDatabaseURL());
    return *store;
}

QUrl FolderViewStore::defaultDatabaseURL()
{
    return platform::fileUrl(platform::dataDir() + QLatin1Char('/') + kFileName);
}

bool FolderViewStore::rememberFolderViews()
{
    return platform::DefaultsStore::shared().boolValue(kRememberKey).value_or(true);
}

QString FolderViewStore::pathKey(const QUrl &url)
{
    if (url.isLocalFile())
        return platform::localPath(url).value_or(platform::canonicalPath(url.path()));
    return platform::canonicalPath(url.path());
}

void FolderViewStore::folderMoved(const QUrl &from, const QUrl &to)
{
    // A moved file has no saved view, and a link is not the folder it points to.
    const std::optional<QByteArray> native = platform::nativePath(pathKey(to));
    struct stat st {};
    if (!native || ::lstat(native->constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [from, to] { shared().rekey(from, to); }, Qt::QueuedConnection);
}

std::optional<FolderViewStore::Entry> FolderViewStore::entry(const QUrl &folder)
{
    const QString path = pathKey(folder);
    if (const auto it = m_unsaved.constFind(path); it != m_unsaved.cend())
        return it->entry;
    if (!m_select)
        return std::nullopt;
    const QByteArray key = path.toUtf8();
    sqlite3_bind_text(m_select, 1, key.constData(), -1, SQLITE_TRANSIENT);
    std::optional<Entry> result;
    if (sqlite3_step(m_select) == SQLITE_ROW) {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_select, 0));
        const int size = sqlite3_column_bytes(m_select, 0);
        if (bytes && size > 0)
            result = decodeEntry(bytes, size);
    }
    sqlite3_reset(m_select);
    return result;
}

void FolderViewStore::update(const QUrl &folder, const std::function<void(Entry &)> &mutate)
{
    const QString path = pathKey(folder);
    const Entry start = entry(folder).value_or(Entry{});
    Entry changed = start;
    mutate(changed);
    if (changed == start || !isEncodable(changed))
        return;
    const QByteArray json = QJsonDocument(changed.toJson()).toJson(QJsonDocument::Compact);

    const qint64 turn = ++m_turn;
    m_unsaved.insert(path, Unsaved{std::move(changed), turn});

    // The store outlives its writer thread (the destructor joins it), so posting to it from
    // there is safe; the QPointer is what the confirmation trusts on arrival.
    m_writer->enqueue([writer = m_writer.get(), store = this, self = QPointer<FolderViewStore>(this), path,
                       json, turn] {
        writer->write(path, json);
        QMetaObject::invokeMethod(
            store,
            [self, path, turn] {
                if (self)
                    self->confirm(path, turn);
            },
            Qt::QueuedConnection);
    });
}

void FolderViewStore::confirm(const QString &path, qint64 turn)
{
    // A later update of the same folder has a higher turn and stays until its own write is done.
    const auto it = m_unsaved.constFind(path);
    if (it != m_unsaved.cend() && it->turn == turn)
        m_unsaved.erase(it);
}

void FolderViewStore::rekey(const QUrl &from, const QUrl &to)
{
    const QString oldPath = pathKey(from);
    const QString newPath = pathKey(to);
    if (oldPath == newPath)
        return;
    const QString oldPrefix = oldPath + QLatin1Char('/');
    const QHash<QString, Unsaved> before = m_unsaved;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != oldPath && !it.key().startsWith(oldPrefix))
            continue;
        // Keeps its turn: the pending confirmation names the old path, so this copy stays
        // until a later update of the folder is confirmed, with the same value as its row.
        m_unsaved.insert(newPath + it.key().mid(oldPath.size()), it.value());
        m_unsaved.remove(it.key());
    }
    m_writer->enqueue([writer = m_writer.get(), oldPath, newPath] { writer->movePaths(oldPath, newPath); });
}

std::optional<qint64> FolderViewStore::unsavedTurn(const QUrl &folder) const
{
    const auto it = m_unsaved.constFind(pathKey(folder));
    return it == m_unsaved.cend() ? std::nullopt : std::optional<qint64>(it->turn);
}

void FolderViewStore::runOnWriter(std::function<void()> job)
{
    m_writer->enqueue(std::move(job));
}

QString FolderViewStore::makeScratchDatabasePath()
{
    const QString dir = platform::scratchDir();
    if (dir.isEmpty())
        return {};

    // The folder is ours and private, yet the clean-up still removes only regular files we
    // own: a link or a folder that happens to carry the prefix is none of its business.
    const QByteArray prefix = kScratchPrefix.toUtf8();
    const qint64 now = std::time(nullptr);
    if (DIR *listing = ::opendir(QFile::encodeName(dir).constData())) {
        const int fd = ::dirfd(listing);
        while (const dirent *item = ::readdir(listing)) {
            if (std::strncmp(item->d_name, prefix.constData(), size_t(prefix.size())) != 0)
                continue;
            struct stat st {};
            if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kScratchMaxAgeSeconds)
                ::unlinkat(fd, item->d_name, 0);
        }
        ::closedir(listing);
    }
    return dir + QLatin1Char('/') + kScratchPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sqlite");
}

void FolderViewStore::removeDatabaseFiles(const QString &path)
{
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        ::unlink(QFile::encodeName(file).constData());
}

} // namespace wf
