#include "activity/ActivityStore.h"

#include "activity/ActivityStep.h"
#include "model/JsonCodec.h"
#include "platform/CountedText.h"
#include "platform/DatabaseFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTranslator>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <vector>

namespace wf {

WF_DEFINE_LOG(lcActivity, "activity")

namespace {

constexpr int kWriteBusyTimeoutMs = 1000;
constexpr int kPlaceItems = 2000;
constexpr int kNameItems = 500;
constexpr std::chrono::milliseconds kFirstBusyPause{50};
constexpr std::chrono::milliseconds kLongestBusyPause{1000};

const QString kFileName = QStringLiteral("Activity.sqlite");
const QString kScratchPrefix = QStringLiteral("Activity-");
const QString kJournalFolder = QStringLiteral("ActivityPending");
const QString kJournalSuffix = QStringLiteral(".jsonl");

// The layout of the first version; later versions grow it through the migrations. `files`
// and `places` hold only what is made from the entries: damage to them is mended by making
// them again.
constexpr char kActionsV0[] =
    "CREATE TABLE IF NOT EXISTS actions(id INTEGER PRIMARY KEY NOT NULL, time REAL NOT NULL, kind TEXT NOT NULL,"
    " actor TEXT NOT NULL, status TEXT NOT NULL, names TEXT NOT NULL, data BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS actions_time ON actions(time);";
constexpr char kFilesTable[] =
    "CREATE TABLE IF NOT EXISTS files(path TEXT NOT NULL, action INTEGER NOT NULL, step BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS files_path ON files(path, action);"
    "CREATE INDEX IF NOT EXISTS files_action ON files(action);";
constexpr char kActionsV2[] = "ALTER TABLE actions ADD COLUMN resolved INTEGER NOT NULL DEFAULT 0;";
constexpr char kPlacesTable[] =
    "CREATE TABLE IF NOT EXISTS places(folder TEXT NOT NULL, action INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS places_folder ON places(folder, action);"
    "CREATE INDEX IF NOT EXISTS places_action ON places(action);";
// The tables made from the entries, taken out of the schema as they are: a damaged tree
// cannot be dropped, since dropping walks its pages. The schema's version is raised with
// it, so that every other connection reads the schema again before it writes.
constexpr char kForgetDerivedTables[] = "DELETE FROM sqlite_master WHERE tbl_name IN ('files', 'places');";

constexpr char kInsertReplacing[] =
    "INSERT OR REPLACE INTO actions(id, time, kind, actor, status, names, data, resolved) VALUES(?,?,?,?,?,?,?,?)";
constexpr char kInsertNew[] =
    "INSERT INTO actions(id, time, kind, actor, status, names, data, resolved) VALUES(?,?,?,?,?,?,?,?)";
constexpr char kInsertFile[] = "INSERT INTO files VALUES(?,?,?)";
constexpr char kDropFiles[] = "DELETE FROM files WHERE action = ?";
constexpr char kInsertPlace[] = "INSERT INTO places VALUES(?,?)";
constexpr char kDropPlaces[] = "DELETE FROM places WHERE action = ?";
constexpr char kNextID[] = "SELECT max(id) + 1 FROM actions";
constexpr char kStoredData[] = "SELECT data FROM actions WHERE id = ?";

// Set statements over the indexes: the actions go first, then every files and places row of
// an action older than the oldest left (ids grow with recording time).
constexpr char kPruneByTime[] = "DELETE FROM actions WHERE time < ?";
constexpr char kPruneByCount[] =
    "DELETE FROM actions WHERE id IN (SELECT id FROM actions ORDER BY id DESC LIMIT -1 OFFSET ?)";
constexpr char kPruneOrphans[] =
    "DELETE FROM files WHERE action < coalesce((SELECT min(id) FROM actions), 9223372036854775807);"
    "DELETE FROM places WHERE action < coalesce((SELECT min(id) FROM actions), 9223372036854775807);";
constexpr char kReset[] = "DELETE FROM actions; DELETE FROM files; DELETE FROM places;";

QStringList &extraCancelledTexts()
{
    static QStringList texts;
    return texts;
}
std::mutex g_cancelledTextsMutex;

bool isBusy(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

/// Makes the file with mode 0600 before SQLite does (its logs take the file's mode), and takes
/// group and other access away from the file and logs of ours that have it: the history names
/// every path the person touched. Never through a descriptor of its own: closing one would
/// drop the locks every connection of this process holds on the file.
void keepFilesPrivate(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return;
    if (::mknodat(AT_FDCWD, native->constData(), S_IFREG | 0600, 0) == 0)
        return;
    if (errno != EEXIST) {
        // A file system that makes no files through mknod: none was there, so no connection
        // of this process holds a lock a descriptor's close could drop.
        const int made = ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (made >= 0) {
            ::close(made);
            return;
        }
    }
    for (const QByteArray &file : {*native, *native + "-wal", *native + "-shm"}) {
        struct stat st {};
        // Only the group and other bits: a file the person made read-only stays so.
        if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 077) != 0 && ::chmod(file.constData(), st.st_mode & 0700) != 0)
            qCWarning(lcActivity, "cannot make %s private: %s", file.constData(), std::strerror(errno));
    }
}

bool mayWrite(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native && ::faccessat(AT_FDCWD, native->constData(), W_OK, AT_EACCESS) == 0;
}

bool isNonEmptyFile(const QString &path)
{
    struct stat st {};
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native && ::stat(native->constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

QString localFolder(const std::optional<QString> &path)
{
    if (!path || !path->startsWith(QLatin1Char('/')))
        return {};
    return platform::deletingLastPathComponent(*path);
}

QString actorText(const ActivityActor &actor)
{
    switch (actor.which()) {
    case ActivityActor::Case::user: return QStringLiteral("user");
    case ActivityActor::Case::rule: return QStringLiteral("rule");
    case ActivityActor::Case::claude: return QStringLiteral("claude");
    case ActivityActor::Case::device: return QStringLiteral("device");
    }
    return QStringLiteral("user");
}

// One entry made ready for writing, on the caller's thread.
struct Row {
    qint64 id = 0;
    double time = 0;
    QByteArray kind;
    QByteArray actor;
    QByteArray status;
    QByteArray names;
    QByteArray data;
    bool resolved = false;
    ActivityEntry entry;
};

std::optional<Row> makeRow(const ActivityEntry &entry)
{
    std::optional<QByteArray> data = entry.toJson();
    if (!data)
        return std::nullopt;
    Row row;
    row.id = entry.id;
    row.time = double(entry.date.toMSecsSinceEpoch()) / 1000.0;
    row.kind = rawValue(entry.kind).toUtf8();
    row.actor = actorText(entry.actor).toUtf8();
    row.status = rawValue(entry.status).toUtf8();
    row.names = ActivityStore::names(entry).toUtf8();
    row.data = std::move(*data);
    row.resolved = entry.resolved.value_or(false);
    row.entry = entry;
    return row;
}

// A prepared statement that finalises itself.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)), m_rc(other.m_rc) {}
    Statement &operator=(Statement &&other) noexcept
    {
        std::swap(m_statement, other.m_statement);
        m_rc = other.m_rc;
        return *this;
    }
    int prepareResult() const { return m_rc; }
    sqlite3_stmt *get() const { return m_statement; }
    explicit operator bool() const { return m_statement; }

    Statement &bind(int i, qint64 value) { sqlite3_bind_int64(m_statement, i, value); return *this; }
    Statement &bind(int i, double value) { sqlite3_bind_double(m_statement, i, value); return *this; }
    Statement &bindText(int i, const QByteArray &text)
    {
        sqlite3_bind_text(m_statement, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bindBlob(int i, const QByteArray &bytes)
    {
        sqlite3_bind_blob(m_statement, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    /// Runs a statement that returns no rows, resets it and gives SQLITE_OK or the failure.
    int run()
    {
        const int rc = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = SQLITE_OK;
};

} // namespace

// ---------------------------------------------------------------------------------------------

class ActivityStore::Writer
{
public:
    Writer(ActivityStore *store, std::shared_ptr<Source> source, QString journalFolder);
    ~Writer();

    struct Task {
        std::optional<Row> row; ///< a save; else `job`
        bool isNew = false;
        std::function<void()> job;
    };
    void enqueue(Task task);
    /// Appends a save's line to this process's journal and queues it, under the journal lock.
    void enqueueSave(Row row, bool isNew);
    void setHeld(bool held);

    State state() const
    {
        std::lock_guard lock(m_stateMutex);
        return m_state;
    }
    QString keptAs() const
    {
        std::lock_guard lock(m_stateMutex);
        return m_keptAs;
    }
    QString reason() const
    {
        std::lock_guard lock(m_stateMutex);
        return m_reason;
    }
    std::optional<QString> takeKeptDamaged()
    {
        std::lock_guard lock(m_stateMutex);
        if (m_keptReported || m_keptAs.isEmpty())
            return std::nullopt;
        m_keptReported = true;
        return m_keptAs;
    }
    qsizetype carriedOver() const
    {
        std::lock_guard lock(m_stateMutex);
        return m_carried;
    }
    QString journalPath() const
    {
        std::lock_guard lock(m_journalMutex);
        return m_journalPath;
    }

    // Writer thread only.
    void open();
    void prune(double before, qint64 keep);
    void reset();
    void closeDatabase();
    /// A reader met damage in the file of `generation`: the whole file is checked, and what is
    /// found mended or set aside as a write that met it would.
    void checkDamageMet(int generation);

private:
    void run();
    void runTask(Task &task);

    int openDatabase();
    /// Opens a history this user may not write for reading only (newerVersion or readOnly).
    int openReadOnly();
    /// The open has ended or the file changed: readers connect again.
    void announceFile();
    /// Damage found while the file is in use: mended in place when it is confined to the
    /// tables made from the entries, else the file is set aside.
    void handleDamage(int rc);
    /// Makes `files` and `places` again from the entries when `actions` and its index are
    /// sound. True when the file was mended.
    bool rebuildDerivedTables();
    bool actionsAreSound();
    /// The entries of a damaged file that still read, by stored id: every id any way of
    /// reading finds (the time index, a scan from either end), each row then read alone.
    std::vector<std::pair<qint64, QByteArray>> readableEntries();
    /// Writes the entries a damaged file still held into the new one.
    void carryOver(const std::vector<std::pair<qint64, QByteArray>> &entries);
    void setDamaged(int rc);
    void setUnavailable(const QString &reason);
    void clearStatements();
    int exec(const char *sql);
    int userVersion(int *version);
    int pragmaValue(const char *pragma, int *value);
    int beginImmediate();
    int commit();
    void rollback();
    int migrate(int version, const std::function<int()> &body);
    int forEachEntry(const std::function<int(qint64, const ActivityEntry &)> &body);
    int insertFiles(const ActivityEntry &entry);
    int insertPlaces(const ActivityEntry &entry);
    /// Runs `schema`, prepares `insert` and adds the rows `addRows` makes for every entry that reads.
    int addRowsOfEveryEntry(const char *schema, Statement &insert, const char *insertSql,
                            int (Writer::*addRows)(const ActivityEntry &));
    int migration1();
    int migration2();
    int migration3();
    int migration4();
    int prepareStatements();

    /// Writes one save inside an open transaction. A clash of a new entry renumbers it.
    int writeRow(Row &row, bool isNew);
    /// Writes the saves given, each in a transaction of its own, waiting out a lock held by
    /// another process; after damage (mended, or the file set aside) they are tried again.
    void writeSaves(std::deque<std::pair<Row, bool>> rows);
    int writeOnce(Row &row, bool isNew);
    void renumberQueued(qint64 oldID, qint64 newID);
    void noteFailure(int rc, const char *what);
    /// Waits out a busy pause; false when the store is going and the wait should end.
    bool pauseWhileBusy(std::chrono::milliseconds &pause);
    void emptyJournalIfCaughtUp();
    bool appendToJournal(const QByteArray &line);
    void replayJournals();
    int replayJournal(const QString &file, int fd);

    ActivityStore *m_store;
    std::shared_ptr<Source> m_source;
    QString m_path;
    QString m_journalFolder;
    QThread *m_thread = nullptr;

    mutable std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    bool m_held = false;

    mutable std::mutex m_stateMutex;
    State m_state = State::opening;
    QString m_keptAs;
    QString m_reason;
    bool m_keptReported = false;
    qsizetype m_carried = 0; ///< entries of the damaged file the new one holds

    mutable std::mutex m_journalMutex;
    QString m_journalPath;
    int m_journalFd = -1;
    bool m_journalFailed = false;

    // Writer thread only.
    sqlite3 *m_db = nullptr;
    bool m_savesOn = false;
    Statement m_insertReplacing, m_insertNew, m_insertFile, m_dropFiles, m_insertPlace, m_dropPlaces, m_nextID, m_storedData;
    std::deque<std::pair<Row, bool>> m_unwritten; ///< saves that failed for a reason other than a lock
    qint64 m_largestAtOpen = 0; ///< the largest id the file held when it was opened
    QSet<int> m_loggedFailures;
};

ActivityStore::Writer::Writer(ActivityStore *store, std::shared_ptr<Source> source, QString journalFolder)
    : m_store(store)
    , m_source(std::move(source))
    , m_path(m_source->path)
    , m_journalFolder(std::move(journalFolder))
{
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("com.fenwickery.wrenfold.activity"));
    m_thread->start(QThread::LowPriority);
}

ActivityStore::Writer::~Writer()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
        m_held = false;
    }
    m_wake.notify_all();
    m_thread->wait();
    delete m_thread;
    closeDatabase();
    std::lock_guard lock(m_journalMutex);
    if (m_journalFd >= 0) {
        // A clean quit removes an emptied journal; one that still holds saves stays for the next start.
        struct stat st {};
        if (::fstat(m_journalFd, &st) == 0 && st.st_size == 0)
            ::unlink(QFile::encodeName(m_journalPath).constData());
        ::close(m_journalFd);
    }
}

void ActivityStore::Writer::enqueue(Task task)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void ActivityStore::Writer::enqueueSave(Row row, bool isNew)
{
    std::lock_guard journal(m_journalMutex);
    if (!m_journalFolder.isEmpty())
        appendToJournal(row.data);
    enqueue(Task{std::move(row), isNew, {}});
}

void ActivityStore::Writer::setHeld(bool held)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_held = held;
    }
    m_wake.notify_all();
}

void ActivityStore::Writer::run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_queueMutex);
            m_wake.wait(lock, [this] { return m_stopping || (!m_held && !m_tasks.empty()); });
            if (m_tasks.empty())
                return;
            // Taken off the queue before it runs: a renumbering rewrites only the saves behind
            // it, and the journal is emptied only after it has run.
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        runTask(task);
    }
}

