#include "operations/TrashEmptying.h"

#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "model/BulkDirectoryReader.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "operations/TransferText.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CancelToken.h"
#include "platform/Delay.h"
#include "platform/GuardedContinuation.h"
#include "platform/TimeSource.h"
#include "ui/IslandNoticeService.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace wf {

namespace {

/// What an entry shows as its size: a file's (a link's own) length, never the blocks it takes
/// ("1,008 bytes", not "8 KB"); for a folder the lengths below it, which is what the transfer
/// total of a folder counts.
qint64 itemLength(const QUrl &entry)
{
    const std::optional<QString> path = platform::localPath(entry);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    struct statx status {};
    if (!native || ::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &status) != 0)
        return 0;
    return S_ISDIR(status.stx_mode) ? FileTransferService::totalBytes(entry) : qint64(status.stx_size);
}

/// The sizes of every entry of each folder, hidden ones included, as the items show them; a
/// folder that cannot be listed adds nothing.
qint64 contentsBytes(const QList<QUrl> &folders)
{
    qint64 total = 0;
    for (const QUrl &entry : folderEntries(folders))
        total += itemLength(entry);
    return total;
}

using Fault = std::function<std::optional<platform::PosixError>(const QString &path)>;

Fault &deletionFault()
{
    static Fault fault;
    return fault;
}

constexpr const char *kContext = "TrashEmptying";

/// A descriptor that closes itself.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

int removeAt(int folder, const char *name);

/// Removes everything inside the open folder `folder`; the first error, or 0.
int removeContents(int folder)
{
    const int listFd = ::dup(folder);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        return error;
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(listing, ::closedir);
    int firstError = 0;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            const int error = removeAt(folder, name);
            if (error && !firstError)
                firstError = error;
        }
        errno = 0;
    }
    if (errno && !firstError)
        firstError = errno;
    return firstError;
}

/// Removes the entry `name` of the open folder `folder`, a folder with everything in it. A
/// link is unlinked, never opened. The error, or 0.
int removeAt(int folder, const char *name)
{
    if (::unlinkat(folder, name, 0) == 0)
        return 0;
    const int unlinkError = errno;
    if (unlinkError != EISDIR && unlinkError != EPERM)
        return unlinkError;
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOTDIR || errno == ELOOP ? unlinkError : errno;
    Descriptor child(fd);
    const int inner = removeContents(child.get());
    child.reset();
    if (::unlinkat(folder, name, AT_REMOVEDIR) == 0)
        return 0;
    return inner ? inner : errno;
}

/// Whether `folder` is the "files" folder of a freedesktop Trash: the home Trash's, or one at
/// the top of a volume ("…/.Trash-$uid/files", "…/.Trash/$uid/files").
bool isTrashFilesFolder(const QString &folder)
{
    static const QString home = platform::localPathOrEmpty(homeTrashURL());
    if (folder == home)
        return true;
    if (!folder.endsWith(QLatin1String("/files")))
        return false;
    const QString uid = QString::number(::getuid());
    const QString trash = platform::deletingLastPathComponent(folder);
    return trash.endsWith(QStringLiteral("/.Trash-") + uid) || trash.endsWith(QStringLiteral("/.Trash/") + uid);
}

