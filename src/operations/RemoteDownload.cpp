// Downloading server items onto this computer: the folder walk, the resumable file download
// and the placement that never replaces what the person did not agree to replace.

#include "operations/RemoteOperations.h"

#include "model/locations/RemoteUrl.h"
#include "operations/Downloads.h"
#include "platform/UserFolders.h"
#include "operations/RemoteOperationsSteps.h"
#include "operations/TransferLedger.h"
#include "platform/Beep.h"
#include "platform/NewFileMode.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

using namespace remote_steps;

// A lane that waits for another lane's lease on the same file holds its thread while it waits.
// Those waits get threads of their own, so that they never fill the shared pool that the lane
// holding the lease needs in order to finish and let them go.
QThreadPool *leaseWaits()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("partialLeases"));
        made->setMaxThreadCount(32);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return pool;
}

// ---- Placement (blocks on disk) ----------------------------------------------------------

// Renames by the placement's one rule: replacing only where the person agreed to it.
Outcome renameInto(const QString &from, const QString &to, bool mayReplace)
{
    if (mayReplace) {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return {};
        return std::unexpected(fileError(errno, to));
    }
    if (const auto renamed = platform::renameNoReplace(from, to); !renamed)
        return std::unexpected(fileError(renamed.error().code, to));
    return {};
}

Outcome writeAll(int out, const char *bytes, ssize_t count, const QString &path)
{
    while (count > 0) {
        const ssize_t written = ::write(out, bytes, size_t(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return std::unexpected(RemoteError::localFile(written < 0 ? errno : EIO, path));
        bytes += written;
        count -= written;
    }
    return {};
}

Outcome copyBytes(int in, int out, const QString &path)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(RemoteError::localFile(errno, path));
        if (got == 0)
            return {};
        if (Outcome written = writeAll(out, buffer, got, path); !written)
            return written;
    }
}

// The partial file lives on the cache's disk; a destination on another one gets a full copy
// beside it first, so that its final name appears in one step, whole and flushed.
Outcome copyAcross(const QString &from, const QString &to, bool mayReplace)
{
    const QString staging = QFileInfo(to).path() + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".wrenfold-download");
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::unexpected(RemoteError::localFile(errno, from));
    // The mode of any new file: open() applies the umask to 0666.
    const int out = ::open(QFile::encodeName(staging).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return std::unexpected(RemoteError::localFile(error, to));
    }
    Outcome copied = copyBytes(in, out, to);
    ::close(in);
    if (copied && ::fsync(out) != 0)
        copied = std::unexpected(RemoteError::localFile(errno, to));
    if (::close(out) != 0 && copied)
        copied = std::unexpected(RemoteError::localFile(errno, to));
    if (copied)
        copied = renameInto(staging, to, mayReplace);
    if (!copied)
        ::unlink(QFile::encodeName(staging).constData());
    return copied;
}

Outcome place(const QString &from, const QString &to, bool mayReplace)
{
    // A folder (or a link to one) is never replaced by a file.
    struct stat there {};
    if (::stat(QFile::encodeName(to).constData(), &there) == 0 && S_ISDIR(there.st_mode))
        return std::unexpected(RemoteError::alreadyExists(to));
    // Sessions write partial files privately (0600 or so); the placed file reads like any other.
    if (::chmod(QFile::encodeName(from).constData(), platform::newFileMode()) != 0)
        return std::unexpected(RemoteError::localFile(errno, from));
    Outcome moved = renameInto(from, to, mayReplace);
    if (!moved && moved.error().kind() == RemoteError::Kind::localFile && moved.error().number() == EXDEV)
        return copyAcross(from, to, mayReplace);
    return moved;
}

void setModificationDate(const QString &path, const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch();
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(msecs / 1000), long(msecs % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW); // a failure keeps the copy's time
}

qint64 fileSize(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) ? qint64(status.st_size) : 0;
}

// ---- The walk ------------------------------------------------------------------------------

