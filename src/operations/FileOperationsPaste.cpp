// The paste engine, the paste transfer and the copy into a folder.
//
// What can be placed at once is placed on the user-initiated pool: a move is a rename, a copy
// a clone (the file system shares the extents, so it costs no time whatever the size) or a
// link made again. Everything else (another file system, verification wanted, a folder, a file
// system that cannot clone) goes to the transfer queue, which copies with progress and cancel.

#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/ChunkedCopier.h"
#include "operations/CrossAppPaste.h"
#include "operations/CopyVerification.h"
#include "operations/DropStaging.h"
#include "operations/FailureNotice.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperationsLog.h"
#include "operations/FileTransferService.h"
#include "operations/PasteLinks.h"
#include "operations/TransferPlacement.h"
#include "operations/TransferUndoStep.h"
#include "operations/UndoSentinel.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

using namespace placement;

const FileOperations::CopyScript &copyScriptForTesting();
const FileOperations::PasteScript &pasteScriptForTesting();

namespace {

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("FileOperations", text, comment, n);
}

FileOperations::CrossAppScript &crossAppScript()
{
    static FileOperations::CrossAppScript script;
    return script;
}

/// What the clones of one placement did.
struct CloneOutcome {
    Pairs placed;        ///< (from, to) in source order
    QList<QUrl> queued;  ///< not clonable here: to go through the queue
    QList<FailureNotice::Failure> failed; ///< left out, with why
    /// Each copy placed, read as soon as it landed: what its undo compares against.
    QHash<QUrl, CopyFingerprint> made;
};

/// The next free place for `name` in `folder` besides the names tried and those promised to
/// queued items; nothing when there is none.
std::optional<QString> nextFreePlace(const QString &name, const QString &folder, const QUrl &item,
                                     const QSet<QString> &tried, const QSet<QString> &promised)
{
    const std::expected<QUrl, platform::PosixError> next = FileOperations::uniqueDestination(
        name, platform::fileUrl(folder), item,
        [&](const QString &path) { return tried.contains(path) || promised.contains(path); });
    if (!next)
        return std::nullopt;
    return platform::localPath(*next);
}

