/*
 * Runs a metadata search over the file index off the GUI thread: the options become a predicate,
 * name anchors and the scope narrow the rows, and worker threads test what is left and read a
 * FileItem for each match. The constructor starts begin(), which awaits the index snapshot and
 * passes gather() to a thread pool. Matches collect in a Gathering that the search and the workers
 * share under its lock, so it can outlive the search. The end comes back as a queued call to
 * finishGathering(), which takes the records over, sorts them and calls the ready callback. Until
 * then nextRecords() and nextBatch() return nothing, while gatheredSoFar() shows the interim
 * matches and a timer reports growth.
 */
#include "search/SpotlightSearch.h"

#include "model/FileIdentityDedupe.h"
#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "platform/CancelToken.h"
#include "platform/ContentTypes.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TagAttribute.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "search/FileIndex.h"
#include "search/IndexCrawler.h"
#include "search/IndexScope.h"
#include "search/SearchIndex.h"
#include "search/SearchQuery.h"

#include <QCoro/QCoroTask>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcMetadataSearch, "search.metadata")

struct SpotlightSearch::Gathering {
    // Cancelled by stop() and the destructor; the workers poll it between two candidates, so a
    // file being read at that moment is still finished.
    platform::CancelToken token;
    // Guards found, version and resolvedScope, which the workers write while the search reads
    // them. Mutable so that const readers can lock it.
    mutable std::mutex lock;
    std::vector<Record> found; ///< in the order the workers found them
    quint64 version = 0;       ///< grows with every record found
    QString resolvedScope;     ///< the scope's path as the rows spell it
};

// What a gathering needs, carried by value so that nothing in it refers back to the search. The
// constructor fills everything but the snapshot, which begin() adds; the matcher is const because
// the worker threads share it.
struct SpotlightSearch::Plan {
    std::shared_ptr<const MetadataMatcher> matcher;
    std::optional<QUrl> scope;
    bool includeHidden = false;
    bool currentFolderOnly = false;
    SearchIndex::Snapshot snapshot;
};

