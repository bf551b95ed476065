/*
 * Keeps one file-name index in memory and on disk: a start takes the saved file or walks the
 * roots, and later walks, scope changes and a stop swap or trim that index. The working copy
 * belongs to the store's thread; readers on other threads get an immutable snapshot, swapped in
 * under a mutex with each report. Walks run as pool jobs awaited by coroutines, so the store or
 * its state may have changed by the time one resumes. A generation counter raised by builds,
 * refreshes, scope changes and stops tells a coroutine that its result is stale. The change stream
 * has to be stopped before the index is replaced and started again afterwards.
 */
#include "search/IndexStore.h"

#include "platform/Log.h"
#include "platform/ThreadPools.h"
#include "platform/VolumeIdentity.h"
#include "search/IndexCrawler.h"
#include "search/WholeDiskEvents.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <algorithm>

WF_DEFINE_LOG(lcIndexStore, "index.store")

namespace wf {

namespace {

using namespace std::chrono_literals;

constexpr auto kSaveInterval = 30s;
constexpr auto kLargeSaveInterval = 600s;
constexpr auto kShortestSaveDelay = 2s;
constexpr qint64 kRefreshAfterSeconds = 86'400;
// Key of the one change counter in the saved metadata; canCatchUp() refuses a file without it.
const QString kHost = QStringLiteral("host");

const char *failureName(FileIndexFile::Failure failure)
{
    switch (failure) {
    case FileIndexFile::Failure::unreadable: return "unreadable";
    case FileIndexFile::Failure::wrongFormat: return "in another format";
    case FileIndexFile::Failure::damaged: return "damaged";
    }
    return "unusable";
}

QSet<QString> rootSet(const QStringList &roots)
{
    return QSet<QString>(roots.begin(), roots.end());
}

} // namespace

IndexStore::IndexStore(IndexScope scope, QString fileURL, StatusCallback onStatus)
    : IndexStore(std::move(scope), std::move(fileURL), std::move(onStatus), Options())
{
}

IndexStore::IndexStore(IndexScope scope, QString fileURL, StatusCallback onStatus, Options options)
    : m_scope(std::move(scope))
    , m_fileURL(std::move(fileURL))
    , m_onStatus(std::move(onStatus))
    , m_options(std::move(options))
{
    // Only callbacks left empty are filled in, so a caller's own stay. The thread count is held to
    // 1 to 8: 16 hardware threads give 8.
    if (!m_options.crawl) {
        m_options.crawl = [](const IndexScope &scope) {
            return IndexCrawler::walk(scope, std::clamp(QThread::idealThreadCount(), 1, 8), {}, 0.4, {},
                                      IndexCrawler::Priority::utility);
        };
    }
    if (!m_options.volumeIdentity)
        m_options.volumeIdentity = [](const QString &root) { return platform::volumeIdentity(root); };
    if (!m_options.time)
        m_options.time = platform::TimeSource::system();
}

// The crawl callback stays empty here, so the operations that could reach it return early on
// m_fake or on the stopped state.
IndexStore::IndexStore() : m_fake(true) { }

// Writes no file, so changes still waiting for the save timer are kept only if stop() ran first. A
// virtual call in a destructor runs this class's stopStream(), not an override in a derived class.
IndexStore::~IndexStore()
{
    stopStream();
}

std::shared_ptr<const FileIndex> IndexStore::snapshot() const
{
    std::lock_guard guard(m_publishedLock);
    return m_published;
}

IndexStore::Status IndexStore::status() const
{
    std::lock_guard guard(m_publishedLock);
    return m_publishedStatus;
}

// The copy is made before the lock is taken, so readers wait only for a pointer swap. The signal
// goes out after the lock is released, because a directly connected slot that calls snapshot()
// would otherwise block on the same mutex. The exchange empties the folder list, so the next
// publish names none unless a new batch fills it.
void IndexStore::publish()
{
    auto copy = std::make_shared<const FileIndex>(m_index); // shares every column: O(1)
    {
        std::lock_guard guard(m_publishedLock);
        m_published = std::move(copy);
        m_publishedStatus = {m_state, qint64(m_index.count()) - m_index.removedCount};
    }
    Q_EMIT published(std::exchange(m_publishedFolders, {}));
}

// Publishes before the callback runs, so a callback that asks for snapshot() or status() sees the
// state it is told about.
void IndexStore::report(State state)
{
    m_state = state;
    publish();
    if (m_onStatus)
        m_onStatus(state, qint64(m_index.count()) - m_index.removedCount);
}

QCoro::Task<> IndexStore::start()
{
    if (m_fake || m_state != State::stopped)
        co_return;
    std::expected<FileIndexFile::Contents, FileIndexFile::Failure> contents = FileIndexFile::read(m_fileURL);
    if (!contents) {
        // A file that does not exist is an ordinary first start and is not logged.
        if (contents.error() != FileIndexFile::Failure::unreadable || QFile::exists(m_fileURL))
            qCInfo(lcIndexStore) << "the saved index is" << failureName(contents.error()) << "and is built anew";
        QCoro::Task<> building = build();
        co_await building;
        co_return;
    }
    if (!canCatchUp(contents->metadata)) {
        qCInfo(lcIndexStore) << "the saved index was made for another scope, volume or fold, and is built anew";
        QCoro::Task<> building = build();
        co_await building;
        co_return;
    }
    const QPointer<IndexStore> self(this);
    // Only the index is moved out; the metadata in `contents` is still read below.
    m_index = std::move(contents->index);
    m_lastEventID = contents->metadata.eventIDs.value(kHost);
    m_walkedAt = contents->metadata.walkedAt;
    // What changed while the app was away is found by the first sweep, which lists again every
    // folder whose time differs or falls near the save; the sample check follows it.
    m_previousSweepStart = contents->metadata.savedAt.toSecsSinceEpoch();
    m_sampleOwed = true;
    const QSet<QString> savedRoots = rootSet(contents->metadata.scope.roots);
    removeRoots(savedRoots - rootSet(m_scope.roots));
    report(State::catchingUp);
    startStream();
    // Loops over a copy, since setScope() may replace the roots while a walk is awaited.
    for (const QString &root : QStringList(m_scope.roots)) {
        if (savedRoots.contains(root))
            continue;
        QCoro::Task<> walking = walkRoot(root);
        co_await walking;
        if (!self || m_state == State::stopped)
            co_return;
    }
    // With the default limit, 200,000 rows are walked again at start however recent the file,
    // while 400,000 rows walked two hours ago are left to the sweep.
    const bool small = qint64(m_index.count()) < m_options.alwaysWalkBelow;
    const bool old = m_walkedAt.secsTo(m_options.wallClock()) > kRefreshAfterSeconds;
    if (small || old) {
        QCoro::Task<> refreshing = walk();
        co_await refreshing;
    }
}

bool IndexStore::canCatchUp(const FileIndexFile::Metadata &metadata) const
{
    if (metadata.scope.includesEverything != m_scope.includesEverything || !metadata.eventIDs.contains(kHost))
        return false;
    // Names folded by other Unicode tables would disagree with the words typed now.
    if (metadata.fold != FileIndexFile::currentFoldVersion())
        return false;
    // Roots no longer in the scope are skipped, as start() removes their rows; new roots do not
    // count against the file, as start() walks them.
    for (const QString &root : metadata.scope.roots) {
        if (!m_scope.roots.contains(root))
            continue;
        const std::optional<QString> now = m_options.volumeIdentity(root);
        const std::optional<QString> saved =
            metadata.volumeLogs.contains(root) ? std::optional<QString>(metadata.volumeLogs.value(root)) : std::nullopt;
        // Neither known: the folder checks of the live updates look at the folders anyway.
        if ((now || saved) && now != saved)
            return false;
    }
    return true;
}

// The job holds its own copies of the callback and the scope, and no member is touched after the
// wait, so the store may be gone when the walk ends.
QCoro::Task<FileIndex> IndexStore::crawl(IndexScope scope)
{
    ++m_crawlsStarted;
    QFuture<FileIndex> walked =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [crawl = m_options.crawl, scope] { return crawl(scope); });
    FileIndex index = co_await walked;
    co_return index;
}