/// Clones each regular file of `sources` into `folder` under its free name and makes each link
/// again as a link; anything else, and a file the file system will not clone, is left for the
/// queue, as is a file with more names while the queue copies something else of the paste.
/// A clone that fails otherwise is left out. The links wait for the files: once anything
/// of the paste goes to the queue (`othersQueued`, or a file that would not clone), they go
/// with it, so that the paste stays one operation, one entry and one count. Pool thread.
CloneOutcome cloneInto(const QList<QUrl> &sources, const QString &folder, const QSet<QString> &promised, bool othersQueued)
{
    CloneOutcome outcome;
    PasteLinks links;
    QList<QUrl> symlinks;
    // Whether the queue copies something of the paste: a folder there may hold another name of
    // a file here.
    bool queueCopies = othersQueued;
    for (const QUrl &source : sources) {
        const std::optional<QString> from = platform::localPath(source);
        const std::optional<QByteArray> bytes = from ? platform::nativePath(*from) : std::nullopt;
        struct stat status {};
        const bool known = bytes && ::lstat(bytes->constData(), &status) == 0;
        if (known && S_ISLNK(status.st_mode))
            symlinks.append(source);
        queueCopies = queueCopies || (known && S_ISDIR(status.st_mode));
    }
    QList<QUrl> files;
    for (const QUrl &source : sources) {
        if (!symlinks.contains(source))
            files.append(source);
    }
    for (const QUrl &source : files + symlinks) {
        if (symlinks.contains(source) && (othersQueued || !outcome.queued.isEmpty())) {
            outcome.queued.append(source);
            continue;
        }
        const std::optional<QString> from = platform::localPath(source);
        const std::optional<QByteArray> bytes = from ? platform::nativePath(*from) : std::nullopt;
        struct stat status {};
        if (!bytes || ::lstat(bytes->constData(), &status) != 0) {
            outcome.queued.append(source); // the queue says why it cannot be read
            continue;
        }
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            outcome.queued.append(source);
            continue;
        }
        // Another name of the file may lie in a folder the queue copies: the file goes there
        // too, so that the queue keeps the names one file.
        if (queueCopies && S_ISREG(status.st_mode) && status.st_nlink > 1) {
            outcome.queued.append(source);
            continue;
        }
        const QString name = platform::lastPathComponent(*from);
        QSet<QString> tried;
        const std::optional<QString> first = nextFreePlace(name, folder, source, tried, promised);
        const auto fail = [&](const auto &error) {
            outcome.failed.append(FailureNotice::Failure::of(FailureNotice::Action::copy, source, platform::fileUrl(folder), error));
        };
        if (!first) {
            const std::expected<QUrl, platform::PosixError> looked = FileOperations::uniqueDestination(
                name, platform::fileUrl(folder), source, [&](const QString &path) { return promised.contains(path); });
            fail(looked ? platform::PosixError::fromErrno(EEXIST) : looked.error());
            continue;
        }
        ChunkedCopier::Hooks hooks;
        hooks.freeName = [&](const QString &taken) {
            tried.insert(taken);
            return nextFreePlace(name, folder, source, tried, promised);
        };
        if (S_ISLNK(status.st_mode)) {
            const auto made = ChunkedCopier::copy(*from, *first, false, hooks);
            if (made) {
                outcome.placed.append({source, platform::fileUrl(made->landedAt)});
            } else {
                qCWarning(lcPaste) << "could not copy the link" << source << made.error().description();
                fail(made.error());
            }
            continue;
        }
        // A later name of a file cloned earlier in this paste becomes a name of that clone.
        const auto linked = links.link(*from, *first, hooks);
        if (!linked) {
            fail(linked.error());
            continue;
        }
        if (*linked) {
            outcome.placed.append({source, platform::fileUrl((*linked)->landedAt)});
            continue;
        }
        const auto cloned = ChunkedCopier::clone(*from, *first, hooks);
        if (cloned && *cloned)
            links.remember(*from, (*cloned)->landedAt);
        if (!cloned) {
            qCWarning(lcPaste) << "could not clone" << source << cloned.error().description();
            fail(cloned.error());
        } else if (!*cloned)
            outcome.queued.append(source);
        else
            outcome.placed.append({source, platform::fileUrl((*cloned)->landedAt)});
    }
    for (const auto &[from, to] : std::as_const(outcome.placed))
        outcome.made.insert(to, CopyFingerprint::read(platform::localPathOrEmpty(to)));
    return outcome;
}

/// Whether a copy of `source` into `destination` is to be read back, as the setting says.
bool needsVerification(CopyVerification::Choice policy, const QUrl &source, const QUrl &destination)
{
    switch (policy) {
    case CopyVerification::Choice::never:
        return false;
    case CopyVerification::Choice::always:
        return true;
    case CopyVerification::Choice::externalAndNetwork:
        return CopyVerification::isExternalOrNetwork(platform::localPathOrEmpty(source))
            || CopyVerification::isExternalOrNetwork(platform::localPathOrEmpty(destination));
    }
    return true;
}

/// Where the placement landed, in source order, whichever way each item went.
Pairs inSourceOrder(const QList<QUrl> &sources, const Pairs &pairs)
{
    QHash<QUrl, QUrl> landed;
    for (const auto &[from, to] : pairs)
        landed.insert(from, to);
    Pairs ordered;
    for (const QUrl &source : sources) {
        if (const auto it = landed.constFind(source); it != landed.cend())
            ordered.append({source, *it});
    }
    return ordered;
}

} // namespace

// ---- The paste transfer ------------------------------------------------------------------------