namespace {

using Row = FileIndex::Row;
using Attribute = MetadataPredicate::Attribute;
using Operator = MetadataPredicate::Operator;
using Argument = MetadataPredicate::Argument;

// Upper bound for the crawler's threads as well as for the matching threads; a machine with fewer
// cores uses its own count.
constexpr int kMaxThreads = 8;
constexpr qint64 kMaxToolOutput = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kToolTimeLimit{10'000};

// Replacements for the PDF programs and their time limit. An empty path means the program is
// looked up on the PATH, and a limit of 0 means kToolTimeLimit.
struct Tools {
    QString pdfToText;
    QString pdfInfo;
    std::chrono::milliseconds limit{0};
};

// Guards testTools(), which worker threads read in runTool() while another thread may be setting
// it.
std::mutex &toolsLock()
{
    static std::mutex lock;
    return lock;
}

Tools &testTools()
{
    static Tools tools;
    return tools;
}

std::function<void(const QString &)> &beforeRead()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

/// The program to run for `name`, found once on the PATH; empty (and logged once) when it is
/// not installed.
QString toolPath(const QString &name, const QString &replacement)
{
    // A replacement returns before the cache is touched, so it never stays behind as the found
    // path once it is taken back.
    if (!replacement.isEmpty())
        return replacement;
    // Worker threads come here at the same time. The lock is held during the lookup too, so one
    // thread searches the PATH and logs while the others wait for its answer.
    static std::mutex lock;
    static QHash<QString, QString> found;
    std::lock_guard guard(lock);
    if (const auto known = found.constFind(name); known != found.cend())
        return *known;
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        qCWarning(lcMetadataSearch) << name
                                    << "is not installed: PDFs are searched by name only (it comes with poppler-utils)";
    }
    // An empty path is stored as well, which is what limits the warning to once per name; a
    // program installed later is found by the next process.
    found.insert(name, path);
    return path;
}

/// The standard output of a program run on one file, or none when it cannot start, fails,
/// runs past its time or writes more than 64 MiB (it is killed then). No shell: the file is
/// one argument, and an absolute path never reads as an option.
std::optional<QByteArray> runTool(const QString &name, QStringList arguments)
{
    // Copied under the lock and used after it is released, so a program running for seconds does
    // not hold up the other workers.
    Tools tools;
    {
        std::lock_guard guard(toolsLock());
        tools = testTools();
    }
    const QString program = toolPath(name, name == u"pdftotext" ? tools.pdfToText : tools.pdfInfo);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    // With both ends on the null device the program cannot wait for input or stall on a full error
    // pipe that nobody reads.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    // One deadline covers starting and running: a start that takes 2 s of the 10 s leaves 8 s for
    // the output.
    const QDeadlineTimer deadline(tools.limit.count() > 0 ? tools.limit : kToolTimeLimit);
    if (!process.waitForStarted(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
        qCDebug(lcMetadataSearch) << "could not start" << program;
        return std::nullopt;
    }
    QByteArray output;
    // Moves what has arrived into output and tells whether the total is still within the limit;
    // exactly 64 MiB passes, one byte more does not.
    const auto gather = [&] {
        output += process.readAllStandardOutput();
        return output.size() <= kMaxToolOutput;
    };
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || !gather()) {
            // The short wait after the kill lets the process be reaped before QProcess is
            // destroyed.
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        // Waits in slices of at most 200 ms so that the deadline and the size are looked at again
        // even when the program writes nothing. The lower bound of 1 keeps the timeout from
        // reaching 0 or below, where a negative value would mean waiting without end.
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
    }
    // Reads once more, since output may arrive between the last pass of the loop and the exit.
    // Output of a crashed or failing program is dropped whole, not searched in part.
    if (!gather() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return output;
}

/// The first 16 MiB of a regular file (a link is not followed); none when it cannot be read.
std::optional<QByteArray> readHead(const QByteArray &native)
{
    // O_NONBLOCK: opening a FIFO that a row calls a file must not wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    // The kind is asked of the open descriptor, not of the path, so it describes the very file
    // that is read even if the name has been replaced since the index saw it.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // Sized from the file's length, so a file that reports 0 bytes gives an empty array, which is
    // a readable empty text and not a failure.
    bytes.resize(qsizetype(std::min<qint64>(status.st_size, SpotlightSearch::kMaxTextBytes)));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        // read() may return fewer bytes than asked, hence the offset and the loop; an interrupted
        // call is simply repeated.
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    // The file may have shrunk, or a read failed, since its size was taken. Cutting to what was
    // really read keeps the unfilled tail out of the text.
    bytes.truncate(filled);
    return bytes;
}

/// The text of a file's bytes, folded: UTF-16 behind its byte-order mark, else UTF-8 with each
/// byte that does not decode as U+FFFD.
QByteArray foldedTextOf(const QByteArray &bytes)
{
    // Cuts off the two bytes of the mark before decoding, so that it does not become part of the
    // searched text; the UTF-8 mark below is three bytes long.
    const auto decodeUtf16 = [&](QStringConverter::Encoding encoding) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Default);
        const QString text = decoder(QByteArrayView(bytes).sliced(2));
        return FileIndex::fold(text);
    };
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(QStringConverter::Utf16BE);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return FileIndex::fold(QByteArrayView(bytes).sliced(3));
    return FileIndex::fold(QByteArrayView(bytes));
}

/// The facts of one row of an index, read from the file only when the predicate asks.
class RowFacts : public MetadataFacts
{
public:
    // Made for one candidate and used by one thread, which is why the cached path, extension and
    // native path need no lock. It holds a reference to the index, which must outlive it.
    RowFacts(const FileIndex &index, Row row) : m_index(index), m_row(row), m_flags(quint8(index.flags[row])) { }

    const QString &path()
    {
        if (m_path.isEmpty())
            m_path = m_index.path(m_row);
        return m_path;
    }
    bool isLink() const { return m_flags & FileIndex::symlink; }