// Expects the stream to be stopped already. The previous index stays in use until the walk ends.
QCoro::Task<> IndexStore::build()
{
    const QPointer<IndexStore> self(this);
    const qint64 generation = ++m_generation;
    report(State::building);
    // The change counter stays as it is: the live updates then cover what changes meanwhile,
    // and the first sweep lists again what changed since the walk began.
    const qint64 walkStart = m_options.wallClock().toSecsSinceEpoch();
    QCoro::Task<FileIndex> walking = crawl(m_scope);
    FileIndex fresh = co_await walking;
    // `self` is tested first, because reading m_generation of a destroyed store would be invalid.
    if (!self || generation != m_generation)
        co_return;
    m_index = std::move(fresh);
    m_walkedAt = m_options.wallClock();
    m_previousSweepStart = walkStart;
    m_sampleOwed = false;
    report(State::catchingUp);
    startStream();
    save();
}

QCoro::Task<> IndexStore::rebuild()
{
    if (m_fake)
        co_return;
    // Has no check of the state, so a stopped store is built and brought into use too.
    stopStream();
    QCoro::Task<> building = build();
    co_await building;
}

QCoro::Task<> IndexStore::walk()
{
    if (m_state == State::stopped)
        co_return;
    const QPointer<IndexStore> self(this);
    m_sampleOwed = false;
    ++m_walksUnderWay;
    const qint64 generation = ++m_generation;
    const quint64 eventID = m_lastEventID;
    const qint64 walkStart = m_options.wallClock().toSecsSinceEpoch();
    QCoro::Task<FileIndex> walking = crawl(m_scope);
    FileIndex fresh = co_await walking;
    if (!self)
        co_return;
    // Live changes made during the walk went into the old index. Putting back the counter and the
    // sweep start from before the walk makes the next sweep list folders changed since then again.
    if (generation == m_generation && m_state != State::stopped) {
        stopStream();
        m_index = std::move(fresh);
        m_lastEventID = eventID;
        m_walkedAt = m_options.wallClock();
        m_previousSweepStart = walkStart;
        startStream();
        if (m_state != State::ready)
            report(State::ready);
        save();
    }
    // Reached by stale walks too, so the count falls back for a dropped result.
    --m_walksUnderWay;
}