QCoro::Task<QList<QUrl>> FileOperations::performTransfer(QList<QUrl> sources, QUrl destination, bool isMove,
                                                         platform::UndoManager *undoManager, QString actionName,
                                                         std::shared_ptr<TransferUndoStep> step, std::shared_ptr<Landings> landings)
{
    const ActivityContext context = ActivityContext::current();
    // Made before the first wait: it reads the undo manager's context.
    const SealedAtExit own{step ? nullptr : TransferUndoStep::make(undoManager, actionName)};
    const std::shared_ptr<TransferUndoStep> undoStep = step ? step : own.step;

    const CopyVerification::Choice policy = CopyVerification::current();
    const auto [sameVolume, otherVolume] = splitByVolume(sources, destination);
    QList<QUrl> direct;
    for (const QUrl &source : sameVolume) {
        if (isMove || !needsVerification(policy, source, destination))
            direct.append(source);
    }

    Pairs placed;
    QList<QUrl> notPlaced; // on the destination's file system, but for the queue after all
    QList<FailureNotice::Failure> failed;
    QHash<QUrl, CopyFingerprint> made;
    if (!direct.isEmpty() && isMove) {
        QCoro::Task<RenameOutcome> renaming = renameOffThread(direct, destination, context.currentPassJournal);
        const RenameOutcome renamed = co_await std::move(renaming);
        placed = renamed.moved;
        notPlaced = renamed.crossed;
        failed = renamed.failed;
    } else if (!direct.isEmpty()) {
        const QString folder = platform::localPathOrEmpty(destination);
        const QSet<QString> promised = FileTransferService::shared().promisedDestinations();
        const bool othersQueued = direct.size() < sources.size();
        QFuture<CloneOutcome> cloning = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                   [direct, folder, promised, othersQueued] {
            return cloneInto(direct, folder, promised, othersQueued);
        });
        const CloneOutcome cloned = co_await cloning;
        placed = cloned.placed;
        notPlaced = cloned.queued;
        failed = cloned.failed;
        made = cloned.made;
    }
    placed = inSourceOrder(sources, placed);
    FailureNotice::show(failed);

    const ActivityContext::Scope scope(context);
    QList<QUrl> queued;
    {
        const QSet<QUrl> goingDirect(direct.cbegin(), direct.cend());
        QList<QUrl> elsewhere;
        for (const QUrl &source : std::as_const(sources)) {
            if (!goingDirect.contains(source))
                elsewhere.append(source);
        }
        queued = inOrder(sources, elsewhere, notPlaced);
    }
    if (landings) {
        for (const auto &[from, to] : std::as_const(placed))
            landings->append({from, to});
        for (const QUrl &source : std::as_const(queued))
            landings->append({source, std::nullopt});
    }
    const FileTransferKind transferKind = isMove ? FileTransferKind::move : FileTransferKind::copy;
    if (!queued.isEmpty()) {
        const QUuid operation = FileTransferService::shared().start(transferKind, queued, destination);
        undoStep->addQueued(operation);
    }

    bool allExtracted = !placed.isEmpty();
    for (const auto &pair : std::as_const(placed)) {
        if (!ArchiveBrowser::archiveEntryURL(pair.first)) {
            allExtracted = false;
            break;
        }
    }
    const ActivityKind kind = allExtracted ? ActivityKind::extract : isMove ? ActivityKind::move : ActivityKind::copy;
    QList<QUrl> placedSources;
    QList<QUrl> destinations;
    for (const auto &[from, to] : std::as_const(placed)) {
        placedSources.append(from);
        destinations.append(to);
    }
    const std::optional<QString> path = platform::localPath(destination);
    recordPlaced(kind, placed, path ? platform::canonicalPath(*path) : destination.toString(), stagedSourceApp(placedSources));

    const QString stagingRoot = DropStaging::stagingRoot();
    Pairs staged;
    for (const auto &pair : std::as_const(placed)) {
        if (isInTemporaryDirectory(pair.first, stagingRoot))
            staged.append(pair);
    }
    if (!staged.isEmpty())
        FileTransferService::shared().recordCompleted(transferKind, staged, 0);

    if (isMove)
        undoStep->addMoved(placed);
    else
        undoStep->addCopies(destinations, made);
    co_return destinations;
}