    QByteArrayView foldedName() override { return m_index.foldedName(m_row); }
    bool isDirectory() override { return m_flags & FileIndex::directory; }
    QString extension() override
    {
        // The optional tells "not asked yet" from "has no extension", so a name without one is
        // worked out a single time too.
        if (!m_extension) {
            const QString name = m_index.name(m_row);
            m_extension = platform::ContentTypes::pathExtension(name).toString().toLower();
        }
        return *m_extension;
    }
    std::optional<qint64> size() override
    {
        // A folder gives no size at all, so that a size bound is not compared with whatever number
        // its row carries.
        if (isDirectory())
            return std::nullopt;
        return m_index.size(m_row);
    }
    std::optional<QDateTime> modified() override
    {
        // Comes from the index, not the disk, and counts whole seconds in UTC.
        return QDateTime::fromSecsSinceEpoch(qint64(m_index.modified[m_row]), QTimeZone::utc());
    }
    std::optional<QDateTime> created() override
    {
        // A link is judged by its name alone.
        if (isLink())
            return std::nullopt;
        const std::optional<QByteArray> bytes = native();
        struct statx status {};
        // statx() can succeed without a birth time, as not every file system keeps one; the mask
        // tells whether stx_btime was filled in.
        if (!bytes || ::statx(AT_FDCWD, bytes->constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status) != 0
            || !(status.stx_mask & STATX_BTIME))
            return std::nullopt;
        // Nanoseconds are cut down to milliseconds: 123456789 ns adds 123 ms.
        return QDateTime::fromSecsSinceEpoch(status.stx_btime.tv_sec, QTimeZone::utc())
            .addMSecs(status.stx_btime.tv_nsec / 1'000'000);
    }
    std::optional<QByteArray> foldedText() override
    {
        if (isLink() || isDirectory())
            return std::nullopt;
        // The type is decided from the name alone, so files that are neither PDF nor text are
        // ruled out without being opened.
        const std::optional<QString> type = platform::ContentTypes::typeForFileName(m_index.name(m_row));
        if (!type)
            return std::nullopt;
        const std::optional<QByteArray> bytes = native();
        if (!bytes)
            return std::nullopt;
        if (platform::ContentTypes::isPDF(*type)) {
            // The closing "-" sends the text to standard output, where runTool() collects it; no
            // file is written.
            const std::optional<QByteArray> text =
                runTool(QStringLiteral("pdftotext"), {QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path(),
                                                      QStringLiteral("-")});
            if (!text)
                return std::nullopt;
            return FileIndex::fold(QByteArrayView(*text));
        }
        if (!platform::ContentTypes::isText(*type))
            return std::nullopt;
        const std::optional<QByteArray> head = readHead(*bytes);
        if (!head)
            return std::nullopt;
        return foldedTextOf(*head);
    }
    QStringList authors() override
    {
        if (isLink() || isDirectory())
            return {};
        const std::optional<QString> type = platform::ContentTypes::typeForFileName(m_index.name(m_row));
        if (!type || !platform::ContentTypes::isPDF(*type))
            return {};
        const std::optional<QByteArray> info =
            runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path()});
        if (!info)
            return {};
        for (const QByteArray &line : info->split('\n')) {
            if (line.startsWith("Author:")) {
                // 7 is the length of "Author:". The first such line decides, and its value stays
                // one string even when it lists several people.
                const QString author = QString::fromUtf8(line.mid(7)).trimmed();
                return author.isEmpty() ? QStringList() : QStringList{author};
            }
        }
        return {};
    }
    QStringList tags() override
    {
        if (isLink())
            return {};
        const std::optional<QByteArray> bytes = native();
        return bytes ? platform::TagAttribute::read(*bytes) : QStringList();
    }

private:
    const std::optional<QByteArray> &native()
    {
        // A separate flag, because none is also a valid outcome of the conversion; testing
        // m_native alone would repeat a failed one at each call.
        if (!m_nativeRead) {
            m_native = platform::nativePath(path());
            m_nativeRead = true;
        }
        return m_native;
    }

    const FileIndex &m_index;
    Row m_row;
    quint8 m_flags;
    QString m_path;
    std::optional<QString> m_extension;
    std::optional<QByteArray> m_native;
    bool m_nativeRead = false;
};

/// Whether a path lies on a file system that may hang or that the search does not resolve
/// through (network and FUSE mounts), from the mount table alone.
bool isOnRemoteMount(const QString &path)
{
    // Kept in a local because the entry found below points into it.
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    const MountEntry *entry = MountTable::entryHolding(entries, path);
    // A path that no mount entry holds counts as local.
    return entry && VolumeTraits::mayBeRemote(entry->fileSystemType);
}

