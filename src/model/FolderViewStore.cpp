#include "FolderViewStore.h"

#include "platform/DatabaseFiles.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>

namespace wf {

WF_DEFINE_LOG(lcFolderViews, "folderviews")

namespace {

constexpr char kSchema[] =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;\n"
    "CREATE TABLE IF NOT EXISTS views(path TEXT PRIMARY KEY, data BLOB NOT NULL, stamp INTEGER NOT NULL) WITHOUT ROWID;";
constexpr char kInsert[] = "INSERT OR REPLACE INTO views VALUES(?,?,?)";
// A change that waited in memory (the file locked, or its write failed) lands only where the
// row is not newer: another process may have saved the folder after it was changed here.
constexpr char kInsertIfNewer[] = "INSERT INTO views VALUES(?1,?2,?3) ON CONFLICT(path) DO UPDATE\n"
                                  "SET data = excluded.data, stamp = excluded.stamp WHERE excluded.stamp >= views.stamp";
constexpr char kSelect[] = "SELECT data FROM views WHERE path = ?";
// Rows that did not decode, kept before an update replaced them; the first copy of a path stays.
constexpr char kCreateUnreadable[] =
    "CREATE TABLE IF NOT EXISTS unreadable(path TEXT PRIMARY KEY, data BLOB NOT NULL, stamp INTEGER NOT NULL) WITHOUT ROWID";
constexpr char kKeepUnreadable[] = "INSERT OR IGNORE INTO unreadable VALUES(?,?,?)";
// "0" is the character right after "/", so the range holds exactly the paths below ?1.
constexpr char kMove[] = "UPDATE OR REPLACE views SET path = ?2 || substr(path, length(?1) + 1)\n"
                         "WHERE path = ?1 OR (path > ?1 || '/' AND path < ?1 || '0')";
constexpr int kPruneLimit = 20000;
constexpr int kBusyTimeoutMs = 250;
constexpr int kClosingAttempts = 4;
// A file that could not be opened (another process's exclusive lock) is tried again after
// 0.25 s, then after twice as long each time, at most every 30 s.
constexpr std::chrono::milliseconds kFirstReopenDelay{250};
constexpr std::chrono::milliseconds kLongestReopenDelay{30000};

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
    struct Write {
        QString path;
        QByteArray data;
        QByteArray unreadable; ///< the bytes of the row being replaced, when they did not decode
        sqlite3_int64 stamp = 0; ///< when the change was made (seconds since the epoch)
        bool waited = false;     ///< lands only where the row is not newer (kInsertIfNewer)

        static Write of(const QString &path, const Entry &entry, const QByteArray &unreadable, qint64 changedAt, bool waited)
        {
            return {path, QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact), unreadable,
                    sqlite3_int64(changedAt), waited};
        }
    };

    /// `openedAfresh` is called on the writer thread each time the store must write all it
    /// holds and read from the file again: a damaged database was replaced after the store
    /// was made, or a file that could not be opened at first has opened.
    Writer(const QString &path, std::function<void()> openedAfresh);
    /// Runs every queued job, closes the connection on the writer thread, and joins it.
    ~Writer();

    void enqueue(std::function<void()> job);
    /// How many times the database was replaced; any thread.
    int generation() const { return m_generation.load(); }
    void setFault(int code) { m_fault.store(code); }

    // On the writer thread only.
    /// Several writes go in one transaction: they land together or not at all.
    WriteOutcome write(const std::vector<Write> &writes);
    void movePaths(const QString &from, const QString &to);
    void prune(int limit);
    /// The reader met damage in the file of the given generation: replaces that file, unless
    /// it was replaced already.
    void readerFoundDamage(int generation);
    void close();

private:
    int open();
    /// Asks for another try at opening after the back-off; any thread.
    void scheduleReopen();
    /// One try at opening the file that could not be opened; on the writer thread.
    void reopen();
    int writeOnce(const std::vector<Write> &writes);
    int keepUnreadableRow(const Write &write, sqlite3_int64 stamp);
    /// True when `rc` is damage and the database was replaced by an empty one.
    bool replacedIfDamaged(int rc);
    bool rebuild();
    void noteFailure(int rc, const char *action);
    void run();