/// Removes "<name>.trashinfo" from the Trash's "info" folder `info` for each of `names`. A
/// deletion hands over at most 16 names at a time, so each goes by name: reading the whole
/// folder for every few names would cost far more.
void removeTrashInfo(const QString &info, const std::unordered_set<std::string> &names)
{
    const std::optional<QByteArray> native = platform::nativePath(info);
    if (!native)
        return;
    const Descriptor folder(::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return;
    for (const std::string &name : names)
        (void)::unlinkat(folder.get(), (name + ".trashinfo").c_str(), 0);
}

using Step = std::function<void(int index)>;

Step &deletionStep()
{
    static Step step;
    return step;
}

std::function<qint64(const QList<QUrl> &)> &trashTotal()
{
    static std::function<qint64(const QList<QUrl> &)> total;
    return total;
}

std::function<void(int)> &deletionReport()
{
    static std::function<void(int)> report;
    return report;
}

/// What one run of deleteItems() did.
struct Deleted {
    QList<DeletionFailure> failures;
    QSet<int> failedIndexes; ///< indexes into the whole list
    qint64 freed = 0;        ///< the sizes of the items that are gone
    int through = -1;        ///< the last index handled; before `first` when none was
};

/// Deletes `urls[first]` up to `urls[last]` in order, keeping the folders it opens while the
/// items share them. Each item is measured just before it goes, so that only what is gone
/// counts as freed. `token`, checked before each item, stops before the next one starts.
Deleted deleteItems(const QList<QUrl> &urls, int first, int last, const Fault &fault, const Step &step,
                    const platform::CancelToken &token)
{
    Deleted result;
    result.through = first - 1;
    QString openFolder;
    Descriptor folderFd;
    std::unordered_set<std::string> *trashNames = nullptr; // deleted names of an open Trash's "files"
    std::map<QString, std::unordered_set<std::string>> deletedInTrash; // by the Trash's "info" folder
    int openError = 0;
    for (int index = first; index <= last; ++index) {
        if (token.isCancelled())
            break;
        result.through = index;
        const QUrl &url = urls[index];
        const auto failWith = [&](platform::PosixError error) {
            result.failures.append({url, error});
            result.failedIndexes.insert(index);
        };
        const auto fail = [&](int code) { failWith(platform::PosixError::fromErrno(code)); };
        const std::optional<QString> path = platform::localPath(url);
        if (!path || *path == QLatin1String("/")) {
            fail(EINVAL);
            continue;
        }
        const QString folder = platform::deletingLastPathComponent(*path);
        const std::optional<QByteArray> name = platform::nativePath(platform::lastPathComponent(*path));
        if (!name || name->isEmpty()) {
            fail(EILSEQ);
            continue;
        }
        if (folder != openFolder || folderFd.get() < 0) {
            openFolder = folder;
            const std::optional<QByteArray> nativeFolder = platform::nativePath(folder);
            const int fd = nativeFolder ? ::open(nativeFolder->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            openError = fd < 0 ? (nativeFolder ? errno : EILSEQ) : 0;
            folderFd.reset(fd);
            trashNames = isTrashFilesFolder(folder)
                ? &deletedInTrash[platform::appendingPathComponent(platform::deletingLastPathComponent(folder),
                                                                   QStringLiteral("info"))]
                : nullptr;
        }
        if (folderFd.get() < 0) {
            fail(openError);
            continue;
        }
        if (step)
            step(index);
        if (fault) {
            if (const std::optional<platform::PosixError> injected = fault(*path)) {
                failWith(*injected);
                continue;
            }
        }
        const qint64 size = FileTransferService::totalBytes(url);
        if (const int error = removeAt(folderFd.get(), name->constData())) {
            fail(error);
            continue;
        }
        result.freed += size;
        if (trashNames)
            trashNames->emplace(name->constData(), std::size_t(name->size()));
    }
    // The way back goes only once the item is gone: an item left without its info would be
    // stuck in the Trash, one with info and no item is merely stale.
    folderFd.reset();
    for (const auto &[info, names] : deletedInTrash)
        removeTrashInfo(info, names);
    return result;
}

/// Deletes `urls` on the user-initiated pool in chunks that end where progress is reported
/// (every 16th item and the last). With an operation, each chunk's end is reported to the
/// service, a pause waits between chunks, and a cancel (through the token, before each item)
/// or the operation's removal leaves the rest alone. Answers what was done in all.
QCoro::Task<Deleted> runDeletion(QList<QUrl> urls, std::optional<QUuid> operationID, platform::CancelToken token)
{
    Deleted all;
    const int count = int(urls.size());
    const Fault fault = deletionFault();
    const Step step = deletionStep();
    int first = 0;
    while (first < count) {
        const int last = operationID ? std::min(count - 1, (first / 16) * 16 + 15) : count - 1;
        QFuture<Deleted> job = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                          [urls, first, last, fault, step, token] {
                                                              return deleteItems(urls, first, last, fault, step, token);
                                                          });
        const Deleted chunk = co_await job;
        all.failures += chunk.failures;
        all.failedIndexes += chunk.failedIndexes;
        all.freed += chunk.freed;
        all.through = chunk.through;
        if (!operationID)
            break;
        // A cancel stops a chunk early: what it did is still reported, so that the items
        // removed before it count as done.
        if (chunk.through < first)
            break;
        FileTransferService &service = FileTransferService::shared();
        if (deletionReport())
            deletionReport()(chunk.through);
        FileTransferStatus status = service.finishItems(*operationID, chunk.through, all.failedIndexes, all.freed);
        if (chunk.through < last)
            break;
        while (status == FileTransferStatus::paused) {
            QCoro::Task<> waiting = platform::delay(platform::TimeSource::system(), std::chrono::milliseconds(120));
            co_await std::move(waiting);
            const FileTransferOperation *operation = FileTransferService::shared().operation(*operationID);
            status = operation ? operation->status : FileTransferStatus::cancelled;
        }
        if (status == FileTransferStatus::cancelled || token.isCancelled())
            break;
        first = last + 1;
    }
    co_return all;
}

QString lastComponent(const QUrl &url)
{
    return platform::displayText(platform::lastPathComponent(platform::urlPath(url)));
}

/// What deleting for good means for these items, in the words their count and place call for:
/// what is in the Trash already leaves it, anything else skips it.
QString deletionConsequence(const QList<QUrl> &urls)
{
    const bool one = urls.size() == 1;
    if (std::ranges::all_of(urls, isInsideTrash))
        return one ? QCoreApplication::translate(kContext, "It is erased from the Trash.")
                   : QCoreApplication::translate(kContext, "They are erased from the Trash.");
    return one ? QCoreApplication::translate(kContext, "It does not go to the Trash.")
               : QCoreApplication::translate(kContext, "They do not go to the Trash.");
}

/// "Delete “name” for good?" and the first four items with their sizes (lstat: a link shows
/// its own; a folder or what cannot be read shows none).
IslandNoticeService::Prompt deletionPrompt(const QList<QUrl> &urls, const QList<std::optional<qint64>> &sizes)
{
    IslandNoticeService::Prompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.symbol = QStringLiteral("exclamationmark");
    prompt.tone = IslandNoticeService::Tone::destructive;
    prompt.title = urls.size() == 1
        ? QCoreApplication::translate(kContext, "Delete “%1” for good?").arg(lastComponent(urls.first()))
        : TransferText::countedText(kContext, "Delete %n items for good?", "Delete 1 item for good?", urls.size());
    prompt.subtitle = deletionConsequence(urls);
    prompt.warning = QCoreApplication::translate(kContext, "This cannot be undone.");
    for (qsizetype i = 0; i < std::min<qsizetype>(4, urls.size()); ++i) {
        const std::optional<qint64> size = sizes.value(i);
        prompt.entries.append({QUuid::createUuid(), urls[i], size ? platform::formattedByteCount(size.value()) : QString()});
    }
    if (urls.size() > 4)
        prompt.entryNote = TransferText::countedText(kContext, "and %n more", "and 1 more", urls.size() - 4);
    return prompt;
}

/// The size shown for a prompt entry: none for a folder or what cannot be read.
std::optional<qint64> entrySize(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    struct stat info {};
    if (!native || ::lstat(native->constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

QCoro::Task<bool> askAlert(QString title, QString message, QString yes)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = std::move(title);
    alert.message = std::move(message);
    alert.buttons = {std::move(yes), QCoreApplication::translate(kContext, "Cancel")};
    alert.cancelButton = 1;
    QFuture<int> question = platform::AlertService::shared().ask(alert);
    const int answer = co_await question;
    co_return answer == 0;
}

/// Asks the island with `prompt`, its primary button answering true.
QCoro::Task<bool> askPrompt(IslandNoticeService::Prompt prompt, QString yes)
{
    QCoro::Task<bool> asking = IslandNoticeService::shared().ask(
        [prompt = std::move(prompt), yes = std::move(yes)](IslandNoticeService::FinishPrompt finish) mutable {
            prompt.primary = {yes, [finish] { finish(true); }};
            prompt.secondary = {QCoreApplication::translate(kContext, "Cancel"), [finish] { finish(false); }};
            return prompt;
        });
    const bool answer = co_await std::move(asking);
    co_return answer;
}

} // namespace

QCoro::Task<bool> confirmEmptyTrash()
{
    QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::utility(), &listTrashContents);
    const QList<QUrl> contents = co_await listing;
    const int count = int(contents.size());
    if (FileTransferService::shared().islandHosts() <= 0) {
        QCoro::Task<bool> asking =
            askAlert(QCoreApplication::translate(kContext, "Are you sure you want to permanently erase the items in the Trash?"),
                     QCoreApplication::translate(kContext, "You can’t undo this action."),
                     QCoreApplication::translate(kContext, "Empty Trash"));
        const bool answer = co_await std::move(asking);
        co_return answer;
    }
    IslandNoticeService::Prompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.symbol = QStringLiteral("trash");
    prompt.tone = IslandNoticeService::Tone::destructive;
    prompt.title = QCoreApplication::translate(kContext, "Empty the Trash?");
    prompt.subtitle = TransferText::countedText(kContext, "%n items", "1 item", count);
    prompt.warning = QCoreApplication::translate(kContext, "They are erased from the disk for good. This cannot be undone.");
    const QUuid id = prompt.id;
    // The size comes later: the prompt asks at once, and the total fills in only while that
    // same prompt is still shown.
    QFuture<qint64> measuring = platform::ThreadPools::run(platform::ThreadPools::utility(), [contents, script = trashTotal()] {
        if (script)
            return script(contents);
        qint64 total = 0;
        for (const QUrl &url : contents)
            total += FileTransferService::totalBytes(url);
        return total;
    });
    QPointer<IslandNoticeService> notices(&IslandNoticeService::shared());
    platform::whenFinished(measuring, notices.data(), [notices, id, count](qint64 total) {
        if (total > 0 && notices)
            notices->updatePrompt(id, [&](IslandNoticeService::Prompt &shown) {
                shown.subtitle = TransferText::countedText(kContext, "%n items · %1", "1 item · %1", count)
                                     .arg(platform::formattedByteCount(total));
            });
    });
    QCoro::Task<bool> asking = askPrompt(std::move(prompt), QCoreApplication::translate(kContext, "Empty Trash"));
    const bool answer = co_await std::move(asking);
    co_return answer;
}

QCoro::Task<bool> confirmPermanentDeletion(QList<QUrl> urls)
{
    if (urls.isEmpty())
        co_return false;
    if (FileTransferService::shared().islandHosts() <= 0) {
        const QString title = urls.size() == 1
            ? QCoreApplication::translate(kContext, "Are you sure you want to delete “%1”?").arg(lastComponent(urls.first()))
            : TransferText::countedText(kContext, "Are you sure you want to delete the %n selected items?",
                                        "Are you sure you want to delete the 1 selected item?", urls.size());
        const QString message = urls.size() == 1
            ? QCoreApplication::translate(kContext, "This item will be deleted immediately. You can’t undo this action.")
            : QCoreApplication::translate(kContext, "These items will be deleted immediately. You can’t undo this action.");
        QCoro::Task<bool> asking = askAlert(title, message, QCoreApplication::translate(kContext, "Delete"));
        const bool answer = co_await std::move(asking);
        co_return answer;
    }
    // The sizes may be on a slow disk: read them off the GUI thread, in one go.
    QFuture<QList<std::optional<qint64>>> sizing =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [shown = urls.mid(0, 4)] {
            QList<std::optional<qint64>> sizes;
            for (const QUrl &url : shown)
                sizes.append(entrySize(url));
            return sizes;
        });
    const QList<std::optional<qint64>> sizes = co_await sizing;
    QCoro::Task<bool> asking = askPrompt(deletionPrompt(urls, sizes), QCoreApplication::translate(kContext, "Delete Forever"));
    const bool answer = co_await std::move(asking);
    co_return answer;
}