/// The rows of `index` a search of `scopeRow` (none: the whole index) looks at: below the
/// scope, other roots inside it included; without what lies in hidden folders unless hidden
/// files are wanted; only the scope's own children when asked. Roots are never results.
class ScopeRows
{
public:
    ScopeRows(const FileIndex &index, qint64 scopeRow, bool includeHidden, bool directOnly)
        : m_index(index), m_scope(scopeRow), m_includeHidden(includeHidden), m_directOnly(directOnly)
    {
        if (m_scope >= 0) {
            const QString path = index.path(Row(m_scope));
            // The closing slash makes the prefix test stop at whole names: a scope /data/doc takes
            // in the root /data/doc/x but not /data/docs. The root folder already ends in a slash
            // and gets no second one.
            const QString inside = path.endsWith(u'/') ? path : path + u'/';
            for (const Row root : index.roots) {
                if (qint64(root) != m_scope && index.isLive(root) && index.name(root).startsWith(inside))
                    m_nested.append(root);
            }
        }
    }

    bool holds(Row row)
    {
        if (!m_index.isLive(row))
            return false;
        const Row parent = m_index.parents[row];
        // A row without a parent is a root of the index, which is a starting point of the walk and
        // not a result.
        if (parent == FileIndex::none)
            return false;
        // A hidden name itself is counted and left to the batches, which drop it unless hidden
        // files are wanted; what lies inside a hidden folder is not looked at then.
        if (m_directOnly && m_scope >= 0 && qint64(parent) != m_scope)
            return false;
        const Folder &folder = this->folder(parent);
        return folder.inScope && (m_includeHidden || !folder.hidden);
    }

private:
    struct Folder {
        bool inScope = false;
        bool hidden = false;
    };

    // Works out a folder's state from its parent's and remembers it, so the many rows of one
    // folder climb the tree once. The recursion ends because it only goes on to a parent with a
    // smaller row number.
    const Folder &folder(Row row)
    {
        if (const auto known = m_folders.constFind(row); known != m_folders.cend())
            return *known;
        Folder made;
        const Row parent = m_index.parents[row];
        if (parent == FileIndex::none || parent >= row) {
            // A root is in scope when the whole index is searched, when it is the scope itself, or
            // when it was found to lie inside the scope. It is not marked hidden, whatever its own
            // name.
            made.inScope = m_scope < 0 || qint64(row) == m_scope || m_nested.contains(row);
        } else if (qint64(row) == m_scope) {
            // The scope starts afresh as not hidden, so a search started inside ~/.config looks at
            // its files even when hidden files are not wanted.
            made.inScope = true;
        } else {
            // A copy and not a reference: the insert below can make the hash grow and move its
            // values. Being hidden passes downwards, so in /a/.b/c the folder c counts as hidden
            // because of .b.
            const Folder above = folder(parent);
            made.inScope = above.inScope;
            made.hidden = above.hidden || (quint8(m_index.flags[row]) & FileIndex::hidden);
        }
        return *m_folders.insert(row, made);
    }

    const FileIndex &m_index;
    qint64 m_scope;
    bool m_includeHidden;
    bool m_directOnly;
    QList<Row> m_nested;
    QHash<Row, Folder> m_folders;
};

/// The candidates in ascending rows: those holding an anchor when the predicate gives any,
/// else every live row.
QList<Row> candidateRows(const FileIndex &index, const MetadataMatcher &matcher)
{
    // Only a first cut: the rows may be dead or outside the scope, which ScopeRows::holds() checks
    // later, and the matcher still tests each one. No anchors at all means every row, while an
    // empty list of anchors means no row.
    QList<Row> rows;
    if (const std::optional<QList<QByteArray>> anchors = matcher.nameAnchors()) {
        for (const QByteArray &anchor : *anchors)
            rows += index.rows(anchor, 0, index.count(), std::numeric_limits<qsizetype>::max());
        // A name holding two anchors is found once for each, so the joined lists are sorted and
        // made unique; otherwise the same file would be tested and reported twice.
        if (anchors->size() > 1) {
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        }
        return rows;
    }
    rows.reserve(index.count());
    for (Row row = 0; row < index.count(); ++row)
        rows.append(row);
    return rows;
}

/// Runs `work` on `threads` threads of its own and waits for them all.
void onThreads(int threads, const std::function<void()> &work)
{
    std::vector<std::thread> started;
    // Starts at 1 because the calling thread does a share itself, so the work gets done even when
    // not one thread can be started.
    for (int i = 1; i < threads; ++i) {
        try {
            started.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no more threads to be had: the others do the work
        }
    }
    work();
    for (std::thread &thread : started)
        thread.join();
}