void ActivityStore::Writer::runTask(Task &task)
{
    if (!task.row) {
        task.job();
        return;
    }
    std::deque<std::pair<Row, bool>> rows = std::exchange(m_unwritten, {});
    rows.emplace_back(std::move(*task.row), task.isNew);
    writeSaves(std::move(rows));
    emptyJournalIfCaughtUp();
}

// --- opening ---------------------------------------------------------------------------------

void ActivityStore::Writer::open()
{
    int rc = openDatabase();
    // Damage a migration met in the tables made from the entries is mended like any other;
    // the open then starts over on the mended file.
    if (platform::isDatabaseDamage(rc) && rebuildDerivedTables()) {
        closeDatabase();
        rc = openDatabase();
    }
    if (rc != SQLITE_OK) {
        if (platform::isDatabaseDamage(rc))
            setDamaged(rc);
        else if (m_db)
            closeDatabase();
    }
    if (m_db && m_savesOn)
        replayJournals();
    // Readers connect first: whoever sees the open ended finds the file to read.
    announceFile();
    {
        std::lock_guard lock(m_stateMutex);
        if (m_state == State::opening)
            m_state = State::usable;
    }
    QMetaObject::invokeMethod(m_store, [store = QPointer<ActivityStore>(m_store)] {
        if (store)
            Q_EMIT store->opened();
    }, Qt::QueuedConnection);
}