QCoro::Task<> FileOperations::mergeFolder(QUrl source, QUrl existing, bool isMove, platform::UndoManager *undoManager,
                                          QString actionName, std::shared_ptr<QList<QUrl>> merged,
                                          std::shared_ptr<int> counter, std::shared_ptr<TransferUndoStep> step)
{
    const SealedAtExit own{step ? nullptr : TransferUndoStep::make(undoManager, actionName)};
    const std::shared_ptr<TransferUndoStep> undoStep = step ? step : own.step;
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] {
        return FileOperations::folderContents(source);
    });
    QList<QUrl> contents = co_await listing;
    if (isMove) {
        std::optional<QCoro::Task<QList<QUrl>>> locking;
        {
            const ActivityContext::Scope scope(context);
            locking.emplace(resolveLockedItems(contents, false));
        }
        contents = co_await std::move(*locking);
    }
    MergeHandler nested = [isMove, undo, actionName, undoStep](QUrl from, QUrl into, std::shared_ptr<int>) {
        // The nested merges count nothing of their own: the paste selects the top folder, and
        // the copy counts each folder the person chose to merge.
        return FileOperations::mergeFolder(from, into, isMove, undo.data(), actionName, nullptr, nullptr, undoStep);
    };
    std::optional<QCoro::Task<QList<QUrl>>> resolving;
    {
        const ActivityContext::Scope scope(context);
        resolving.emplace(resolveCollisions(contents, existing, std::move(nested), nullptr, undoStep));
    }
    const QList<QUrl> resolved = co_await std::move(*resolving);
    if (!resolved.isEmpty()) {
        std::optional<QCoro::Task<QList<QUrl>>> placing;
        {
            const ActivityContext::Scope scope(context);
            placing.emplace(performTransfer(resolved, existing, isMove, undo.data(), actionName, undoStep));
        }
        co_await std::move(*placing);
    }
    if (isMove) {
        QFuture<bool> removing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] {
            return removeFolderIfEmpty(source);
        });
        const bool gone = co_await removing;
        if (!gone)
            FileTransferService::shared().removeFolderWhenEmptied(source);
    }
    if (merged)
        merged->append(existing);
    if (counter)
        ++*counter;
}

// ---- Copy into a folder ----------------------------------------------------------------------

QCoro::Task<int> FileOperations::copy(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager,
                                      std::shared_ptr<Landings> landings)
{
    if (const CopyScript &script = copyScriptForTesting()) {
        script(urls, folder, undoManager);
        co_return 0;
    }
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    if (isInMailStorage(folder))
        co_return 0;
    QCoro::Task<QList<QUrl>> filtering = sourcesToCopy(urls, folder);
    const QList<QUrl> sources = co_await std::move(filtering);
    if (sources.isEmpty())
        co_return 0;
    //: Undo action name for copying items into a folder
    const QString actionName = tr("Copy", "Undo action name");
    const SealedAtExit sealing{TransferUndoStep::make(undo.data(), actionName)};
    const std::shared_ptr<TransferUndoStep> step = sealing.step;
    auto counter = std::make_shared<int>(0);
    MergeHandler merge = [undo, actionName, step](QUrl from, QUrl into, std::shared_ptr<int> count) {
        return FileOperations::mergeFolder(from, into, false, undo.data(), actionName, nullptr, count, step);
    };
    std::optional<QCoro::Task<QList<QUrl>>> resolving;
    {
        const ActivityContext::Scope scope(context);
        resolving.emplace(resolveCollisions(sources, folder, std::move(merge), counter, step));
    }
    const QList<QUrl> resolved = co_await std::move(*resolving);
    qsizetype placed = 0;
    if (!resolved.isEmpty()) {
        std::optional<QCoro::Task<QList<QUrl>>> placing;
        {
            const ActivityContext::Scope scope(context);
            placing.emplace(performTransfer(resolved, folder, false, undo.data(), actionName, step, landings));
        }
        placed = (co_await std::move(*placing)).size();
    }
    co_return int(placed) + *counter;
}

// ---- The paste engine ------------------------------------------------------------------------

QCoro::Task<std::optional<QList<QUrl>>> FileOperations::pasteCrossApp(QUrl folder, platform::UndoManager *undoManager)
{
    // A copy: a script may replace itself while it runs.
    if (const CrossAppScript script = crossAppScript())
        co_return script(folder);
    QCoro::Task<std::optional<QList<QUrl>>> pasting = crossapp::pasteFromAnotherApp(folder, undoManager);
    co_return co_await std::move(pasting);
}