// Runs on a pool thread and returns only when its workers have ended. An early return leaves found
// empty, and the caller still reports the end, so the search finishes without results.
void gather(SpotlightSearch::Gathering &gathering, const SpotlightSearch::Plan &plan)
{
    const platform::CancelToken &token = gathering.token;
    // Where to look: the snapshot's rows where it walked the scope, else a walk of the scope
    // (of the home folder when there is no snapshot and no scope).
    std::optional<QString> scopePath;
    bool remote = false;
    if (plan.scope) {
        const std::optional<QString> local = platform::localPath(*plan.scope);
        if (!local)
            return;
        remote = isOnRemoteMount(*local);
        // Resolving links asks the file system and could hang on a dead share, so a remote scope
        // is only normalized as text.
        scopePath = remote ? MountTable::normalizedPath(*local) : platform::resolvingSymlinks(*local);
    }
    // Declared out here because index may point to it until the last worker is done.
    FileIndex walked;
    const FileIndex *index = nullptr;
    qint64 scopeRow = -1;
    if (plan.snapshot && !scopePath) {
        index = plan.snapshot.get();
    } else if (plan.snapshot) {
        // The snapshot serves only if it knows the scope completely and the row's walked bits say
        // directory and nothing else; in other cases the scope is walked afresh below.
        const std::optional<FileIndex::Nearest> nearest = plan.snapshot->nearestRow(*scopePath);
        if (nearest && nearest->complete
            && (quint8(plan.snapshot->flags[nearest->row]) & FileIndex::walkedMask) == FileIndex::directory) {
            index = plan.snapshot.get();
            scopeRow = nearest->row;
        }
    }
    if (!index) {
        const QString root = scopePath.value_or(platform::homeFolderPath());
        IndexScope scope;
        scope.roots = {root};
        scope.includesEverything = plan.includeHidden;
        walked = IndexCrawler::walk(
            scope, std::min(QThread::idealThreadCount(), kMaxThreads), [&] { return token.isCancelled(); }, 0, {});
        if (walked.roots.isEmpty())
            return;
        index = &walked;
        scopeRow = walked.roots.constFirst();
    }
    {
        std::lock_guard guard(gathering.lock);
        // Set before the first record is added, so keeps() can compare parents with it as soon as
        // there is something to show.
        gathering.resolvedScope = scopeRow >= 0 ? index->path(Row(scopeRow)) : QString();
    }

    QList<Row> candidates = candidateRows(*index, *plan.matcher);
    ScopeRows inScope(*index, scopeRow, plan.includeHidden, plan.currentFolderOnly && plan.scope);
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), [&](Row row) { return !inScope.holds(row); }),
                     candidates.end());
    if (token.isCancelled())
        return;

    // Copied once before the threads start, so all workers of this gathering call the same hook;
    // they may call it at the same time.
    const std::function<void(const QString &)> hook = beforeRead();
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        // The shared counter gives each candidate to exactly one worker, and a thread held up by a
        // slow PDF does not hold up the rest. Each worker ends at the first number past the end.
        for (qsizetype at = next++; at < candidates.size(); at = next++) {
            if (token.isCancelled())
                return;
            RowFacts facts(*index, candidates[at]);
            if (hook)
                hook(facts.path());
            if (!plan.matcher->matches(facts))
                continue;
            // The record is read now, off the GUI thread; a file gone by then is left out.
            std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(facts.path()));
            if (!item)
                continue;
            // Rows below a root hold no links on their way (the crawler never follows one), so
            // only a link itself needs resolving; nothing is resolved on a remote mount.
            QString resolved = facts.isLink() && !remote ? platform::resolvingSymlinks(facts.path()) : facts.path();
            // Taken only now, after the slow reading, so the workers do not wait for one another's
            // files. Version grows under the same lock as found, so a reader never sees one
            // without the other.
            std::lock_guard guard(gathering.lock);
            gathering.found.push_back({std::move(*item), std::move(resolved)});
            ++gathering.version;
        }
    };
    // Under 64 candidates, starting threads is skipped and the pool thread does it alone.
    const int threads = candidates.size() < 64 ? 1 : std::min(QThread::idealThreadCount(), kMaxThreads);
    onThreads(std::max(threads, 1), work);
}