// How many files of a folder are on their way at once: while one comes down over the session,
// the next ones make their partial files and the ones before are placed, so that the session
// always has a download to run. Each file hops between the GUI thread, the pool and the
// session's thread a few times; on a busy machine those hops take longer than a small file's
// exchange with the server, and with only a few files in hand the session sat idle between
// them (2,000 small files took 2.4 times as long as scp; with 16, 1.4 times).
constexpr std::size_t kFilesInFlight = std::size_t(RemoteOperations::kFilesInFlight);

// What a folder's listing told of a file, so that nothing is asked of the server again.
struct Listed {
    std::optional<qint64> size;
    std::optional<QDateTime> date; ///< only when the session lists exact dates
};

QCoro::Task<Outcome> fetchFile(QUrl remote, std::shared_ptr<RemoteSession> session, QUrl destination, std::shared_ptr<TransferLedger> ledger,
                               TransferOptions options, bool mayReplace, std::optional<Listed> listed);

// `listed`: what the parent's listing said, or none for the item the walk starts with.
QCoro::Task<Outcome> downloadTree(QUrl remote, QString into, std::shared_ptr<RemoteSession> session, std::shared_ptr<TransferLedger> ledger,
                                  TransferOptions options, QString name, std::optional<FileItem> listed, bool mayReplace, int depth)
{
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    // A name from the server builds a local path: it must name one child of `into`, no more.
    const QString local = into.endsWith(u'/') ? into + name : into + u'/' + name;
    if (!platform::isSafeChildName(name) || QFileInfo(local).path() != into)
        co_return std::unexpected(RemoteError::unsafeName(name));
    const QString path = serverPath(remote);
    bool isFolder = listed && listed->isDirectory;
    if (!listed) {
        QCoro::Task<bool> asking = answerOf(session->isFolder(path), false);
        isFolder = co_await std::move(asking);
    }
    if (!isFolder) {
        std::optional<Listed> facts;
        if (listed)
            facts = Listed{listed->size, session->listsExactDates() ? listed->modifiedDate : std::nullopt};
        QCoro::Task<Outcome> fetching = fetchFile(remote, session, QUrl::fromLocalFile(local), ledger, options, mayReplace, facts);
        co_return co_await std::move(fetching);
    }
    if (depth >= RemoteOperations::kMaxFolderDepth)
        co_return std::unexpected(RemoteError::tooDeep());
    QFuture<Outcome> making = onPool([local] { return makeLocalFolders(local); });
    const Outcome made = co_await making;
    if (!made)
        co_return made;
    QCoro::Task<std::expected<QList<FileItem>, RemoteError>> listing = awaitedResult(session->list(path));
    const std::expected<QList<FileItem>, RemoteError> entries = co_await std::move(listing);
    if (!entries)
        co_return std::unexpected(entries.error());
    // A few files at a time, in listing order; a folder waits until the files before it ended.
    // The first failure starts nothing more: the files already on their way end first, and
    // what they copied stays, as one file at a time would leave it.
    FilesInFlight inFlight;
    for (const FileItem &entry : *entries) {
        // The listing already tells folders from files: no question per entry.
        if (entry.isDirectory || inFlight.size() >= kFilesInFlight) {
            QCoro::Task<Outcome> ending = entry.isDirectory ? endInOrder(inFlight) : endOldest(inFlight);
            if (Outcome ended = co_await std::move(ending); !ended) {
                QCoro::Task<Outcome> rest = endInOrder(inFlight);
                (void)co_await std::move(rest);
                co_return ended;
            }
        }
        QCoro::Task<Outcome> child = downloadTree(entry.url, local, session, ledger, options, entry.name, entry, mayReplace, depth + 1);
        if (entry.isDirectory) {
            if (Outcome copied = co_await std::move(child); !copied)
                co_return copied;
        } else {
            inFlight.push_back(std::move(child));
        }
    }
    QCoro::Task<Outcome> ending = endInOrder(inFlight);
    co_return co_await std::move(ending);
}