void ActivityStore::Writer::announceFile()
{
    m_source->generation.fetch_add(1, std::memory_order_release);
}

int ActivityStore::Writer::openDatabase()
{
    m_savesOn = false;
    if (m_path.isEmpty()) {
        setUnavailable(QStringLiteral("there is no private folder for a scratch history"));
        return SQLITE_CANTOPEN;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        setUnavailable(QStringLiteral("the folder %1 cannot be made").arg(folder));
        return SQLITE_CANTOPEN;
    }
    keepFilesPrivate(m_path);
    const std::optional<QByteArray> native = platform::nativePath(m_path);
    int rc = sqlite3_open_v2(native.value_or(QByteArray()).constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setUnavailable(QString::fromUtf8(sqlite3_errstr(rc)));
        return rc;
    }
    // A file this user may not write (its mode, its owner, a read-only mount) opens for
    // reading, and in a folder they may not write its logs cannot be made: every save would
    // fail. Such a history is only read, and the page says so.
    if (sqlite3_db_readonly(m_db, "main") == 1 || !mayWrite(folder)) {
        closeDatabase();
        return openReadOnly();
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kWriteBusyTimeoutMs);

    // Nothing that writes runs before the version is known: a newer app's file stays as it is.
    int version = 0;
    std::chrono::milliseconds pause = kFirstBusyPause;
    while (isBusy(rc = userVersion(&version)) && pauseWhileBusy(pause)) {
    }
    if (rc != SQLITE_OK) {
        if (!platform::isDatabaseDamage(rc))
            setUnavailable(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return rc;
    }
    if (version > kSchemaVersion) {
        {
            std::lock_guard lock(m_stateMutex);
            m_state = State::newerVersion;
        }
        qCWarning(lcActivity, "%s was written by a newer version (schema %d); it is only read, and saves wait in the "
                              "pending journal", qUtf8Printable(m_path), version);
        return SQLITE_OK;
    }

    pause = kFirstBusyPause;
    while (isBusy(rc = exec("PRAGMA journal_mode=WAL")) && pauseWhileBusy(pause)) {
    }
    if (rc == SQLITE_OK)
        rc = exec("PRAGMA synchronous=NORMAL");
    // The migrations the file had when it was read are done for good (its version only
    // rises): a file at the current version takes no write lock to open.
    for (int target = std::max(1, version + 1); rc == SQLITE_OK && target <= kSchemaVersion; ++target) {
        static constexpr int (Writer::*kMigrations[])() = {&Writer::migration1, &Writer::migration2,
                                                          &Writer::migration3, &Writer::migration4};
        rc = migrate(target, [this, target] { return (this->*kMigrations[target - 1])(); });
    }
    if (rc == SQLITE_OK)
        rc = prepareStatements();
    if (rc == SQLITE_OK) {
        if ((rc = sqlite3_step(m_nextID.get())) == SQLITE_ROW)
            m_largestAtOpen = sqlite3_column_int64(m_nextID.get(), 0) - 1;
        sqlite3_reset(m_nextID.get());
        rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    if (rc != SQLITE_OK) {
        if (platform::isDatabaseDamage(rc))
            return rc;
        // The file stays as it is for the next start; saves wait in the journal meanwhile.
        setUnavailable(QString::fromUtf8(sqlite3_errmsg(m_db)));
        qCWarning(lcActivity, "cannot bring %s to version %d (%s); saves are kept in the pending journal for the next "
                              "start", qUtf8Printable(m_path), kSchemaVersion, sqlite3_errstr(rc));
        return SQLITE_OK;
    }
    m_savesOn = true;
    return SQLITE_OK;
}

int ActivityStore::Writer::openReadOnly()
{
    // A log is read through its index beside it: with both there, a plain read-only
    // connection makes nothing new. Else the file is read as it stands, since an index made
    // here would take the file's read-only mode and keep even its owner from writing it later.
    const bool plain = isNonEmptyFile(m_path + QStringLiteral("-wal")) && isNonEmptyFile(m_path + QStringLiteral("-shm"));
    int rc = SQLITE_CANTOPEN;
    int version = 0;
    bool immutable = !plain;
    for (;;) {
        rc = ActivityStore::openForReading(m_path, immutable, &m_db);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, kWriteBusyTimeoutMs);
            std::chrono::milliseconds pause = kFirstBusyPause;
            while (isBusy(rc = userVersion(&version)) && pauseWhileBusy(pause)) {
            }
        }
        if (rc == SQLITE_OK || immutable)
            break;
        closeDatabase();
        immutable = true;
    }
    if (rc != SQLITE_OK) {
        // Never set aside, damaged or not: a file this user may not write is not theirs to replace.
        setUnavailable(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
        closeDatabase();
        return SQLITE_OK;
    }
    m_source->immutable = immutable;
    {
        std::lock_guard lock(m_stateMutex);
        m_state = version > kSchemaVersion ? State::newerVersion : State::readOnly;
    }
    qCWarning(lcActivity, "this user may not write %s or its folder%s; it is only read, and saves wait in the pending "
                          "journal", qUtf8Printable(m_path), immutable ? " (read as it stands, without its log)" : "");
    return SQLITE_OK;
}

// --- damage ----------------------------------------------------------------------------------

void ActivityStore::Writer::checkDamageMet(int generation)
{
    // A file only read is never set aside, and one replaced since the read is another file.
    if (!m_db || !m_savesOn || generation != m_source->generation.load(std::memory_order_acquire))
        return;
    // Pages this connection keeps from earlier reads would hide what the disk holds now.
    sqlite3_db_release_memory(m_db);
    Statement check(m_db, "PRAGMA quick_check");
    QByteArrayList findings;
    int rc = check.prepareResult();
    while (check && (rc = sqlite3_step(check.get())) == SQLITE_ROW)
        findings.append(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)));
    check = Statement();
    if (rc == SQLITE_DONE && findings == QByteArrayList{"ok"}) {
        qCInfo(lcActivity, "a read of %s met damage that a check of the whole file does not find", qUtf8Printable(m_path));
        return;
    }
    if (rc != SQLITE_DONE && !platform::isDatabaseDamage(rc)) {
        // Busy or out of memory: the check tells nothing, so a later read may ask again.
        m_source->damageToldIn.store(0);
        return;
    }
    qCWarning(lcActivity, "a read of %s met damage (%s)", qUtf8Printable(m_path),
              findings.isEmpty() ? sqlite3_errstr(rc) : findings.first().constData());
    handleDamage(platform::isDatabaseDamage(rc) ? rc : SQLITE_CORRUPT);
    // Mended in place, the file may be damaged again later and must then be told again.
    m_source->damageToldIn.store(0);
}