// Records with a date come before those without, newer before older, and the resolved path settles
// ties. The workers add records in a chance order, and the path keeps files of equal date from
// changing places between two runs.
bool newerFirst(const SpotlightSearch::Record &a, const SpotlightSearch::Record &b)
{
    const std::optional<QDateTime> &x = a.item.modifiedDate;
    const std::optional<QDateTime> &y = b.item.modifiedDate;
    if (x.has_value() != y.has_value())
        return x.has_value();
    if (x && *x != *y)
        return *x > *y;
    return a.resolvedPath < b.resolvedPath;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references would dangle across the co_await.
QCoro::Task<> begin(QPointer<SpotlightSearch> search, std::shared_ptr<SpotlightSearch::Gathering> gathering,
                    SpotlightSearch::Plan plan, std::function<void()> finish)
{
    // Named, not a temporary: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<SearchIndex::Snapshot> pending = SearchIndex::shared().snapshot();
    plan.snapshot = co_await pending;
    // The search may have been stopped or destroyed during the wait. Nothing is posted then, as
    // nobody is left to be told.
    if (!search || gathering->token.isCancelled())
        co_return;
    platform::ThreadPools::userInitiated()->start([gathering, plan = std::move(plan), finish = std::move(finish)] {
        gather(*gathering, plan);
        finish();
    });
}

} // namespace

// ---- Predicates -----------------------------------------------------------------------------

MetadataPredicate SpotlightSearch::makePredicate(const QString &text, const SearchOptions &options)
{
    // Parts are joined by "and", the choices within one part by "or": the text "report" with the
    // extensions pdf and txt gives report and (*.pdf or *.txt).
    QList<MetadataPredicate> parts;
    const auto isHorizontalSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isHorizontalSpace(text[from]))
        ++from;
    while (to > from && isHorizontalSpace(text[to - 1]))
        --to;
    // The trimming only decides whether there is any text; the parser and the fallback receive it
    // as typed. Text that does not parse is looked for literally in the names.
    if (to > from) {
        if (const std::optional<SearchQuery> query = SearchQuery::parse(text))
            parts.append(query->predicate(options.matchContents));
        else
            parts.append(MetadataPredicate::or_(
                {MetadataPredicate::compare(Attribute::fsName, Operator::contains, true, Argument::ofText(text)),
                 MetadataPredicate::compare(Attribute::displayName, Operator::contains, true, Argument::ofText(text))}));
    }
    if (const std::optional<SearchQuery> kinds = options.kindQuery())
        parts.append(kinds->predicate(false));
    if (!options.extensions.isEmpty()) {
        QList<MetadataPredicate> extensions;
        for (const QString &extension : options.extensions)
            extensions.append(MetadataPredicate::compare(Attribute::fsName, Operator::like, true, Argument::ofText(QStringLiteral("*.") + extension)));
        parts.append(extensions.size() == 1 ? extensions.constFirst() : MetadataPredicate::or_(std::move(extensions)));
    }
    if (!options.tags.isEmpty()) {
        QList<MetadataPredicate> tags = tagPredicates(options.tags);
        parts.append(tags.size() == 1 ? tags.constFirst() : MetadataPredicate::or_(std::move(tags)));
    }
    // Both ranges are half open: a date or size equal to the lower bound matches, one equal to the
    // upper bound does not. Either bound may be missing.
    const SearchOptions::DateBounds dates = options.dateBounds();
    if (dates.from)
        parts.append(MetadataPredicate::compare(Attribute::modificationDate, Operator::atLeast, false, Argument::ofDate(*dates.from)));
    if (dates.before)
        parts.append(MetadataPredicate::compare(Attribute::modificationDate, Operator::below, false, Argument::ofDate(*dates.before)));
    const SearchOptions::SizeBounds sizes = options.sizeBounds();
    if (sizes.lower)
        parts.append(MetadataPredicate::compare(Attribute::fsSize, Operator::atLeast, false, Argument::ofInteger(*sizes.lower)));
    if (sizes.upper)
        parts.append(MetadataPredicate::compare(Attribute::fsSize, Operator::below, false, Argument::ofInteger(*sizes.upper)));
    // Without any condition the predicate matches everything, rather than being an "and" of no
    // parts.
    if (parts.isEmpty())
        return MetadataPredicate::everything();
    if (parts.size() == 1)
        return parts.constFirst();
    return MetadataPredicate::and_(std::move(parts));
}