QCoro::Task<> IndexStore::walkRoot(QString root)
{
    // A root inside another root is in the index already.
    if (m_index.row(root))
        co_return;
    const QPointer<IndexStore> self(this);
    QCoro::Task<FileIndex> walking = crawl(IndexScope{{root}, m_scope.includesEverything});
    FileIndex fresh = co_await walking;
    if (!self || m_state == State::stopped)
        co_return;
    // Both conditions are tested again after the wait: the scope may have dropped the root, or
    // another walk may have brought it in, and merging it again would hold its rows twice.
    if (m_scope.roots.contains(root) && !m_index.row(root)) {
        m_index.merge(fresh);
        noteChange();
    }
}

// A root's row carries its whole path as its name, which is what is compared here. The inner loop
// runs over a copy of the root list, as rows are removed meanwhile. Compacting replaces the index,
// so row numbers taken earlier must not be used afterwards.
void IndexStore::removeRoots(const QSet<QString> &roots)
{
    if (roots.isEmpty())
        return;
    for (const QString &root : roots) {
        for (const FileIndex::Row row : QList<FileIndex::Row>(m_index.roots)) {
            if (m_index.name(row) == root)
                m_index.remove(row);
        }
    }
    m_index = m_index.compacted();
    noteChange();
}

QCoro::Task<> IndexStore::setScope(IndexScope scope)
{
    if (m_fake || scope == m_scope)
        co_return;
    // Stored even when the store is stopped, so the next start() uses the new scope.
    const IndexScope old = std::exchange(m_scope, std::move(scope));
    if (m_state == State::stopped)
        co_return;
    const QPointer<IndexStore> self(this);
    // This switch affects what is indexed under every root, so no rows are carried over.
    if (old.includesEverything != m_scope.includesEverything) {
        stopStream();
        QCoro::Task<> building = build();
        co_await building;
        co_return;
    }
    // From roots A and B to B and C, A's rows are removed, B's are kept and only C is walked. The
    // new generation drops full walks begun for the old roots.
    const qint64 generation = ++m_generation;
    stopStream();
    removeRoots(rootSet(old.roots) - rootSet(m_scope.roots));
    startStream();
    for (const QString &root : QStringList(m_scope.roots)) {
        if (old.roots.contains(root))
            continue;
        QCoro::Task<> walking = walkRoot(root);
        co_await walking;
        if (!self || m_state == State::stopped)
            co_return;
    }
    noteChange();
    // A refresh that was under way has just been made stale, so a store still catching up gets a
    // new one, unless something newer has raised the generation.
    if (generation == m_generation && m_state == State::catchingUp) {
        QCoro::Task<> refreshing = walk();
        co_await refreshing;
    }
}