void ActivityStore::Writer::handleDamage(int rc)
{
    if (!rebuildDerivedTables())
        setDamaged(rc);
}

bool ActivityStore::Writer::actionsAreSound()
{
    // The table and its index alone: the other tables' damage is what may be mended.
    Statement check(m_db, "PRAGMA integrity_check(actions)");
    if (!check)
        return false;
    QByteArrayList findings;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
        findings.append(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)));
    return rc == SQLITE_DONE && findings == QByteArrayList{"ok"};
}

bool ActivityStore::Writer::rebuildDerivedTables()
{
    // Before the second migration the tables are not both there: their migrations fill them.
    int version = 0;
    if (!m_db || userVersion(&version) != SQLITE_OK || version < 2 || !actionsAreSound())
        return false;
    qCWarning(lcActivity, "%s is damaged outside its entries; its files and places tables are made again from them",
              qUtf8Printable(m_path));
    clearStatements();
    int rc = beginImmediate();
    int schemaVersion = 0;
    if (rc == SQLITE_OK)
        rc = pragmaValue("PRAGMA schema_version", &schemaVersion);
    if (rc == SQLITE_OK)
        rc = exec("PRAGMA writable_schema = ON");
    if (rc == SQLITE_OK)
        rc = exec(kForgetDerivedTables);
    if (rc == SQLITE_OK)
        rc = exec(QByteArray("PRAGMA schema_version = " + QByteArray::number(schemaVersion + 1)).constData());
    // Turned off whatever happened; this connection reads the schema afresh.
    if (const int reset = exec("PRAGMA writable_schema = RESET"); rc == SQLITE_OK)
        rc = reset;
    if (rc == SQLITE_OK)
        rc = addRowsOfEveryEntry(kFilesTable, m_insertFile, kInsertFile, &Writer::insertFiles);
    if (rc == SQLITE_OK)
        rc = addRowsOfEveryEntry(kPlacesTable, m_insertPlace, kInsertPlace, &Writer::insertPlaces);
    rc = rc == SQLITE_OK ? commit() : (rollback(), rc);
    if (rc != SQLITE_OK) {
        qCWarning(lcActivity, "cannot make the tables of %s again (%s)", qUtf8Printable(m_path), sqlite3_errstr(rc));
        return false;
    }
    // The damaged tables' pages belong to nothing now: the file is written again without them.
    std::chrono::milliseconds pause = kFirstBusyPause;
    while (isBusy(rc = exec("VACUUM")) && pauseWhileBusy(pause)) {
    }
    if (platform::isDatabaseDamage(rc))
        return false; // the damage reaches beyond the tables made again
    if (rc != SQLITE_OK)
        qCWarning(lcActivity, "cannot compact %s (%s); the damaged pages stay unused in it", qUtf8Printable(m_path),
                  sqlite3_errstr(rc));
    return prepareStatements() == SQLITE_OK;
}

std::vector<std::pair<qint64, QByteArray>> ActivityStore::Writer::readableEntries()
{
    std::vector<std::pair<qint64, QByteArray>> entries;
    if (!m_db)
        return entries;
    // A damaged page stops a scan where it lies and hides the ids it holds: the time index and
    // a scan from each end find the ids on either side of it.
    std::set<qint64> ids;
    for (const char *sql : {"SELECT id FROM actions INDEXED BY actions_time", "SELECT id FROM actions ORDER BY id",
                            "SELECT id FROM actions ORDER BY id DESC"}) {
        Statement select(m_db, sql);
        while (select && sqlite3_step(select.get()) == SQLITE_ROW)
            ids.insert(sqlite3_column_int64(select.get(), 0));
    }
    Statement read(m_db, kStoredData);
    if (!read)
        return entries;
    for (const qint64 id : ids) {
        read.bind(1, id);
        if (sqlite3_step(read.get()) == SQLITE_ROW)
            entries.emplace_back(id, QByteArray(static_cast<const char *>(sqlite3_column_blob(read.get(), 0)),
                                                sqlite3_column_bytes(read.get(), 0)));
        sqlite3_reset(read.get());
    }
    qCInfo(lcActivity, "%zu of the %zu entries found in the damaged file still read", entries.size(), ids.size());
    return entries;
}

void ActivityStore::Writer::carryOver(const std::vector<std::pair<qint64, QByteArray>> &entries)
{
    if (!m_savesOn || entries.empty())
        return;
    int rc = beginImmediate();
    qsizetype carried = 0;
    for (const auto &[id, data] : entries) {
        if (rc != SQLITE_OK)
            break;
        // A row that does not decode stays in the kept copy only.
        auto entry = ActivityEntry::fromJson(data);
        if (!entry)
            continue;
        entry->id = id;
        std::optional<Row> row = makeRow(*entry);
        if (!row)
            continue;
        rc = writeRow(*row, false);
        ++carried;
    }
    rc = rc == SQLITE_OK ? commit() : (rollback(), rc);
    if (rc != SQLITE_OK) {
        noteFailure(rc, "carry the entries of the damaged file over");
        return;
    }
    qCInfo(lcActivity, "carried %lld entries of the damaged file over", qint64(carried));
    std::lock_guard lock(m_stateMutex);
    m_carried = carried;
}

