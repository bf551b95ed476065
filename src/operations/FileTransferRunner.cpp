// The runner of queued copies and moves: FileTransferService::run() and what its worker does
// for one item (the copy, the flush of the folder it landed in, and a move's source removal).

#include "operations/FileTransferService.h"

#include "operations/CopyVerification.h"
#include "model/BulkDirectoryReader.h"
#include "operations/FileOperations.h"
#include "operations/FolderChain.h"
#include "operations/InterruptedTransfers.h"
#include "operations/IntoItself.h"
#include "operations/PasteLinks.h"
#include "operations/ShareCopier.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <QCoro/QCoroFuture>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf {

// Holds a copy at its pause points on the worker while its operation is paused. The flag is
// an atomic so that a running copy pays one load per chunk; the lock is taken only to park.
struct FileTransferService::PauseGate {
    std::atomic_bool paused{false};
    std::mutex mutex;
    std::condition_variable opened;

    void set(bool value)
    {
        {
            const std::lock_guard lock(mutex);
            paused.store(value);
        }
        opened.notify_all();
    }
    /// Blocks while paused, until resume() or a cancel opens the gate.
    void waitWhilePaused(const platform::CancelToken &token)
    {
        if (!paused.load(std::memory_order_relaxed))
            return;
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return !paused.load() || token.isCancelled(); });
    }
};

namespace {

using Entry = ChunkedCopier::CopiedEntry;

/// An open folder, closed when it goes.
using Fd = BulkDirectoryReader::Folder;

std::optional<struct statx> statAt(int dirFd, const char *name)
{
    struct statx status {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &status) != 0)
        return std::nullopt;
    return status;
}

Entry::Type typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Entry::Type::file;
    if (S_ISDIR(mode))
        return Entry::Type::folder;
    if (S_ISLNK(mode))
        return Entry::Type::link;
    return Entry::Type::node;
}

bool sameTime(const struct statx_timestamp &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && long(a.tv_nsec) == b.tv_nsec;
}