// Places a temporary copy in the Downloads folder under the first free name built from `name`,
// never replacing: another download may take the name between the look and the placing, and
// then the next free name is tried. The temporary copy is removed in every case. Answers where
// the copy went. Blocks on disk.
std::expected<QUrl, RemoteError> placeUnderFreeName(const QUrl &temporary, const QString &folder, const QString &name)
{
    std::expected<QUrl, RemoteError> answer = std::unexpected(RemoteError::unsafeName(name));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QSet<QString> taken = [&folder] {
            const QStringList names =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            return QSet<QString>(names.cbegin(), names.cend());
        }();
        const QString chosen = RemoteOperations::freeName(name, taken);
        const QString destination = folder + u'/' + chosen;
        // A name from the server builds the path: it must name one child of the folder, no more.
        if (!platform::isSafeChildName(chosen) || QFileInfo(destination).path() != folder) {
            answer = std::unexpected(RemoteError::unsafeName(chosen));
            break;
        }
        const Outcome placed = place(temporary.toLocalFile(), destination, false);
        if (placed) {
            answer = QUrl::fromLocalFile(destination);
            break;
        }
        answer = std::unexpected(placed.error());
        if (placed.error().kind() != RemoteError::Kind::alreadyExists)
            break;
    }
    RemoteEditService::removeTemporaryCopy(temporary);
    return answer;
}

} // namespace

std::function<void(const QList<QUrl> &)> &RemoteOperations::revealHook()
{
    static std::function<void(const QList<QUrl> &)> hook;
    return hook;
}

QCoro::Task<> RemoteOperations::downloadToDownloads(FileItem item)
{
    if (isScriptedForTesting()) {
        handToScript({QStringLiteral("downloadToDownloads"), {item.url}, {}, {}, false, nullptr});
        co_return;
    }
    // A folder has no single file to put there.
    const std::optional<QUrl> downloads = platform::downloadsFolderURL();
    if (item.isDirectory || !downloads || !isInAppRemote(item.url)) {
        platform::beep();
        co_return;
    }
    QCoro::Task<std::expected<QUrl, RemoteError>> fetching = RemoteSessionRegistry::shared().withSession<QUrl>(
        item.url, [path = serverPath(item.url)](std::shared_ptr<RemoteSession> session) {
            return awaitedResult(session->download(path, TransferOptions{}));
        });
    const std::expected<QUrl, RemoteError> copy = co_await std::move(fetching);
    if (!copy) {
        platform::beep();
        co_return;
    }
    const QString name = item.name.isEmpty() ? item.url.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded) : item.name;
    QFuture<std::expected<QUrl, RemoteError>> placing =
        onPool([copy = *copy, folder = QDir::cleanPath(downloads->toLocalFile()), name] { return placeUnderFreeName(copy, folder, name); });
    const std::expected<QUrl, RemoteError> placed = co_await placing;
    if (!placed) {
        platform::beep();
        co_return;
    }
    if (revealHook())
        revealHook()({*placed});
}

namespace {

QCoro::Task<> removePartials(QList<QUrl> partials)
{
    if (partials.isEmpty())
        co_return;
    QFuture<void> removing = onPool([partials] {
        for (const QUrl &partial : partials)
            RemoteEditService::removeTemporaryCopy(partial);
    });
    co_await removing;
}

} // namespace

QCoro::Task<> RemoteOperations::discardPartials(std::shared_ptr<TransferLedger> ledger, QUrl remote)
{
    QCoro::Task<> removing = removePartials(ledger ? ledger->takePartials(remote) : QList<QUrl>());
    co_await std::move(removing);
}

QCoro::Task<> RemoteOperations::discardLeftPartials(std::shared_ptr<TransferLedger> ledger)
{
    QCoro::Task<> removing = removePartials(ledger ? ledger->takeAllPartials() : QList<QUrl>());
    co_await std::move(removing);
}