QCoro::Task<QList<DeletionFailure>> deletePermanently(QList<QUrl> urls, bool emptyingTrash)
{
    const FileTransferKind kind = emptyingTrash ? FileTransferKind::emptyTrash : FileTransferKind::delete_;
    if (urls.isEmpty())
        co_return {};
    if (urls.size() <= 4) {
        QCoro::Task<Deleted> running = runDeletion(urls, std::nullopt, platform::CancelToken());
        const Deleted done = co_await std::move(running);
        QList<std::pair<QUrl, QUrl>> pairs;
        for (int i = 0; i < urls.size(); ++i) {
            if (!done.failedIndexes.contains(i) && i <= done.through)
                pairs.append({urls[i], urls[i]});
        }
        if (!pairs.isEmpty())
            FileTransferService::shared().recordCompleted(kind, pairs, done.freed);
        co_return done.failures;
    }

    FileTransferService &service = FileTransferService::shared();
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = kind;
    operation.sourceLabelURL = platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(urls.first())));
    operation.destinationFolder = operation.sourceLabelURL;
    for (const QUrl &url : urls) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = url;
        item.destination = url;
        item.totalBytes = 1;
        operation.items.append(item);
    }
    const QUuid id = service.startExternal(std::move(operation));
    const platform::CancelToken token;
    service.setExternalCancel([token] { token.cancel(); }, id);
    QCoro::Task<Deleted> running = runDeletion(urls, id, token);
    const Deleted done = co_await std::move(running);
    FileTransferService &after = FileTransferService::shared();
    after.removeExternalCancel(id);
    if (after.operation(id))
        after.setReceipt(std::nullopt, id);
    co_return done.failures;
}