std::optional<QByteArray> linkTargetAt(int dirFd, const char *name, qint64 size)
{
    QByteArray target(qsizetype(size) + 256, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(dirFd, name, target.data(), std::size_t(target.size()));
    if (n < 0)
        return std::nullopt;
    target.truncate(n);
    return target;
}

/// Whether the item at `name` is still what the copier read before copying it: same type,
/// size, modification and change time, and for a link the same target. Times are compared with
/// the source as it was read, never with the copy, whose file system may round them.
bool isUnchanged(int dirFd, const char *name, const struct statx &status, const Entry &entry, bool linkRemoved = false)
{
    // Removing one name of a file with several changes the change time its other names show.
    if (typeOf(status.stx_mode) != entry.type || qint64(status.stx_size) != entry.size
        || !sameTime(status.stx_mtime, entry.modified) || (!linkRemoved && !sameTime(status.stx_ctime, entry.changed)))
        return false;
    if (entry.type == Entry::Type::link)
        return linkTargetAt(dirFd, name, qint64(status.stx_size)) == entry.linkTarget;
    return true;
}

/// Whether the copy of an entry is there, as the same kind of item (a file of the same size).
bool copyIsThere(int dirFd, const char *name, const Entry &entry)
{
    const auto status = statAt(dirFd, name);
    return status && typeOf(status->stx_mode) == entry.type
        && (entry.type != Entry::Type::file || qint64(status->stx_size) == entry.size);
}

std::vector<QByteArray> namesIn(int folder)
{
    std::vector<QByteArray> names;
    BulkDirectoryReader reader;
    (void)reader.readNames(folder, [&names](std::string_view name, unsigned char) {
        names.emplace_back(name.data(), qsizetype(name.size()));
        return true;
    });
    return names;
}

/// The entries a copier listed, by (index of the folder's entry, name).
using CopiedByPlace = std::map<std::pair<qsizetype, QByteArray>, std::size_t>;

/// Removes from a source folder what was copied and is unchanged, deepest first; folders go
/// only once empty. Links are never followed, on either side. The walk's stack is on the heap
/// and its descriptors bounded (FolderChain), so a tree of any depth is removed.
void removeCopiedInside(int sourceDir, int copyDir, std::size_t topEntry, const std::vector<Entry> &copied,
                        const CopiedByPlace &byPlace)
{
    FolderChain from;
    FolderChain to;
    const int ownSource = ::dup(sourceDir);
    const int ownCopy = ::dup(copyDir);
    if (ownSource < 0 || !from.start(ownSource)) {
        if (ownCopy >= 0)
            ::close(ownCopy);
        return;
    }
    if (ownCopy < 0 || !to.start(ownCopy))
        return;
    struct Level {
        std::vector<QByteArray> names;
        std::size_t next = 0;
        std::size_t entry = 0;
    };
    std::vector<Level> levels;
    std::set<std::pair<quint64, quint64>> removedLinks; ///< files with other names, one name removed
    auto list = [&](std::size_t entry) {
        const std::expected<int, int> at = from.deepest();
        levels.push_back(Level{at ? namesIn(*at) : std::vector<QByteArray>(), 0, entry});
    };
    list(topEntry);
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next < level.names.size()) {
            const QByteArray name = level.names[level.next++];
            const auto found = byPlace.find({qsizetype(level.entry), name});
            if (found == byPlace.end())
                continue; // arrived after its folder was read: it was never copied
            const std::size_t index = found->second;
            const Entry &entry = copied[index];
            const std::expected<int, int> source = from.deepest();
            if (!source)
                continue;
            const auto status = statAt(*source, name.constData());
            if (!status)
                continue;
            if (S_ISDIR(status->stx_mode)) {
                if (entry.type != Entry::Type::folder || !from.enter(name))
                    continue;
                if (!to.enter(name)) {
                    from.leave();
                    continue;
                }
                list(index);
                continue;
            }
            const std::expected<int, int> copy = to.deepest();
            const std::pair<quint64, quint64> identity{makedev(status->stx_dev_major, status->stx_dev_minor), status->stx_ino};
            const bool linkRemoved = removedLinks.contains(identity);
            if (copy && isUnchanged(*source, name.constData(), *status, entry, linkRemoved)
                && copyIsThere(*copy, name.constData(), entry) && ::unlinkat(*source, name.constData(), 0) == 0
                && status->stx_nlink > 1)
                removedLinks.insert(identity);
            continue;
        }
        levels.pop_back();
        if (levels.empty())
            break;
        const QByteArray name = from.name(from.depth());
        from.leave();
        to.leave();
        if (const std::expected<int, int> parent = from.deepest())
            (void)::unlinkat(*parent, name.constData(), AT_REMOVEDIR); // only when empty
    }
}