void FileOperations::setPasteCrossAppForTesting(CrossAppScript script)
{
    crossAppScript() = std::move(script);
}

QCoro::Task<QList<QUrl>> FileOperations::paste(FileClipboard *clipboard, QUrl folder, platform::UndoManager *undoManager)
{
    if (const PasteScript &script = pasteScriptForTesting()) {
        script(clipboard, folder, undoManager);
        co_return QList<QUrl>();
    }
    const ActivityContext context = ActivityContext::current();
    const QPointer<FileClipboard> board(clipboard);
    const QPointer<platform::UndoManager> undo(undoManager);
    if (!clipboard || ArchiveBrowser::isEntryURL(folder))
        co_return QList<QUrl>();

    const bool hasLocalContent = clipboard->holdsOwnContent();
    qCInfo(lcPaste, "paste: hasLocalContent=%d changeCount=%lld", int(hasLocalContent),
           static_cast<long long>(clipboard->changeCount()));
    // Read now: another program's write during the waits below must not turn a cut into a
    // copy half-way, or the other way round.
    const bool cut = hasLocalContent && clipboard->currentMode() == FileClipboard::Mode::cut;
    auto endCut = [board, cut] {
        if (cut && board)
            board->setLocalURLs({});
    };

    if (!hasLocalContent) {
        // Read before any wait, while the list is the one the person pasted.
        FailureNotice::showOnOtherComputer(clipboard->otherComputerURLs());
        QCoro::Task<std::optional<QList<QUrl>>> crossApp = pasteCrossApp(folder, undo.data());
        const std::optional<QList<QUrl>> handled = co_await std::move(crossApp);
        if (handled)
            co_return *handled;
        if (!board)
            co_return QList<QUrl>();
    }
    QCoro::Task<QList<QUrl>> reading = board->urlsForPaste();
    const QList<QUrl> listed = co_await std::move(reading);
    if (listed.isEmpty())
        co_return QList<QUrl>();

    QCoro::Task<QList<QUrl>> filtering = cut ? sourcesToTransfer(listed, folder) : sourcesToCopy(listed, folder);
    QList<QUrl> sources = co_await std::move(filtering);
    if (sources.isEmpty()) {
        endCut();
        co_return QList<QUrl>();
    }
    if (cut) {
        std::optional<QCoro::Task<QList<QUrl>>> locking;
        {
            const ActivityContext::Scope scope(context);
            locking.emplace(resolveLockedItems(sources, false));
        }
        sources = co_await std::move(*locking);
        if (sources.isEmpty()) {
            endCut();
            co_return QList<QUrl>();
        }
    }

    //: Undo action name for pasting items
    const QString actionName = tr("Paste", "Undo action name");
    const SealedAtExit sealing{TransferUndoStep::make(undo.data(), actionName)};
    const std::shared_ptr<TransferUndoStep> step = sealing.step;
    auto merged = std::make_shared<QList<QUrl>>();
    MergeHandler merge = [cut, undo, actionName, merged, step](QUrl from, QUrl into, std::shared_ptr<int>) {
        return FileOperations::mergeFolder(from, into, cut, undo.data(), actionName, merged, nullptr, step);
    };
    std::optional<QCoro::Task<QList<QUrl>>> resolving;
    {
        const ActivityContext::Scope scope(context);
        resolving.emplace(resolveCollisions(sources, folder, std::move(merge), nullptr, step));
    }
    const QList<QUrl> resolved = co_await std::move(*resolving);
    if (resolved.isEmpty()) {
        endCut();
        co_return *merged;
    }
    std::optional<QCoro::Task<QList<QUrl>>> placing;
    {
        const ActivityContext::Scope scope(context);
        placing.emplace(performTransfer(resolved, folder, cut, undo.data(), actionName, step));
    }
    QList<QUrl> pasted = co_await std::move(*placing);
    endCut();
    pasted.append(*merged);
    co_return pasted;
}

} // namespace wf