QList<MetadataPredicate> SpotlightSearch::tagPredicates(const QSet<QString> &tags)
{
    QList<MetadataPredicate> predicates;
    // A set has no fixed order, so the predicates may come in any; makePredicate() joins them with
    // "or", where order does not change the result.
    for (const QString &tag : tags)
        predicates.append(MetadataPredicate::compare(Attribute::userTags, Operator::equal, true, Argument::ofText(tag)));
    return predicates;
}

// ---- The search -----------------------------------------------------------------------------

SpotlightSearch::SpotlightSearch() : m_dedupe(std::make_unique<FileIdentityDedupe>()) { }

SpotlightSearch::SpotlightSearch(const QString &text, const std::optional<QUrl> &scope, const SearchOptions &options,
                                 int batchSize, Callback onReady)
    : m_scope(scope), m_options(options), m_batchSize(batchSize), m_onReady(std::move(onReady)),
      m_gathering(std::make_shared<Gathering>()), m_dedupe(std::make_unique<FileIdentityDedupe>())
{
    Plan plan;
    plan.matcher = std::make_shared<const MetadataMatcher>(makePredicate(text, options));
    plan.scope = scope;
    plan.includeHidden = options.includeHidden;
    plan.currentFolderOnly = options.currentFolderOnly;

    m_progressTimer = new QTimer(this);
    m_progressTimer->setTimerType(Qt::PreciseTimer);
    m_progressTimer->setInterval(kProgressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &SpotlightSearch::progressTick);
    m_progressTimer->start();
    m_sinceProgress.start();

    // The end comes back as a queued call that checks the search and its token there.
    std::function<void()> finish = [search = QPointer<SpotlightSearch>(this), gathering = m_gathering] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [search, gathering] {
                if (search && !gathering->token.isCancelled())
                    search->finishGathering();
            },
            Qt::QueuedConnection);
    };
    begin(QPointer<SpotlightSearch>(this), m_gathering, std::move(plan), std::move(finish));
}

SpotlightSearch::~SpotlightSearch()
{
    // Only signals the workers and does not wait for them; they hold the gathering themselves and
    // end on their own.
    if (m_gathering)
        m_gathering->token.cancel();
}

bool SpotlightSearch::isGathering() const
{
    return m_isGathering;
}

int SpotlightSearch::resultCount() const
{
    // Counts raw matches, before keeps() drops duplicates, hidden names and files outside the
    // current folder, so the batches may add up to less.
    if (!m_isGathering || !m_gathering)
        return int(m_records.size());
    std::lock_guard guard(m_gathering->lock);
    return int(m_gathering->found.size());
}

int SpotlightSearch::cursor() const
{
    return m_cursor;
}

void SpotlightSearch::stop()
{
    // With the token cancelled, an end already queued is ignored too. Stopping during the
    // gathering therefore leaves the batches empty, while gatheredSoFar() still gives what was
    // found.
    if (m_gathering)
        m_gathering->token.cancel();
    m_onReady = {};
    m_onProgress = {};
    if (m_progressTimer)
        m_progressTimer->stop();
}

void SpotlightSearch::setOnProgress(Callback onProgress)
{
    m_onProgress = std::move(onProgress);
}

bool SpotlightSearch::keeps(const Record &record, FileIdentityDedupe &dedupe, int index) const
{
    const QString path = platform::localPathOrEmpty(record.item.url);
    // Asking also enters the file in the table, so a record may be passed once per table: a second
    // time it would count as its own duplicate.
    if (dedupe.insertResolved(path, record.resolvedPath, index).kind != FileIdentityDedupe::Outcome::Kind::new_)
        return false;
    if (!m_options.includeHidden && record.item.name.startsWith(u'.'))
        return false;
    if (m_options.currentFolderOnly && m_scope) {
        const QString parent = platform::deletingLastPathComponent(path);
        QString resolvedScope;
        if (m_gathering) {
            std::lock_guard guard(m_gathering->lock);
            resolvedScope = m_gathering->resolvedScope;
        }
        // The scope may be spelled through a link while the rows carry the real path. If
        // /home/a/docs links to /data/docs, the file /data/docs/x has the parent /data/docs, which
        // matches only the resolved scope.
        if (parent != platform::localPathOrEmpty(*m_scope) && parent != resolvedScope)
            return false;
    }
    return true;
}