/// A move's source removal: only what the copier copied, as it copied it, and only where its
/// copy lies at the same place below `landedAt`. What stays is left in place.
void removeCopiedSource(const QString &source, const QString &landedAt, const std::vector<Entry> &copied)
{
    CopiedByPlace byPlace;
    std::optional<std::size_t> top;
    for (std::size_t i = 0; i < copied.size(); ++i) {
        if (copied[i].folder < 0)
            top = i;
        else
            byPlace.emplace(std::pair(copied[i].folder, copied[i].name), i);
    }
    const auto sourceBytes = platform::nativePath(source);
    const auto landedBytes = platform::nativePath(landedAt);
    if (!top || !sourceBytes || !landedBytes)
        return;
    const QByteArray sourceFolder = *platform::nativePath(platform::deletingLastPathComponent(source));
    const QByteArray landedFolder = *platform::nativePath(platform::deletingLastPathComponent(landedAt));
    const Fd sourceParent(::open(sourceFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Fd landedParent(::open(landedFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (sourceParent.fd() < 0 || landedParent.fd() < 0)
        return;
    const QByteArray sourceName = *platform::nativePath(platform::lastPathComponent(source));
    const QByteArray landedName = *platform::nativePath(platform::lastPathComponent(landedAt));
    const auto status = statAt(sourceParent.fd(), sourceName.constData());
    if (!status)
        return;
    const Entry &entry = copied[*top];
    if (S_ISDIR(status->stx_mode)) {
        if (entry.type != Entry::Type::folder)
            return;
        const Fd from(::openat(sourceParent.fd(), sourceName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const Fd to(::openat(landedParent.fd(), landedName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (from.fd() < 0 || to.fd() < 0)
            return;
        removeCopiedInside(from.fd(), to.fd(), *top, copied, byPlace);
        (void)::unlinkat(sourceParent.fd(), sourceName.constData(), AT_REMOVEDIR);
        return;
    }
    if (isUnchanged(sourceParent.fd(), sourceName.constData(), *status, entry)
        && copyIsThere(landedParent.fd(), landedName.constData(), entry))
        (void)::unlinkat(sourceParent.fd(), sourceName.constData(), 0);
}

/// Puts the name of a new item in `folder` on the disk. A file system without a folder
/// flush counts as flushed, as it does for the copier.
bool flushFolder(const QString &folder)
{
    const auto bytes = platform::nativePath(folder);
    if (!bytes)
        return false;
    const Fd fd(::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd() < 0)
        return false;
    if (ChunkedCopier::Calls::shared().fsync(fd.fd()) == 0)
        return true;
    return errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
}

/// What the worker reports of one item.
struct ItemOutcome {
    std::optional<CopyError> error;
    QString landedAt;
    bool intoItself = false; ///< refused: the destination lies inside the source
    bool verified = false;   ///< the copy was read back (or would have been, had it been made)
    int filesVerified = 0;   ///< the files that were read back and matched
};

/// The files among what a copier listed.
int filesIn(const std::vector<Entry> &copied)
{
    return int(std::ranges::count(copied, Entry::Type::file, &Entry::type));
}

/// One item's work, all of it on the worker: nothing here may block the GUI thread, since
/// either path may lie on a share.
struct ItemJob {
    QString source;
    QString destination;
    QUrl sourceURL;
    bool move = false;
    CopyVerification::Choice verification = CopyVerification::Choice::externalAndNetwork;
    FileTransferService::Copier copier;
    ChunkedCopier::Hooks hooks;
    bool firstOfOperation = false;
    std::shared_ptr<PasteLinks> links; ///< the operation's, shared by its items in turn
    /// Where the item is noted once its copy landed, and once a move's source is removed.
    std::shared_ptr<platform::LineJournal> journal;
    int index = 0;

    ItemOutcome operator()() const
    {
        const QString destinationFolder = platform::deletingLastPathComponent(destination);
        // What a copy killed part-way left in this folder goes before anything new is made.
        if (firstOfOperation)
            ChunkedCopier::removeStaleStaging(destinationFolder);
        const auto sourceBytes = platform::nativePath(source);
        struct statx status {};
        const bool folder = sourceBytes
            && ::statx(AT_FDCWD, sourceBytes->constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) == 0
            && S_ISDIR(status.stx_mode);
        // Refused before anything is made: the copy would hold itself and nest without end.
        if (folder && IntoItself::liesInside(source, destinationFolder)) {
            CopyError refused;
            refused.underlying = CopyError::Underlying{QStringLiteral("Wrenfold.IntoItself"), EINVAL,
                                                       IntoItself::refusalText(source, move)};
            return ItemOutcome{refused, {}, true};
        }
        const bool verify = verification == CopyVerification::Choice::always
            || (verification == CopyVerification::Choice::externalAndNetwork
                && (CopyVerification::isExternalOrNetwork(source) || CopyVerification::isExternalOrNetwork(destination)));

        ChunkedCopier::Hooks itemHooks = hooks;
        // A verified copy counts its files for its receipt by the same list.
        itemHooks.listCopied = move || verify;
        // The " copy N" rule against the disk as it is now; names tried already count as taken
        // so that a file system that refuses a name it calls free still moves on.
        auto tried = std::make_shared<std::set<QString>>();
        const QString name = platform::lastPathComponent(source);
        const QUrl folderURL = platform::fileUrl(platform::deletingLastPathComponent(destination));
        const QUrl itemURL = sourceURL;
        itemHooks.freeName = [tried, name, folderURL, itemURL](const QString &taken) -> std::optional<QString> {
            tried->insert(taken);
            const std::expected<QUrl, platform::PosixError> next = FileOperations::uniqueDestination(
                name, folderURL, itemURL, [tried](const QString &path) { return tried->contains(path); });
            return next ? platform::localPath(*next) : std::nullopt;
        };

        // A share GIO reaches is written through its daemon, not its FUSE folder.
        const bool throughGio = !copier && ShareCopier::takes(source, destination);
        // A later name of a file copied earlier in this operation becomes a name of that copy.
        const bool mayLink = links && !folder && !copier && !throughGio;
        std::expected<std::optional<ChunkedCopier::Result>, CopyError> linked = std::optional<ChunkedCopier::Result>();
        if (mayLink)
            linked = links->link(source, destination, itemHooks);
        if (!linked)
            return ItemOutcome{linked.error(), {}};
        // A folder's files that are other names of files copied before it in this operation
        // become names of those copies, and its own first copies are there for the items after it.
        const PasteLinks::Scope lending(links && folder && !copier && !throughGio ? links.get() : nullptr);
        const auto copied = *linked ? std::expected<ChunkedCopier::Result, CopyError>(std::move(**linked))
            : copier                ? copier(source, destination, folder, verify, itemHooks)
            : throughGio            ? (folder ? ShareCopier::copyFolder(source, destination, verify, itemHooks)
                                              : ShareCopier::copy(source, destination, verify, itemHooks))
            : folder                ? ChunkedCopier::copyFolder(source, destination, verify, itemHooks)
                                    : ChunkedCopier::copy(source, destination, verify, itemHooks);
        if (!copied) {
            ItemOutcome failed{copied.error(), {}};
            failed.verified = verify;
            return failed;
        }
        if (mayLink)
            links->remember(source, copied->landedAt);
        // The copier flushed the data; the new name is durable only once its folder is. A move
        // whose copy may not survive a crash keeps its source.
        const bool durable = flushFolder(platform::deletingLastPathComponent(copied->landedAt));
        if (journal)
            InterruptedTransfers::noteTransferLine(*journal, {{QStringLiteral("item"), index},
                                                              {QStringLiteral("landed"), platform::canonicalPath(copied->landedAt)}});
        if (move && durable)
            removeCopiedSource(source, copied->landedAt, copied->copied);
        if (journal && move)
            InterruptedTransfers::noteTransferLine(*journal, {{QStringLiteral("item"), index}, {QStringLiteral("done"), true}});
        ItemOutcome done{std::nullopt, copied->landedAt};
        done.verified = verify;
        // A copier that lists nothing still read back the one file it copied.
        done.filesVerified = verify ? (copied->copied.empty() && !folder ? 1 : filesIn(copied->copied)) : 0;
        return done;
    }
};

/// What the items of one operation that were read back came to.
struct VerifiedCount {
    bool any = false;
    int files = 0;    ///< files handled: those read back, and each item that failed
    int verified = 0; ///< files read back that matched

    void add(const ItemOutcome &outcome)
    {
        if (!outcome.verified || (outcome.error && outcome.error->isCancelled()))
            return;
        any = true;
        verified += outcome.filesVerified;
        files += outcome.error ? 1 : outcome.filesVerified;
    }

    /// The receipt of the operation's verified copies; none when nothing was read back.
    std::optional<ActivityReceipt> receipt(const FileTransferOperation &operation, const QDateTime &finished) const
    {
        // Nothing handled (every copy read back was cancelled first): nothing to vouch for.
        if (!any || files < 1 || operation.items.isEmpty())
            return std::nullopt;
        ActivityReceipt made;
        // The folder the copies came from, by its name as a card goes by its own.
        const QString from = platform::urlPath(operation.items.first().source.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
        const QString fromName = platform::lastPathComponent(from);
        made.source = fromName.isEmpty() ? from : fromName;
        made.files = files;
        made.verified = verified;
        made.destinations = {platform::urlPath(operation.destinationFolder)};
        made.checksum = QStringLiteral("SHA-256");
        made.started = operation.startedAt.value_or(finished);
        made.finished = finished;
        return made;
    }
};

/// The journal of a queued copy or move of local items, its head listing each item; none for
/// other work.
std::shared_ptr<platform::LineJournal> startJournal(const FileTransferOperation &operation, bool move)
{
    QJsonArray items;
    for (const FileTransferItem &item : operation.items) {
        const std::optional<QString> source = platform::localPath(item.source);
        const std::optional<QString> destination = platform::localPath(item.destination);
        if (!source || !destination)
            return nullptr;
        items.append(QJsonObject{{QStringLiteral("from"), platform::canonicalPath(*source)},
                                 {QStringLiteral("to"), platform::canonicalPath(*destination)}});
    }
    const std::optional<QString> place = platform::localPath(operation.destinationFolder);
    if (items.isEmpty() || !place)
        return nullptr;
    return InterruptedTransfers::start(InterruptedTransfers::transferSuffix(),
                                       {{QStringLiteral("kind"), move ? QStringLiteral("move") : QStringLiteral("copy")},
                                        {QStringLiteral("started"), double(QDateTime::currentMSecsSinceEpoch())},
                                        {QStringLiteral("place"), platform::canonicalPath(*place)},
                                        {QStringLiteral("items"), items}});
}

} // namespace

std::shared_ptr<FileTransferService::PauseGate> FileTransferService::pauseGate(const QUuid &id)
{
    std::shared_ptr<PauseGate> &gate = m_pauseGates[id];
    if (!gate)
        gate = std::make_shared<PauseGate>();
    return gate;
}

void FileTransferService::setPauseGate(const QUuid &id, bool paused)
{
    if (paused)
        pauseGate(id)->set(true);
    else if (const std::shared_ptr<PauseGate> gate = m_pauseGates.value(id))
        gate->set(false);
}

std::function<void()> FileTransferService::pausePoint(const QUuid &id, const platform::CancelToken &token)
{
    const std::shared_ptr<PauseGate> gate = pauseGate(id);
    const FileTransferOperation *listed = operation(id);
    gate->set(listed && listed->status == FileTransferStatus::paused);
    return [gate, token] { gate->waitWhilePaused(token); };
}

QThreadPool *FileTransferService::worker()
{
    // The service's own thread: a parked copy holds it as long as the person likes, which the
    // shared pools, whose threads folder listings need, cannot give.
    if (!m_worker) {
        m_worker = std::make_unique<QThreadPool>();
        m_worker->setMaxThreadCount(1);
    }
    return m_worker.get();
}

void FileTransferService::setItemDestination(const QUuid &id, int index, const QUrl &destination)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || index < 0 || index >= m_operations.at(at).items.size()
        || m_operations.at(at).items.at(index).destination == destination)
        return;
    m_operations[at].items[index].destination = destination;
    Q_EMIT operationsChanged();
}

void FileTransferService::setCopierForTesting(Copier copier)
{
    m_copier = std::move(copier);
}

void FileTransferService::flushPendingBytes()
{
    bool changed = false;
    for (FileTransferOperation &operation : m_operations) {
        const std::shared_ptr<TransferTally> counts = m_tallies.value(operation.id);
        const qint64 written = counts ? counts->written.exchange(0, std::memory_order_relaxed) : 0;
        if (written <= 0)
            continue;
        const auto item = std::find_if(operation.items.begin(), operation.items.end(), [](const FileTransferItem &item) {
            return item.status == FileTransferItemStatus::copying;
        });
        if (item == operation.items.end())
            continue;
        item->bytesTransferred += written;
        changed = true;
    }
    if (changed)
        Q_EMIT operationsChanged();
}

QCoro::Task<> FileTransferService::run(QUuid operationID)
{
    QPointer<FileTransferService> self(this);
    if (m_runner) {
        const Runner runner = m_runner;
        co_await runner(*this, operationID);
        if (self)
            advance(operationID);
        co_return;
    }
    const FileTransferOperation *listed = operation(operationID);
    if (!listed)
        co_return;
    const bool move = listed->kind == FileTransferKind::move;
    const QList<FileTransferItem> items = listed->items;
    const platform::CancelToken token = m_runnerTask && m_runnerTask->operationID == operationID ? m_runnerTask->token
                                                                                                   : platform::CancelToken();
    const std::shared_ptr<TransferTally> counts = tally(operationID);
    const std::shared_ptr<PauseGate> gate = pauseGate(operationID);
    gate->set(listed->status == FileTransferStatus::paused);

    ChunkedCopier::Hooks hooks;
    hooks.copyProgress = [counts](qint64 bytes) { counts->addWritten(bytes); };
    hooks.verifyProgress = [counts](qint64 bytes) { counts->addVerified(bytes); };
    hooks.pausePoint = [gate, token] { gate->waitWhilePaused(token); };
    hooks.cancel = token;

    // A folder-rules pass and an undo keep journals of their own; what the kind of the entry
    // says is not a copy or move (an upload, an extraction) is not journaled either.
    const ActivityContext listedContext = m_listedContexts.value(operationID).context;
    const ActivityKind entryKind = listed->activityKind.value_or(activityKind(*listed));
    const std::shared_ptr<platform::LineJournal> journal =
        !listedContext.inRulesPass && !listedContext.undoes && (entryKind == ActivityKind::copy || entryKind == ActivityKind::move)
        ? startJournal(*listed, move)
        : nullptr;

    bool firstItem = true;
    const auto links = std::make_shared<PasteLinks>();
    VerifiedCount verified;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int index = int(i);
        // A cancel between items is seen here; an operation no longer listed goes on from the
        // snapshot and its updates change nothing.
        if (const FileTransferOperation *live = self->operation(operationID);
            live && live->status == FileTransferStatus::cancelled)
            break;
        // An item refused when it was queued (a name no folder can hold) keeps its failure.
        if (items.at(i).status == FileTransferItemStatus::failed)
            continue;
        self->updateItem(operationID, index, FileTransferItemStatus::copying);

        const FileTransferItem &item = items.at(i);
        const std::optional<QString> source = platform::localPath(item.source);
        const std::optional<QString> destination = platform::localPath(item.destination);
        ItemOutcome outcome;
        if (!source || !destination) {
            outcome.error = !source ? CopyError::sourceUnreadable(item.source.toString())
                                    : CopyError::destinationUnwritable(item.destination.toString());
        } else {
            const ItemJob job{*source, *destination, item.source, move, CopyVerification::current(), m_copier, hooks,
                              std::exchange(firstItem, false), links, journal, index};
            QFuture<ItemOutcome> future = platform::ThreadPools::run(self->worker(), job);
            outcome = co_await future;
            if (!self)
                co_return;
        }

        // The bytes of this item land on it, not on the next one.
        self->flushPendingBytes();
        counts->verified.store(0, std::memory_order_relaxed);
        verified.add(outcome);
        if (!outcome.error) {
            if (outcome.landedAt != *destination)
                self->setItemDestination(operationID, index, platform::fileUrl(outcome.landedAt));
            self->updateItem(operationID, index, FileTransferItemStatus::completed);
        } else if (outcome.error->isCancelled()) {
            self->updateItem(operationID, index, FileTransferItemStatus::cancelled);
            break;
        } else {
            if (outcome.intoItself)
                IntoItself::refuse({*source}, move);
            self->updateItem(operationID, index, FileTransferItemStatus::failed, std::nullopt, outcome.error->description());
        }
    }
    self->flushPendingBytes();
    // A copy that was read back says so in its history entry, with its receipt.
    const FileTransferOperation *ended = self->operation(operationID);
    // setReceipt() also advances the operation, which records its entry.
    self->setReceipt(ended && !ended->receipt ? verified.receipt(*ended, self->now()) : std::nullopt, operationID);
    // Its entry is on its way to the history: the journal goes once this process's writes are in.
    InterruptedTransfers::finishOnceRecorded(journal);
}

} // namespace wf