std::expected<void, RemoteError> RemoteOperations::installDownload(const QUrl &temporary, const QUrl &destination, bool mayReplace)
{
    const Outcome placed = place(temporary.toLocalFile(), destination.toLocalFile(), mayReplace);
    RemoteEditService::removeTemporaryCopy(temporary);
    return placed;
}

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::downloadItem(QUrl remote, QUrl into, std::shared_ptr<RemoteSession> session,
                                                                             std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                                                             std::optional<QString> name, bool mayReplace)
{
    // Only a folder of this computer, named in full: a relative or empty path would put the
    // files wherever the process happens to be.
    QString folder = into.isLocalFile() ? QDir::cleanPath(into.toLocalFile()) : QString();
    if (!QDir::isAbsolutePath(folder))
        co_return std::unexpected(RemoteError::invalidURL());
    const QString ownName = name ? *name : remote.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded);
    QCoro::Task<Outcome> walking = downloadTree(std::move(remote), std::move(folder), std::move(session), std::move(ledger), std::move(options),
                                                ownName, std::nullopt, mayReplace, 0);
    co_return co_await std::move(walking);
}

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::downloadFile(QUrl remote, std::shared_ptr<RemoteSession> session, QUrl destination,
                                                                             std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                                                             bool mayReplace)
{
    QCoro::Task<Outcome> fetching = fetchFile(std::move(remote), std::move(session), std::move(destination), std::move(ledger),
                                              std::move(options), mayReplace, std::nullopt);
    co_return co_await std::move(fetching);
}