void IndexStore::stop()
{
    if (m_fake)
        return;
    // A blocking queued call to the thread it is made from would deadlock, hence the direct call.
    // From another thread, the store's event loop must be running, or this never returns.
    if (QThread::currentThread() == thread())
        stopOnThisThread();
    else
        QMetaObject::invokeMethod(this, [this] { stopOnThisThread(); }, Qt::BlockingQueuedConnection);
}

void IndexStore::stopOnThisThread()
{
    ++m_generation;
    stopStream();
    if (m_saveTimer)
        m_saveTimer->stop();
    // An index that is being built is not trusted: saving it would pass for a finished one at
    // the next start, which then searches an empty index instead of waiting for the walk.
    if (m_state != State::building && (m_unsaved || m_state != State::stopped))
        save();
    report(State::stopped);
}

void IndexStore::noteChange()
{
    m_unsaved = true;
    report(m_state);
    // The pending save is not pushed back, so a steady flow of changes cannot postpone it forever.
    if (m_saveTimer && m_saveTimer->isActive())
        return;
    const std::chrono::nanoseconds interval = qint64(m_index.count()) > m_options.largeIndexRows ? kLargeSaveInterval : kSaveInterval;
    // With the 30 s interval, a save 10 s ago gives a delay of 20 s, and one 45 s ago gives the 2
    // s minimum. Without an earlier save a year is assumed, which also gives 2 s.
    const std::chrono::nanoseconds since =
        m_lastSaved ? m_options.time->now() - *m_lastSaved : std::chrono::nanoseconds(std::chrono::hours(24 * 365));
    const std::chrono::nanoseconds delay = std::max<std::chrono::nanoseconds>(interval - since, kShortestSaveDelay);
    if (!m_saveTimer)
        m_saveTimer = m_options.time->makeTimer();
    m_saveTimer->start(delay, [this] {
        // Another path, such as a finished walk, may have saved while the timer ran.
        if (m_unsaved)
            save();
    });
}

void IndexStore::save()
{
    ++m_savesTried;
    FileIndexFile::Metadata metadata;
    metadata.scope = m_scope;
    metadata.savedAt = m_options.wallClock();
    metadata.eventIDs.insert(kHost, m_lastEventID);
    for (const QString &root : m_scope.roots) {
        // A root without a known identity gets no entry, which canCatchUp() reads back as unknown.
        if (const std::optional<QString> identity = m_options.volumeIdentity(root))
            metadata.volumeLogs.insert(root, *identity);
    }
    metadata.walkedAt = m_walkedAt;
    metadata.fold = FileIndexFile::currentFoldVersion();
    if (const auto written = FileIndexFile::write(m_index, metadata, m_fileURL); !written) {
        // Dropped: the index stays in memory and the next change saves again.
        if (!m_loggedSaveErrors.contains(written.error().code)) {
            m_loggedSaveErrors.insert(written.error().code);
            qCWarning(lcIndexStore) << "the index could not be saved:" << written.error().description;
        }
    }
    m_unsaved = false;
    // Set after a failed write too, so retries keep the same spacing as saves.
    m_lastSaved = m_options.time->now();
}

} // namespace wf