    QString m_path;
    std::function<void()> m_openedAfresh;
    QThread *m_thread = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    /// When the next try at opening is due, while the file could not be opened (m_mutex).
    std::optional<std::chrono::steady_clock::time_point> m_reopenAt;
    std::chrono::milliseconds m_reopenDelay{0};
    std::atomic_int m_generation{0};
    std::atomic_int m_fault{SQLITE_OK};

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_insertIfNewer = nullptr;
    QSet<int> m_loggedFailures;
};

FolderViewStore::Writer::Writer(const QString &path, std::function<void()> openedAfresh)
    : m_path(path)
{
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("folderviews"));
    m_thread->start(QThread::LowPriority);

    bool tryAgain = false;
    if (path.isEmpty()) {
        qCWarning(lcFolderViews) << "no private folder for a scratch database; view settings stay in memory";
    } else if (const int rc = open(); rc != SQLITE_OK) {
        // Only damage justifies replacing the file. A busy, locked or read-only database, or a
        // full disk, still holds the person's views: leave it alone, work from memory, and try
        // again in a while.
        if (platform::isDatabaseDamage(rc)) {
            rebuild();
        } else {
            close();
            tryAgain = true;
            qCWarning(lcFolderViews, "cannot open %s (%s); view settings are kept in memory until it opens",
                      qUtf8Printable(path), sqlite3_errstr(rc));
        }
    }
    // Set only now: the store reads from the file this constructor leaves.
    m_openedAfresh = std::move(openedAfresh);
    enqueue([this] { prune(kPruneLimit); });
    if (tryAgain)
        scheduleReopen();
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
            bool reopenDue = false;
            while (m_jobs.empty() && !m_stopping && !reopenDue) {
                if (m_reopenAt)
                    reopenDue = m_wake.wait_until(lock, *m_reopenAt) == std::cv_status::timeout && m_jobs.empty();
                else
                    m_wake.wait(lock);
            }
            if (m_jobs.empty() && m_stopping)
                return;
            if (!m_jobs.empty()) {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            } else {
                m_reopenAt.reset();
                job = [this] { reopen(); };
            }
        }
        job();
    }
}

void FolderViewStore::Writer::scheduleReopen()
{
    {
        std::lock_guard lock(m_mutex);
        m_reopenDelay = m_reopenDelay.count() == 0 ? kFirstReopenDelay : std::min(m_reopenDelay * 2, kLongestReopenDelay);
        m_reopenAt = std::chrono::steady_clock::now() + m_reopenDelay;
    }
    m_wake.notify_one();
}

void FolderViewStore::Writer::reopen()
{
    if (m_db)
        return;
    const int rc = open();
    if (rc == SQLITE_OK) {
        qCInfo(lcFolderViews, "opened %s at last; writing the view settings kept in memory", qUtf8Printable(m_path));
        prune(kPruneLimit);
        if (m_openedAfresh)
            m_openedAfresh();
        return;
    }
    if (platform::isDatabaseDamage(rc)) {
        rebuild(); // calls m_openedAfresh once the empty database is there
        return;
    }
    close();
    scheduleReopen();
}