QList<SpotlightSearch::Record> SpotlightSearch::nextRecords()
{
    QList<Record> batch;
    if (m_isGathering || m_batchSize < 1)
        return batch;
    const int count = int(m_records.size());
    batch.reserve(m_batchSize);
    // The cursor also moves past dropped records and the loop goes on until the batch is full. A
    // short batch thus means that the records are used up: with a size of 20 and 5 of 30 dropped,
    // the batches hold 20 and 5.
    while (m_cursor < count && batch.size() < m_batchSize) {
        const int at = m_cursor++;
        if (keeps(m_records[at], *m_dedupe, at))
            batch.append(m_records[at]);
    }
    return batch;
}

QList<FileItem> SpotlightSearch::nextBatch()
{
    QList<FileItem> items;
    // The records here are copies, so moving the items out leaves m_records whole for
    // gatheredSoFar().
    for (Record &record : nextRecords())
        items.append(std::move(record.item));
    return items;
}

QList<SpotlightSearch::Record> SpotlightSearch::gatheredSoFar(int limit) const
{
    std::vector<Record> found = m_records;
    if (m_isGathering && m_gathering) {
        // The lock covers only the copy; sorting happens on that copy afterwards, so the workers
        // can go on adding.
        std::lock_guard guard(m_gathering->lock);
        found = m_gathering->found;
    }
    std::stable_sort(found.begin(), found.end(), newerFirst);
    // A table of its own, so looking at interim results neither moves the cursor nor marks files
    // as seen for the batches.
    FileIdentityDedupe dedupe;
    QList<Record> kept;
    for (int at = 0; at < int(found.size()) && kept.size() < limit; ++at) {
        if (keeps(found[at], dedupe, at))
            kept.append(std::move(found[at]));
    }
    return kept;
}

void SpotlightSearch::progressTick()
{
    // Returns before the version is noted, so matches found before a callback was set are reported
    // on a tick after it is set.
    if (!m_isGathering || !m_onProgress || !m_gathering)
        return;
    // A precise timer never fires early, but a late turn may bring two ticks close together.
    if (m_sinceProgress.elapsed() < kProgressInterval.count())
        return;
    quint64 version = 0;
    {
        std::lock_guard guard(m_gathering->lock);
        version = m_gathering->version;
    }
    if (version == m_progressedVersion)
        return;
    m_progressedVersion = version;
    m_sinceProgress.restart();
    // The callback may call stop() or setOnProgress(), which replace m_onProgress; the copy keeps
    // the running function alive. Nothing of the search is touched after the call.
    const Callback progress = m_onProgress;
    progress();
}

void SpotlightSearch::finishGathering()
{
    if (!m_isGathering)
        return;
    {
        std::lock_guard guard(m_gathering->lock);
        // From here on the records belong to the search alone and are read without the lock.
        m_records = std::move(m_gathering->found);
        m_gathering->found.clear();
    }
    std::stable_sort(m_records.begin(), m_records.end(), newerFirst);
    // Cleared before the callback runs, because nextRecords() returns nothing while gathering and
    // the callback may well ask for the first batch.
    m_isGathering = false;
    m_progressTimer->stop();
    // Taken out of the member first, so it is called once at most and may itself call stop()
    // without destroying the function that is running.
    const Callback ready = std::exchange(m_onReady, {});
    if (ready)
        ready();
}

void SpotlightSearch::setBeforeReadHookForTesting(std::function<void(const QString &path)> hook)
{
    // Reaches gatherings that have not yet made their copy of the hook; an empty function turns it
    // off.
    beforeRead() = std::move(hook);
}

void SpotlightSearch::setToolsForTesting(const QString &pdfToText, const QString &pdfInfo, std::chrono::milliseconds limit)
{
    std::lock_guard guard(toolsLock());
    // Empty paths and a limit of 0 bring back the installed programs and the usual time limit.
    testTools() = {pdfToText, pdfInfo, limit};
}

} // namespace wf