void ActivityStore::Writer::setDamaged(int rc)
{
    qCWarning(lcActivity, "%s is damaged (%s)", qUtf8Printable(m_path), sqlite3_errstr(rc));
    // Kept while the connection is still open, so that closing cannot fold the log into it.
    const QString kept = platform::keepDamagedDatabase(m_path);
    if (kept.isEmpty()) {
        closeDatabase();
        setUnavailable(QStringLiteral("the damaged file could not be kept aside"));
        return;
    }
    const std::vector<std::pair<qint64, QByteArray>> readable = readableEntries();
    closeDatabase();
    platform::removeDatabaseFiles(m_path);
    {
        std::lock_guard lock(m_stateMutex);
        m_state = State::keptDamaged;
        m_keptAs = kept;
        m_keptReported = false;
        m_reason.clear();
    }
    if (const int again = openDatabase(); again != SQLITE_OK) {
        closeDatabase();
        setUnavailable(QString::fromUtf8(sqlite3_errstr(again)));
    } else {
        carryOver(readable);
    }
    announceFile();
    QMetaObject::invokeMethod(m_store, [store = QPointer<ActivityStore>(m_store)] {
        if (store)
            Q_EMIT store->damagedFileKept();
    }, Qt::QueuedConnection);
}

void ActivityStore::Writer::setUnavailable(const QString &reason)
{
    qCWarning(lcActivity, "cannot use %s: %s; this run keeps its history in memory and in the pending journal",
              qUtf8Printable(m_path), qUtf8Printable(reason));
    std::lock_guard lock(m_stateMutex);
    m_state = State::unavailable;
    m_reason = reason;
}

void ActivityStore::Writer::clearStatements()
{
    for (Statement *s : {&m_insertReplacing, &m_insertNew, &m_insertFile, &m_dropFiles, &m_insertPlace, &m_dropPlaces,
                         &m_nextID, &m_storedData})
        *s = Statement();
}

void ActivityStore::Writer::closeDatabase()
{
    clearStatements();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_savesOn = false;
}

int ActivityStore::Writer::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

int ActivityStore::Writer::userVersion(int *version) { return pragmaValue("PRAGMA user_version", version); }

int ActivityStore::Writer::pragmaValue(const char *pragma, int *value)
{
    Statement statement(m_db, pragma);
    if (statement.prepareResult() != SQLITE_OK)
        return statement.prepareResult();
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW)
        return rc;
    *value = sqlite3_column_int(statement.get(), 0);
    return SQLITE_OK;
}

bool ActivityStore::Writer::pauseWhileBusy(std::chrono::milliseconds &pause)
{
    std::unique_lock lock(m_queueMutex);
    const bool stopping = m_wake.wait_for(lock, pause, [this] { return m_stopping; });
    pause = std::min(pause * 2, kLongestBusyPause);
    return !stopping;
}

int ActivityStore::Writer::beginImmediate()
{
    // Another process may hold the write lock for long (a big save, a migration, a person's
    // sqlite3): wait for it with a growing pause, for as long as the store lives.
    std::chrono::milliseconds pause = kFirstBusyPause;
    int rc;
    while (isBusy(rc = exec("BEGIN IMMEDIATE")) && pauseWhileBusy(pause)) {
    }
    return rc;
}

int ActivityStore::Writer::commit()
{
    std::chrono::milliseconds pause = kFirstBusyPause;
    int rc;
    while (isBusy(rc = exec("COMMIT")) && pauseWhileBusy(pause)) {
    }
    if (rc != SQLITE_OK)
        rollback();
    return rc;
}

void ActivityStore::Writer::rollback()
{
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
}

// --- migrations ------------------------------------------------------------------------------

int ActivityStore::Writer::migrate(int version, const std::function<int()> &body)
{
    int rc = beginImmediate();
    if (rc != SQLITE_OK)
        return rc;
    // Checked inside the transaction: when both processes open the file together, the second
    // finds the first's work done.
    int current = 0;
    rc = userVersion(&current);
    if (rc == SQLITE_OK && current >= version)
        return commit();
    if (rc == SQLITE_OK)
        rc = body();
    if (rc == SQLITE_OK)
        rc = exec(QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData());
    if (rc == SQLITE_OK)
        return commit();
    rollback();
    return rc;
}