int FolderViewStore::Writer::open()
{
    const QByteArray native = QFile::encodeName(m_path);
    int rc = sqlite3_open_v2(native.constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_prepare_v2(m_db, kInsertIfNewer, -1, &m_insertIfNewer, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_prepare_v2(m_db, kInsert, -1, &m_insert, nullptr);
}

void FolderViewStore::Writer::close()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    sqlite3_finalize(m_insertIfNewer);
    m_insertIfNewer = nullptr;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool FolderViewStore::Writer::rebuild()
{
    // The copy is made while the connection is still open, so that closing it cannot fold
    // the log into the damaged file first.
    const QString kept = platform::keepDamagedDatabase(m_path);
    close();
    if (kept.isEmpty()) {
        qCWarning(lcFolderViews, "damaged database %s could not be kept aside; view settings are kept in memory for this run",
                  qUtf8Printable(m_path));
        return false;
    }
    platform::removeDatabaseFiles(m_path);
    if (const int rc = open(); rc != SQLITE_OK) {
        close();
        qCWarning(lcFolderViews, "cannot create %s (%s); view settings are kept in memory for this run",
                  qUtf8Printable(m_path), sqlite3_errstr(rc));
        return false;
    }
    ++m_generation;
    if (m_openedAfresh)
        m_openedAfresh();
    return true;
}

bool FolderViewStore::Writer::replacedIfDamaged(int rc)
{
    if (!platform::isDatabaseDamage(rc) || !m_db)
        return false;
    qCWarning(lcFolderViews, "%s is damaged (%s)", qUtf8Printable(m_path), sqlite3_errstr(rc));
    return rebuild();
}

void FolderViewStore::Writer::noteFailure(int rc, const char *action)
{
    if (m_loggedFailures.contains(rc & 0xff))
        return;
    m_loggedFailures.insert(rc & 0xff);
    qCWarning(lcFolderViews, "cannot %s view settings in %s (%s); changes stay in memory and are written with the next one",
              action, qUtf8Printable(m_path), sqlite3_errstr(rc));
}

void FolderViewStore::Writer::readerFoundDamage(int generation)
{
    if (generation == m_generation.load())
        replacedIfDamaged(SQLITE_CORRUPT);
}

FolderViewStore::WriteOutcome FolderViewStore::Writer::write(const std::vector<Write> &writes)
{
    if (!m_insert)
        return WriteOutcome::NoDatabase;
    int rc = writeOnce(writes);
    if (replacedIfDamaged(rc))
        rc = writeOnce(writes);
    if (rc == SQLITE_DONE)
        return WriteOutcome::Written;
    if (!m_insert)
        return WriteOutcome::NoDatabase;
    noteFailure(rc, "write");
    return WriteOutcome::Failed;
}

int FolderViewStore::Writer::writeOnce(const std::vector<Write> &writes)
{
    if (const int fault = m_fault.load(); fault != SQLITE_OK)
        return fault;
    const bool together = writes.size() > 1;
    if (together) {
        if (const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return rc;
    }
    const sqlite3_int64 now = sqlite3_int64(std::time(nullptr));
    int rc = SQLITE_DONE;
    for (const Write &write : writes) {
        rc = keepUnreadableRow(write, now);
        if (rc != SQLITE_DONE)
            break;
        // A change written at once is the newest there is; one that waited carries the time
        // it was made, so that a row another process saved after it stays.
        sqlite3_stmt *insert = write.waited ? m_insertIfNewer : m_insert;
        const QByteArray key = write.path.toUtf8();
        sqlite3_bind_text(insert, 1, key.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, write.data.constData(), int(write.data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, write.waited ? write.stamp : now);
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE)
            break;
    }
    if (together) {
        if (rc == SQLITE_DONE) {
            if (const int committed = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); committed != SQLITE_OK)
                rc = committed;
        }
        if (rc != SQLITE_DONE && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

int FolderViewStore::Writer::keepUnreadableRow(const Write &write, sqlite3_int64 stamp)
{
    if (write.unreadable.isEmpty())
        return SQLITE_DONE;
    if (const int rc = sqlite3_exec(m_db, kCreateUnreadable, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return rc;
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, kKeepUnreadable, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray key = write.path.toUtf8();
        sqlite3_bind_text(statement, 1, key.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 2, write.unreadable.constData(), int(write.unreadable.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, stamp);
        rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE && sqlite3_changes(m_db) > 0)
            qCWarning(lcFolderViews, "the saved view of %s could not be read; kept its bytes in the table unreadable",
                      qUtf8Printable(write.path));
    }
    sqlite3_finalize(statement);
    return rc;
}

void FolderViewStore::Writer::movePaths(const QString &from, const QString &to)
{
    if (!m_db)
        return;
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, kMove, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray oldPath = from.toUtf8();
        const QByteArray newPath = to.toUtf8();
        sqlite3_bind_text(statement, 1, oldPath.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, newPath.constData(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    // A replaced database has no rows to move: the store writes what it holds again.
    if (rc != SQLITE_DONE && !replacedIfDamaged(rc))
        noteFailure(rc, "move");
}

void FolderViewStore::Writer::prune(int limit)
{
    if (!m_db)
        return;
    const QByteArray sql = "DELETE FROM views WHERE (SELECT count(*) FROM views) > " + QByteArray::number(limit)
        + "\nAND path IN (SELECT path FROM views ORDER BY stamp DESC, path LIMIT -1 OFFSET "
        + QByteArray::number(limit * 3 / 4) + ")";
    // Counting reads every page of the table, so this is where damage behind a sound header
    // shows first, once a launch.
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !replacedIfDamaged(rc))
        noteFailure(rc, "prune");
}

// ---------------------------------------------------------------------------------------------
// FolderViewStore

FolderViewStore::FolderViewStore(const QUrl &databaseUrl, QObject *parent) : QObject(parent)
{
    if (databaseUrl.isEmpty()) {
        m_scratch = platform::makeScratchDatabasePath(kScratchPrefix);
        m_databasePath = m_scratch;
    } else {
        m_databasePath = pathKey(databaseUrl);
    }
    if (!m_databasePath.isEmpty())
        QDir().mkpath(QFileInfo(m_databasePath).absolutePath());

    // The store outlives its writer thread (the destructor joins it), so posting to it from
    // there is safe; the QPointer is what the call trusts on arrival.
    m_writer = std::make_unique<Writer>(m_databasePath, [store = this, self = QPointer<FolderViewStore>(this)] {
        QMetaObject::invokeMethod(
            store,
            [self] {
                if (self)
                    self->databaseOpenedAfresh();
            },
            Qt::QueuedConnection);
    });
    openReader();
}

FolderViewStore::~FolderViewStore()
{
    flushFailedWrites();
    closeReader();
    if (!m_scratch.isEmpty()) {
        m_writer->enqueue([writer = m_writer.get(), scratch = m_scratch] {
            writer->close();
            platform::removeDatabaseFiles(scratch);
        });
    }
    // Joins the writer thread: every queued write reaches the disk before the store is gone,
    // and no confirmation can be posted to a store that no longer exists.
    m_writer.reset();
}

void FolderViewStore::openReader()
{
    m_readerGeneration = m_writer->generation();
    m_readerDamageReported = false;
    if (m_databasePath.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(m_databasePath);
    if (sqlite3_open_v2(native.constData(), &m_reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return;
    if (sqlite3_prepare_v2(m_reader, "BEGIN", -1, &m_begin, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(m_reader, "COMMIT", -1, &m_commit, nullptr) != SQLITE_OK)
        return;
    if (const int rc = sqlite3_prepare_v2(m_reader, kSelect, -1, &m_select, nullptr); rc != SQLITE_OK) {
        m_select = nullptr;
        if (platform::isDatabaseDamage(rc)) {
            m_readerDamageReported = true;
            m_writer->enqueue([writer = m_writer.get(), generation = m_readerGeneration] {
                writer->readerFoundDamage(generation);
            });
        }
    }
}

void FolderViewStore::closeReader()
{
    endSnapshot();
    for (sqlite3_stmt **statement : {&m_select, &m_begin, &m_commit}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(m_reader);
    m_reader = nullptr;
}

void FolderViewStore::endSnapshot()
{
    if (!m_inSnapshot)
        return;
    m_inSnapshot = false;
    sqlite3_step(m_commit);
    sqlite3_reset(m_commit);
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
    return readRow(path, nullptr);
}

std::optional<FolderViewStore::Entry> FolderViewStore::readRow(const QString &path, QByteArray *unreadable)
{
    if (!m_select)
        return std::nullopt;
    // One read transaction for the turn: every lookup but the first skips the file locks and
    // keeps the page cache. It ends before a confirmation lets rows stand in for memory.
    if (!m_inSnapshot) {
        m_inSnapshot = sqlite3_step(m_begin) == SQLITE_DONE;
        sqlite3_reset(m_begin);
        if (m_inSnapshot)
            QMetaObject::invokeMethod(this, &FolderViewStore::endSnapshot, Qt::QueuedConnection);
    }
    const QByteArray key = path.toUtf8();
    sqlite3_bind_text(m_select, 1, key.constData(), -1, SQLITE_TRANSIENT);
    std::optional<Entry> result;
    const int rc = sqlite3_step(m_select);
    if (rc == SQLITE_ROW) {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_select, 0));
        const int size = sqlite3_column_bytes(m_select, 0);
        if (bytes && size > 0) {
            result = decodeEntry(bytes, size);
            if (!result && unreadable)
                *unreadable = QByteArray(bytes, size);
        }
    } else if (platform::isDatabaseDamage(rc) && !m_readerDamageReported) {
        m_readerDamageReported = true;
        m_writer->enqueue([writer = m_writer.get(), generation = m_readerGeneration] {
            writer->readerFoundDamage(generation);
        });
    }
    sqlite3_reset(m_select);
    return result;
}

void FolderViewStore::update(const QUrl &folder, const std::function<void(Entry &)> &mutate)
{
    const QString path = pathKey(folder);
    QByteArray unreadable;
    std::optional<Entry> current;
    if (const auto it = m_unsaved.constFind(path); it != m_unsaved.cend()) {
        current = it->entry;
        unreadable = it->unreadable; // not kept yet until that write is confirmed
    } else {
        current = readRow(path, &unreadable);
    }
    const Entry start = current.value_or(Entry{});
    Entry changed = start;
    mutate(changed);
    if (changed == start || !isEncodable(changed))
        return;

    m_unsaved.insert(path, Unsaved{std::move(changed), 0, std::move(unreadable), qint64(std::time(nullptr))});
    // The writes that failed before go along with this one.
    QList<QString> paths{path};
    for (const QString &failed : std::as_const(m_failed)) {
        if (failed != path)
            paths.append(failed);
    }
    m_failed.clear();
    queueWrites(paths, path);
}

void FolderViewStore::queueWrites(const QList<QString> &paths, const QString &fresh)
{
    std::vector<Writer::Write> writes;
    QList<std::pair<QString, qint64>> turns;
    for (const QString &path : paths) {
        const auto it = m_unsaved.find(path);
        if (it == m_unsaved.end())
            continue;
        it->turn = ++m_turn;
        writes.push_back(Writer::Write::of(path, it->entry, it->unreadable, it->changedAt, path != fresh));
        turns.append({path, it->turn});
    }
    if (writes.empty())
        return;
    m_writer->enqueue([writer = m_writer.get(), store = this, self = QPointer<FolderViewStore>(this),
                       writes = std::move(writes), turns = std::move(turns)] {
        const WriteOutcome outcome = writer->write(writes);
        QMetaObject::invokeMethod(
            store,
            [self, turns, outcome] {
                if (self)
                    self->confirm(turns, outcome);
            },
            Qt::QueuedConnection);
    });
}

void FolderViewStore::confirm(const QList<std::pair<QString, qint64>> &turns, WriteOutcome outcome)
{
    if (outcome == WriteOutcome::Written)
        endSnapshot(); // from here on the rows answer for these folders
    for (const auto &[path, turn] : turns) {
        // A later write of the same folder has a higher turn and stays until its own outcome.
        const auto it = m_unsaved.find(path);
        if (it == m_unsaved.end() || it->turn != turn)
            continue;
        switch (outcome) {
        case WriteOutcome::Written:
            m_unsaved.erase(it);
            break;
        case WriteOutcome::Failed:
            m_failed.insert(path);
            break;
        case WriteOutcome::NoDatabase:
            break; // held in memory until the file opens
        }
    }
}

void FolderViewStore::databaseOpenedAfresh()
{
    // The reader is still on the damaged file, which is gone, or never could read the file
    // that has opened at last; everything held in memory goes into the file.
    closeReader();
    openReader();
    m_failed.clear();
    queueWrites(m_unsaved.keys());
}

void FolderViewStore::flushFailedWrites()
{
    // Outcomes of the writes still on their way decide what failed.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    m_writer->enqueue([&done] { done.set_value(); });
    finished.wait();
    if (QCoreApplication::instance() && thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (m_failed.isEmpty())
        return;
    std::vector<Writer::Write> writes;
    for (const QString &path : std::as_const(m_failed)) {
        if (const auto it = m_unsaved.constFind(path); it != m_unsaved.cend())
            writes.push_back(Writer::Write::of(path, it->entry, it->unreadable, it->changedAt, true));
    }
    // There is no next write to wait for: a few more tries, each as long as the busy timeout.
    m_writer->enqueue([writer = m_writer.get(), writes = std::move(writes)] {
        WriteOutcome outcome = writer->write(writes);
        for (int attempt = 1; attempt < kClosingAttempts && outcome == WriteOutcome::Failed; ++attempt)
            outcome = writer->write(writes);
        if (outcome != WriteOutcome::Written)
            qCWarning(lcFolderViews, "%d changed folder views could not be written before closing", int(writes.size()));
    });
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
        // The outcome of its write names the old path and cannot settle this copy: it is
        // written again under the new path with the next write (the move carries a row that
        // made it; one that did not is written only then).
        const QString moved = newPath + it.key().mid(oldPath.size());
        m_unsaved.insert(moved, it.value());
        m_unsaved.remove(it.key());
        m_failed.remove(it.key());
        m_failed.insert(moved);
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

void FolderViewStore::setWriteFaultForTesting(int code)
{
    m_writer->setFault(code);
}


} // namespace wf