namespace {

QCoro::Task<Outcome> fetchFile(QUrl remote, std::shared_ptr<RemoteSession> session, QUrl destination, std::shared_ptr<TransferLedger> ledger,
                               TransferOptions options, bool mayReplace, std::optional<Listed> listed)
{
    // Copied by an earlier attempt of the same action: the server is not asked anything.
    const QString key = TransferLedger::downloadKey(remote);
    if (ledger->isFinished(key))
        co_return Outcome();
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    const QString path = serverPath(remote);

    // What the server shows now decides whether a partial file may be continued, and is what
    // the ledger keeps of the finished copy: what the listing just said, where it said it, else
    // both questions at once.
    std::optional<qint64> size = listed ? listed->size : std::nullopt;
    std::optional<QDateTime> date = listed ? listed->date : std::nullopt;
    {
        std::optional<QFuture<std::expected<std::optional<qint64>, RemoteError>>> sizing;
        std::optional<QFuture<std::optional<QDateTime>>> dating;
        if (!size)
            sizing = session->size(path);
        if (!date)
            dating = session->modificationDate(path);
        if (sizing) {
            QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> asked = awaitedResult(std::move(*sizing));
            const std::expected<std::optional<qint64>, RemoteError> sized = co_await std::move(asked);
            size = sized ? *sized : std::nullopt; // a failed size request is no error
        }
        if (dating) {
            QCoro::Task<std::optional<QDateTime>> asked = answerOf(std::move(*dating), std::optional<QDateTime>());
            date = co_await std::move(asked);
        }
    }

    // The lease may wait for another lane of this action; that wait, making the partial file's
    // folder and measuring what an earlier attempt left happen off the GUI thread.
    using Lease = std::shared_ptr<TransferLedger::PartialLease>;
    struct Leased {
        Lease lease;
        qint64 partialSize = 0;
    };
    QFuture<std::expected<Leased, RemoteError>> leasing =
        platform::ThreadPools::run(leaseWaits(), [ledger, remote, size, date, path]() -> std::expected<Leased, RemoteError> {
        std::expected<TransferLedger::PartialLease, platform::PosixError> lease = ledger->partialURL(remote, size, date);
        if (!lease)
            return std::unexpected(RemoteError::localFile(lease.error().code, path));
        auto held = std::make_shared<TransferLedger::PartialLease>(std::move(*lease));
        const qint64 partialSize = fileSize(held->url().toLocalFile());
        return Leased{std::move(held), partialSize};
    });
    const std::expected<Leased, RemoteError> leased = co_await leasing;
    if (!leased)
        co_return std::unexpected(leased.error());
    const Lease lease = leased->lease;
    // Whatever way this ends, the lease ends with it: the awaited future keeps a copy of the
    // lease until its watcher is deleted later, and a partial file still leased then is one a
    // failed item could not take back, left in the cache for as long as the plan lasts.
    const auto releasing = qScopeGuard([lease] { lease->release(); });
    // Another lane of this action may have copied the file while this one waited for it.
    if (ledger->isFinished(key))
        co_return Outcome();
    const QUrl partial = lease->url();
    const qint64 offset =
        lease->resumeOffset(leased->partialSize, session->supportsResume(), size.value_or(std::numeric_limits<qint64>::max()), date);

    TransferOptions throttled = options;
    throttled.throttled = true;
    throttled.expectedSize = size;
    QCoro::Task<Outcome> downloading = awaitedResult(session->download(path, partial, offset, throttled));
    Outcome downloaded = co_await std::move(downloading);
    // A server that refuses to continue for good may still send the whole file.
    if (!downloaded && offset > 0 && RemoteOperations::isPermanentRefusal(downloaded.error())) {
        QCoro::Task<Outcome> again = awaitedResult(session->download(path, partial, 0, throttled));
        downloaded = co_await std::move(again);
    }
    const bool cancelled = options.cancel.isCancelled() || (!downloaded && downloaded.error().kind() == RemoteError::Kind::cancelled);
    if (!downloaded && (downloaded.error().kind() == RemoteError::Kind::cutShort || cancelled)) {
        // The server called the file complete: what came is no prefix to continue from. A
        // cancelled copy is continued by nobody either.
        ledger->forgetPartial(remote);
        QFuture<void> removing = onPool([partial] { RemoteEditService::removeTemporaryCopy(partial); });
        co_await removing;
    }
    if (!downloaded)
        co_return downloaded; // a partial file stays in the ledger for the next attempt

    // The copy takes the server's date. The one seen before the download (the listing's exact
    // date, or the server's answer) still holds when the copy is as long as the server said;
    // else the server is asked again.
    std::optional<QDateTime> finalDate;
    if (!date) {
        QCoro::Task<std::optional<QDateTime>> finalDating = answerOf(session->modificationDate(path), std::optional<QDateTime>());
        finalDate = co_await std::move(finalDating);
    }
    // The lease is held until the file is placed and marked finished, so that a lane waiting
    // for it finds the copy done instead of starting a second one onto the taken name.
    ledger->forgetPartial(remote);
    struct Placed {
        Outcome installed;
        bool dated = false;
    };
    const std::optional<QDateTime> seenDate = date;
    QFuture<Placed> placing = onPool([partial, destination, mayReplace, finalDate, seenDate, size] {
        std::optional<QDateTime> dating = finalDate;
        if (seenDate && size && fileSize(partial.toLocalFile()) == *size)
            dating = seenDate;
        Placed placed{RemoteOperations::installDownload(partial, destination, mayReplace)};
        if (placed.installed && dating) {
            setModificationDate(destination.toLocalFile(), *dating);
            placed.dated = true;
        }
        return placed;
    });
    const Placed placed = co_await placing;
    if (!placed.installed)
        co_return placed.installed;
    if (!placed.dated && seenDate) {
        // The file changed while it came down: the date it has now.
        QCoro::Task<std::optional<QDateTime>> redating = answerOf(session->modificationDate(path), std::optional<QDateTime>());
        if (const std::optional<QDateTime> now = co_await std::move(redating)) {
            QFuture<void> setting = onPool([file = destination.toLocalFile(), when = *now] { setModificationDate(file, when); });
            co_await setting;
        }
    }
    ledger->markFinished(key, size, date);
    co_return Outcome();
}

} // namespace

} // namespace wf