int ActivityStore::Writer::forEachEntry(const std::function<int(qint64, const ActivityEntry &)> &body)
{
    Statement select(m_db, "SELECT id, data FROM actions");
    if (select.prepareResult() != SQLITE_OK)
        return select.prepareResult();
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(select.get(), 1));
        const int size = sqlite3_column_bytes(select.get(), 1);
        // A row that does not decode is left exactly as it is.
        const auto entry = ActivityEntry::fromJson(QByteArrayView(bytes, size));
        if (!entry)
            continue;
        if (const int bodyRc = body(id, *entry); bodyRc != SQLITE_OK)
            return bodyRc;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int ActivityStore::Writer::insertFiles(const ActivityEntry &entry)
{
    for (const auto &[path, step] : ActivityStep::steps(entry)) {
        const std::optional<QByteArray> json = step.toJson();
        if (!json)
            continue;
        if (const int rc = m_insertFile.bindText(1, path.toUtf8()).bind(2, entry.id).bindBlob(3, *json).run(); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int ActivityStore::Writer::insertPlaces(const ActivityEntry &entry)
{
    for (const QString &folder : ActivityStore::folders(entry)) {
        if (const int rc = m_insertPlace.bindText(1, folder.toUtf8()).bind(2, entry.id).run(); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int ActivityStore::Writer::addRowsOfEveryEntry(const char *schema, Statement &insert, const char *insertSql,
                                               int (Writer::*addRows)(const ActivityEntry &))
{
    int rc = exec(schema);
    if (rc != SQLITE_OK)
        return rc;
    insert = Statement(m_db, insertSql);
    if ((rc = insert.prepareResult()) != SQLITE_OK)
        return rc;
    // Rows are read by their stored id; the entry's own id is the same in every file we wrote.
    return forEachEntry([this, addRows](qint64 id, const ActivityEntry &entry) {
        ActivityEntry stored = entry;
        stored.id = id;
        return (this->*addRows)(stored);
    });
}

int ActivityStore::Writer::migration1()
{
    const int rc = exec(kActionsV0);
    return rc != SQLITE_OK ? rc : addRowsOfEveryEntry(kFilesTable, m_insertFile, kInsertFile, &Writer::insertFiles);
}

int ActivityStore::Writer::migration2()
{
    const int rc = exec(kActionsV2);
    return rc != SQLITE_OK ? rc : addRowsOfEveryEntry(kPlacesTable, m_insertPlace, kInsertPlace, &Writer::insertPlaces);
}

int ActivityStore::Writer::migration3()
{
    const QStringList cancelled = ActivityStore::cancelledTexts();
    Statement update(m_db, "UPDATE actions SET status = ?, data = ? WHERE id = ?");
    if (update.prepareResult() != SQLITE_OK)
        return update.prepareResult();
    return forEachEntry([&](qint64 id, const ActivityEntry &stored) {
        ActivityEntry entry = stored;
        bool changed = false;
        for (ActivityItem &item : entry.items) {
            if (!item.cancelled && item.failed && cancelled.contains(*item.failed)) {
                item.cancelled = true;
                changed = true;
            }
            if (item.from && item.from->startsWith(QLatin1Char('/')) && localFolder(item.from) == QLatin1String("/")) {
                item.from.reset();
                changed = true;
            }
        }
        if (!changed)
            return SQLITE_OK;
        if (entry.status != ActivityStatus::undone)
            entry.status = entry.derivedStatus();
        const std::optional<QByteArray> json = entry.toJson();
        if (!json)
            return SQLITE_OK;
        return update.bindText(1, rawValue(entry.status).toUtf8()).bindBlob(2, *json).bind(3, id).run();
    });
}

int ActivityStore::Writer::migration4()
{
    Statement update(m_db, "UPDATE actions SET names = ? WHERE id = ?");
    if (update.prepareResult() != SQLITE_OK)
        return update.prepareResult();
    return forEachEntry([&](qint64 id, const ActivityEntry &entry) {
        return update.bindText(1, ActivityStore::names(entry).toUtf8()).bind(2, id).run();
    });
}

int ActivityStore::Writer::prepareStatements()
{
    const std::pair<Statement *, const char *> statements[] = {
        {&m_insertReplacing, kInsertReplacing}, {&m_insertNew, kInsertNew}, {&m_insertFile, kInsertFile},
        {&m_dropFiles, kDropFiles},             {&m_insertPlace, kInsertPlace}, {&m_dropPlaces, kDropPlaces},
        {&m_nextID, kNextID},                   {&m_storedData, kStoredData},
    };
    for (const auto &[statement, sql] : statements) {
        *statement = Statement(m_db, sql);
        if (statement->prepareResult() != SQLITE_OK)
            return statement->prepareResult();
    }
    return SQLITE_OK;
}

// --- saving ----------------------------------------------------------------------------------

int ActivityStore::Writer::writeRow(Row &row, bool isNew)
{
    int rc;
    if (isNew) {
        // The actions row first: a clash must be found before any files or places row of
        // the other process's entry is touched.
        const auto bindRow = [&](Statement &insert) -> Statement & {
            return insert.bind(1, row.id).bind(2, row.time).bindText(3, row.kind).bindText(4, row.actor)
                .bindText(5, row.status).bindText(6, row.names).bindBlob(7, row.data).bind(8, qint64(row.resolved));
        };
        // An entry recorded before the open ended could not take its id above the file's: it
        // is stored as if its id were taken, so that ids keep growing with recording time.
        rc = row.id <= m_largestAtOpen ? SQLITE_CONSTRAINT_PRIMARYKEY : bindRow(m_insertNew).run();
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
            if (sqlite3_step(m_nextID.get()) != SQLITE_ROW) {
                rc = sqlite3_errcode(m_db);
                sqlite3_reset(m_nextID.get());
                return rc;
            }
            const qint64 newID = sqlite3_column_int64(m_nextID.get(), 0);
            sqlite3_reset(m_nextID.get());
            const qint64 oldID = row.id;
            ActivityEntry entry = row.entry;
            entry.id = newID;
            std::optional<Row> renamed = makeRow(entry);
            if (!renamed)
                return SQLITE_OK;
            row = std::move(*renamed);
            rc = bindRow(m_insertNew).run();
            if (rc != SQLITE_OK)
                return rc;
            qCInfo(lcActivity, "the id %lld was taken, or below the file's when it opened; the action is stored as %lld",
                   oldID, newID);
            renumberQueued(oldID, newID);
            QMetaObject::invokeMethod(m_store, [store = QPointer<ActivityStore>(m_store), oldID, newID] {
                if (store)
                    Q_EMIT store->renumbered(oldID, newID);
            }, Qt::QueuedConnection);
        } else if (rc != SQLITE_OK) {
            return rc;
        }
        if ((rc = m_dropFiles.bind(1, row.id).run()) != SQLITE_OK || (rc = insertFiles(row.entry)) != SQLITE_OK)
            return rc;
        if ((rc = m_dropPlaces.bind(1, row.id).run()) != SQLITE_OK)
            return rc;
        return insertPlaces(row.entry);
    }
    if ((rc = m_dropFiles.bind(1, row.id).run()) != SQLITE_OK || (rc = insertFiles(row.entry)) != SQLITE_OK)
        return rc;
    if ((rc = m_dropPlaces.bind(1, row.id).run()) != SQLITE_OK || (rc = insertPlaces(row.entry)) != SQLITE_OK)
        return rc;
    return m_insertReplacing.bind(1, row.id).bind(2, row.time).bindText(3, row.kind).bindText(4, row.actor)
        .bindText(5, row.status).bindText(6, row.names).bindBlob(7, row.data).bind(8, qint64(row.resolved)).run();
}

int ActivityStore::Writer::writeOnce(Row &row, bool isNew)
{
    int rc = beginImmediate();
    if (rc == SQLITE_OK)
        rc = writeRow(row, isNew);
    if (rc == SQLITE_OK)
        return commit();
    rollback();
    return rc;
}

void ActivityStore::Writer::writeSaves(std::deque<std::pair<Row, bool>> rows)
{
    // Without a usable file the saves are dropped here: the journal, which is then never
    // emptied, keeps them for a start that can write the file.
    if (!m_savesOn)
        return;
    bool damageHandled = false;
    while (!rows.empty()) {
        auto &[row, isNew] = rows.front();
        int rc = writeOnce(row, isNew);
        if (platform::isDatabaseDamage(rc) && !damageHandled) {
            damageHandled = true;
            handleDamage(rc);
            if (!m_savesOn)
                break;
            continue;
        }
        if (rc != SQLITE_OK) {
            // Busy only when the store is going; the rest is a real failure. Either way the
            // save stays in the journal and is tried again with the next one.
            if (!isBusy(rc))
                noteFailure(rc, "save an action");
            m_unwritten.push_back(std::move(rows.front()));
        }
        rows.pop_front();
    }
    for (auto &rest : rows)
        m_unwritten.push_back(std::move(rest));
}

void ActivityStore::Writer::renumberQueued(qint64 oldID, qint64 newID)
{
    const auto renumber = [&](Row &row) {
        ActivityEntry entry = row.entry;
        bool changed = false;
        for (auto *field : {&entry.undoes, &entry.undoneBy}) {
            if (*field == oldID) {
                *field = newID;
                changed = true;
            }
        }
        if (entry.id == oldID) {
            entry.id = newID;
            changed = true;
        }
        if (changed) {
            if (std::optional<Row> remade = makeRow(entry))
                row = std::move(*remade);
        }
    };
    std::lock_guard lock(m_queueMutex);
    for (Task &task : m_tasks) {
        if (task.row)
            renumber(*task.row);
    }
    for (auto &[row, isNew] : m_unwritten)
        renumber(row);
}

void ActivityStore::Writer::noteFailure(int rc, const char *what)
{
    if (m_loggedFailures.contains(rc & 0xff))
        return;
    m_loggedFailures.insert(rc & 0xff);
    // A rollback clears the connection's message: then SQLite's text of the result says why.
    const bool hasMessage = m_db && sqlite3_errcode(m_db) != SQLITE_OK;
    qCWarning(lcActivity, "cannot %s in %s (%s); it stays in the pending journal and is tried again with the next save",
              what, qUtf8Printable(m_path), hasMessage ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
}

void ActivityStore::Writer::prune(double before, qint64 keep)
{
    if (!m_savesOn)
        return;
    int rc = beginImmediate();
    if (rc == SQLITE_OK) {
        Statement byTime(m_db, kPruneByTime);
        Statement byCount(m_db, kPruneByCount);
        rc = byTime.prepareResult() != SQLITE_OK ? byTime.prepareResult() : byTime.bind(1, before).run();
        if (rc == SQLITE_OK)
            rc = byCount.prepareResult() != SQLITE_OK ? byCount.prepareResult() : byCount.bind(1, keep).run();
        if (rc == SQLITE_OK)
            rc = exec(kPruneOrphans);
        rc = rc == SQLITE_OK ? commit() : (rollback(), rc);
    }
    if (platform::isDatabaseDamage(rc))
        handleDamage(rc);
    else if (rc != SQLITE_OK && !isBusy(rc))
        noteFailure(rc, "prune the history");
}

void ActivityStore::Writer::reset()
{
    if (!m_savesOn)
        return;
    int rc = beginImmediate();
    if (rc == SQLITE_OK)
        rc = exec(kReset);
    rc = rc == SQLITE_OK ? commit() : (rollback(), rc);
    if (platform::isDatabaseDamage(rc))
        handleDamage(rc);
    else if (rc != SQLITE_OK && !isBusy(rc))
        noteFailure(rc, "clear the history");
}

// --- the pending journal ---------------------------------------------------------------------

bool ActivityStore::Writer::appendToJournal(const QByteArray &line)
{
    if (m_journalFd < 0 && !m_journalFailed) {
        if (platform::ensurePrivateDir(m_journalFolder)) {
            const QString name = QStringLiteral("%1-%2%3")
                                     .arg(::getpid())
                                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                     .arg(kJournalSuffix);
            const QString path = m_journalFolder + QLatin1Char('/') + name;
            const int fd = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
            // Held for the life of the process: a journal that can be locked belongs to a process that is gone.
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_journalFd = fd;
                m_journalPath = path;
            } else if (fd >= 0) {
                ::close(fd);
                ::unlink(QFile::encodeName(path).constData());
            }
        }
        if (m_journalFd < 0) {
            m_journalFailed = true;
            qCWarning(lcActivity, "cannot write the pending journal in %s (%s); saves not yet written would be lost in a crash",
                      qUtf8Printable(m_journalFolder), std::strerror(errno));
        }
    }
    if (m_journalFd < 0)
        return false;
    // One write(2) per save, so that a crash leaves whole lines and at most a last partial one.
    QByteArray bytes = line;
    bytes.append('\n');
    const ssize_t written = ::write(m_journalFd, bytes.constData(), size_t(bytes.size()));
    return written == bytes.size();
}

void ActivityStore::Writer::emptyJournalIfCaughtUp()
{
    std::lock_guard journal(m_journalMutex);
    if (m_journalFd < 0 || !m_savesOn || !m_unwritten.empty())
        return;
    {
        std::lock_guard queue(m_queueMutex);
        if (std::any_of(m_tasks.begin(), m_tasks.end(), [](const Task &task) { return task.row.has_value(); }))
            return;
    }
    if (::ftruncate(m_journalFd, 0) != 0)
        qCWarning(lcActivity, "cannot empty the pending journal %s: %s", qUtf8Printable(m_journalPath), std::strerror(errno));
}

void ActivityStore::Writer::replayJournals()
{
    DIR *listing = ::opendir(QFile::encodeName(m_journalFolder).constData());
    if (!listing)
        return;
    QStringList names;
    while (const dirent *item = ::readdir(listing)) {
        const QString name = QFile::decodeName(item->d_name);
        if (name.endsWith(kJournalSuffix))
            names.append(name);
    }
    ::closedir(listing);
    const QString own = QFileInfo(journalPath()).fileName();
    for (const QString &name : std::as_const(names)) {
        if (name == own)
            continue;
        const QString file = m_journalFolder + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        // Locked: its process still runs. Unlinked meanwhile: another store replayed it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        const int rc = replayJournal(file, fd);
        ::close(fd);
        if (platform::isDatabaseDamage(rc)) {
            handleDamage(rc);
            return;
        }
    }
}

int ActivityStore::Writer::replayJournal(const QString &file, int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    std::vector<Row> rows;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty())
            continue;
        const auto entry = ActivityEntry::fromJson(line);
        std::optional<Row> row = entry ? makeRow(*entry) : std::nullopt;
        if (!row) {
            // A last line cut short by the crash is only a save that never returned.
            if (i == lines.size() - 1)
                continue;
            const auto kept = platform::renameNoReplace(file, file + QStringLiteral(".unreadable"));
            qCWarning(lcActivity, "a line of the pending journal %s does not read; %s", qUtf8Printable(file),
                      kept ? "kept it as .unreadable" : "left it where it is");
            return SQLITE_OK;
        }
        rows.push_back(std::move(*row));
    }
    if (!rows.empty()) {
        int rc = beginImmediate();
        for (Row &row : rows) {
            if (rc != SQLITE_OK)
                break;
            // A stored row of that id that holds another action (another process's, with the
            // same id) is not replaced: the replayed one is stored as a new action.
            bool otherAction = false;
            m_storedData.bind(1, row.id);
            if (sqlite3_step(m_storedData.get()) == SQLITE_ROW) {
                const auto stored = ActivityEntry::fromJson(QByteArrayView(
                    static_cast<const char *>(sqlite3_column_blob(m_storedData.get(), 0)),
                    sqlite3_column_bytes(m_storedData.get(), 0)));
                otherAction = stored && stored->date != row.entry.date;
            }
            sqlite3_reset(m_storedData.get());
            rc = writeRow(row, otherAction);
        }
        rc = rc == SQLITE_OK ? commit() : (rollback(), rc);
        if (rc != SQLITE_OK) {
            noteFailure(rc, "replay a pending journal");
            return rc;
        }
        qCInfo(lcActivity, "replayed %zu saves from the pending journal %s", rows.size(), qUtf8Printable(file));
    }
    ::unlink(QFile::encodeName(file).constData());
    return SQLITE_OK;
}

// --- the store -------------------------------------------------------------------------------

QUrl ActivityStore::defaultURL()
{
    return platform::fileUrl(platform::dataDir() + QLatin1Char('/') + kFileName);
}

ActivityStore::ActivityStore(const std::optional<QUrl> &url, QObject *parent)
    : QObject(parent)
{
    QString journalFolder;
    if (url && !url->isEmpty()) {
        m_path = platform::canonicalPath(platform::localPathOrEmpty(*url));
        journalFolder = platform::deletingLastPathComponent(m_path) + QLatin1Char('/') + kJournalFolder;
    } else {
        // A scratch history lives and dies with its store: nothing of it is worth replaying.
        m_scratch = platform::makeScratchDatabasePath(kScratchPrefix);
        m_path = m_scratch;
    }
    m_source = std::make_shared<Source>();
    m_source->path = m_path;
    m_writer = std::make_unique<Writer>(this, m_source, journalFolder);
    // Queued like any write: the check runs on the writer's own connection, in turn.
    m_source->damageMet = [writer = m_writer.get()](int generation) {
        writer->enqueue({std::nullopt, false, [writer, generation] { writer->checkDamageMet(generation); }});
    };
    // Opened on the writer thread: another process's write lock may be held for long. The
    // saves queued meanwhile run after the open.
    m_writer->enqueue({std::nullopt, false, [writer = m_writer.get()] { writer->open(); }});
    m_reader = std::unique_ptr<Reader>(new Reader(m_source));
}

ActivityStore::~ActivityStore()
{
    {
        // A worker's reader may outlive the store: from here on its damage tells no one.
        std::lock_guard lock(m_source->damageMutex);
        m_source->damageMet = nullptr;
    }
    m_reader.reset();
    m_writer.reset();
    if (!m_scratch.isEmpty())
        platform::removeDatabaseFiles(m_scratch);
}

QString ActivityStore::path() const { return m_path; }
ActivityStore::State ActivityStore::state() const { return m_writer->state(); }
QString ActivityStore::keptAs() const { return m_writer->keptAs(); }
QString ActivityStore::unavailableReason() const { return m_writer->reason(); }
std::optional<QString> ActivityStore::takeKeptDamaged() { return m_writer->takeKeptDamaged(); }
qsizetype ActivityStore::carriedOver() const { return m_writer->carriedOver(); }
QString ActivityStore::pendingJournalPath() const { return m_writer->journalPath(); }

QString ActivityStore::pendingJournalFolder() const
{
    return m_scratch.isEmpty() ? platform::deletingLastPathComponent(m_path) + QLatin1Char('/') + kJournalFolder : QString();
}

QString ActivityStore::keptDamagedNotice(const QString &keptName, qsizetype carried)
{
    if (carried < 1)
        return tr("The Activity history couldn’t be read. It was kept as “%1” and a new history was started.",
                  "Activity history: a damaged file was set aside; the placeholder is its file name")
            .arg(keptName);
    //: Activity history: a damaged file was set aside and what still read of it went on; the placeholder is its file name
    return tr("The Activity history couldn’t be read. It was kept as “%1”.").arg(keptName) + u' '
        //: Activity history: how many actions of a damaged file the new history holds; plural-aware
        + platform::countedText("ActivityStore", "%n of its actions were carried over into a new history.",
                                "1 of its actions was carried over into a new history.", carried);
}

void ActivityStore::enqueueSave(const ActivityEntry &entry, bool isNew)
{
    std::optional<Row> row = makeRow(entry);
    if (!row) {
        qCWarning(lcActivity, "action %lld cannot be encoded; it is not saved", entry.id);
        return;
    }
    m_writer->enqueueSave(std::move(*row), isNew);
}

void ActivityStore::save(const ActivityEntry &entry) { enqueueSave(entry, false); }
void ActivityStore::saveNew(const ActivityEntry &entry) { enqueueSave(entry, true); }

void ActivityStore::prune(const QDateTime &before, qint64 keep)
{
    const double cutOff = double(before.toMSecsSinceEpoch()) / 1000.0;
    m_writer->enqueue({std::nullopt, false, [writer = m_writer.get(), cutOff, keep] { writer->prune(cutOff, keep); }});
}

void ActivityStore::reset()
{
    m_writer->enqueue({std::nullopt, false, [writer = m_writer.get()] { writer->reset(); }});
}

void ActivityStore::waitForWrites()
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    m_writer->enqueue({std::nullopt, false, [&done] { done.set_value(); }});
    finished.wait();
}

bool ActivityStore::waitForWrites(std::chrono::milliseconds limit)
{
    // Shared: the task may run after this call gave up waiting.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    m_writer->enqueue({std::nullopt, false, [done] { done->set_value(); }});
    return finished.wait_for(limit) == std::future_status::ready;
}

std::unique_ptr<ActivityStore::Reader> ActivityStore::openReader() const { return std::unique_ptr<Reader>(new Reader(m_source)); }

QFuture<void> ActivityStore::writesDrained()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_writer->enqueue({std::nullopt, false, [promise] { promise->finish(); }});
    return future;
}

void ActivityStore::setWriterHeldForTesting(bool held) { m_writer->setHeld(held); }

QStringList ActivityStore::folders(const ActivityEntry &entry)
{
    QStringList out;
    QSet<QString> seen;
    const auto add = [&](const QString &folder) {
        if (!folder.isEmpty() && !seen.contains(folder)) {
            seen.insert(folder);
            out.append(folder);
        }
    };
    const qsizetype count = std::min<qsizetype>(entry.items.size(), kPlaceItems);
    for (qsizetype i = 0; i < count; ++i) {
        add(localFolder(entry.items[i].from));
        add(localFolder(entry.items[i].to));
    }
    if (entry.place && entry.place->startsWith(QLatin1Char('/')))
        add(*entry.place);
    return out;
}

QString ActivityStore::names(const ActivityEntry &entry)
{
    QStringList parts{entry.place.value_or(QString()), entry.sourceApp.value_or(QString())};
    QSet<QString> fromFolders;
    const qsizetype count = std::min<qsizetype>(entry.items.size(), kNameItems);
    for (qsizetype i = 0; i < count; ++i) {
        const ActivityItem &item = entry.items[i];
        parts.append(item.name);
        if (!item.from)
            continue;
        if (const QString oldName = platform::lastPathComponent(*item.from); oldName != item.name)
            parts.append(oldName);
        if (const QString folder = localFolder(item.from); !folder.isEmpty() && !fromFolders.contains(folder)) {
            fromFolders.insert(folder);
            parts.append(folder);
        }
    }
    parts.removeAll(QString());
    return foldedText(parts.join(QLatin1Char('\n')));
}

QString ActivityStore::foldedText(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

QStringList ActivityStore::cancelledTexts()
{
    static const QStringList shipped = [] {
        QStringList texts{QStringLiteral("Cancelled")};
        // The catalogues the app ships, translated in the context that writes the text.
        const QString appDir = QCoreApplication::applicationDirPath();
        for (const QString &folder : {appDir + QStringLiteral("/translations"),
                                      appDir + QStringLiteral("/../share/wrenfold/translations")}) {
            const QDir dir(folder);
            for (const QString &name : dir.entryList({QStringLiteral("*.qm")}, QDir::Files)) {
                QTranslator translator;
                if (!translator.load(dir.filePath(name)))
                    continue;
                const QString text = translator.translate("wf::FileTransferService", "Cancelled");
                if (!text.isEmpty() && !texts.contains(text))
                    texts.append(text);
            }
        }
        return texts;
    }();
    std::lock_guard lock(g_cancelledTextsMutex);
    return shipped + extraCancelledTexts();
}

void ActivityStore::setExtraCancelledTextsForTesting(const QStringList &texts)
{
    std::lock_guard lock(g_cancelledTextsMutex);
    extraCancelledTexts() = texts;
}

} // namespace wf