QList<QUrl> folderEntries(const QList<QUrl> &folders)
{
    QList<QUrl> contents;
    BulkDirectoryReader reader;
    for (const QUrl &folderURL : folders) {
        const std::optional<QString> folder = platform::localPath(folderURL);
        if (!folder)
            continue;
        auto opened = BulkDirectoryReader::open(*folder, BulkDirectoryReader::PathLink::Follow);
        if (!opened)
            continue;
        QList<QUrl> listed;
        const auto read = reader.readNames(opened->fd(), [&](std::string_view name, unsigned char) {
            listed.append(platform::fileUrl(
                platform::appendingPathComponent(*folder, platform::pathFromNative(name.data(), qsizetype(name.size())))));
            return true;
        });
        if (read)
            contents += listed;
    }
    return contents;
}

void installTrashMeasure()
{
    DiskSpaceService::setContentsMeasure(contentsBytes);
}

QList<QUrl> listTrashContents()
{
    return folderEntries(allTrashFolderURLs());
}

QCoro::Task<QList<DeletionFailure>> emptyAllTrashes()
{
    // A Trash on a slow volume must not hold up the window.
    QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::utility(), &listTrashContents);
    const QList<QUrl> contents = co_await listing;
    QCoro::Task<QList<DeletionFailure>> deleting = deletePermanently(contents, true);
    QList<DeletionFailure> failures = co_await std::move(deleting);

    // The way back of each deleted item was its info file, which the deletion removed; a failed
    // item keeps its own.
    presentTrashFailures(failures);
    co_return failures;
}

QCoro::Task<> emptyTrash(bool askFirst, QPointer<BrowserState> pane)
{
    if (askFirst) {
        QCoro::Task<bool> asking = confirmEmptyTrash();
        const bool confirmed = co_await std::move(asking);
        if (!confirmed)
            co_return;
    }
    QCoro::Task<QList<DeletionFailure>> emptying = emptyAllTrashes();
    co_await std::move(emptying); // the failures are shown already
    if (pane)
        pane->reload();
}

void setDeletionStepForTesting(std::function<void(int index)> step)
{
    deletionStep() = std::move(step);
}

void setDeletionReportForTesting(std::function<void(int through)> report)
{
    deletionReport() = std::move(report);
}

void setEmptyTrashTotalForTesting(std::function<qint64(const QList<QUrl> &contents)> total)
{
    trashTotal() = std::move(total);
}

void setDeletionFaultForTesting(std::function<std::optional<platform::PosixError>(const QString &path)> fault)
{
    deletionFault() = std::move(fault);
}

} // namespace wf
