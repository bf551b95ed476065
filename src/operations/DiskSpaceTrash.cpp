#include "operations/DiskSpaceTrash.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileOperations.h"
#include "operations/TrashJournal.h"
#include "operations/UndoSentinel.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "sidebar/RecentsCache.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace wf {

namespace {

/// One move of the disk-space views, kept for its undo.
struct TrashedMove {
    QUrl volume;
    QList<std::pair<QUrl, QUrl>> pairs; ///< (where it was, where it is in the Trash)
    QHash<QUrl, qint64> counted;        ///< each trashed item's bytes as the figures counted them
    QHash<QUrl, qint64> apparent;       ///< and as the Trash strip counts them
    QHash<QUrl, DiskNode *> nodes;      ///< the nodes the move took out of `tree`
    std::shared_ptr<DiskScanResult> tree;
    QList<SpaceSuggestion> cardsBefore;
    std::optional<QDateTime> checkedAtBefore;
    bool undone = false;
};

/// What an lstat finds of each URL: whether it is there, and a file's or link's own length.
struct Presence {
    QSet<QUrl> present;
    QHash<QUrl, qint64> lengths;
};

Presence lookFor(const QList<QUrl> &urls)
{
    Presence found;
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        struct stat info {};
        if (!native || ::lstat(native->constData(), &info) != 0)
            continue;
        found.present.insert(url);
        if (!S_ISDIR(info.st_mode))
            found.lengths.insert(url, qint64(info.st_size));
    }
    return found;
}

QString standardized(const QUrl &url)
{
    return platform::localPath(url).value_or(QString());
}

bool isAtOrInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

/// The Trash folders of this user that a path could meet: the home Trash, and each mounted
/// volume's ".Trash-$uid" and ".Trash/$uid".
QStringList trashRoots()
{
    QStringList roots{platform::deletingLastPathComponent(standardized(homeTrashURL()))};
    const QString uid = QString::number(::getuid());
    for (const MountEntry &entry : MountTable::shared().entries()) {
        for (const QString &name : {QStringLiteral(".Trash-") + uid, QStringLiteral(".Trash/") + uid})
            roots << platform::appendingPathComponent(entry.mountPoint, name);
    }
    return roots;
}

/// Whether a path is, lies in, or holds a Trash of this user, from its components alone.
bool touchesATrash(const QString &path, const QStringList &roots)
{
    const QString uid = QString::number(::getuid());
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == QStringLiteral(".Trash-") + uid)
            return true;
        // ".Trash" holds this user's Trash; ".Trash/$uid" is it.
        if (parts[i] == u".Trash" && (i + 1 == parts.size() || parts[i + 1] == uid))
            return true;
    }
    return std::ranges::any_of(roots, [&](const QString &root) { return isAtOrInside(path, root) || isAtOrInside(root, path); });
}

void startUndo(const std::shared_ptr<TrashedMove> &move, QPointer<platform::UndoManager> undoManager);

/// Puts this move's items back and its figures with them: only what came back counts.
QCoro::Task<> undoMove(std::shared_ptr<TrashedMove> move, QPointer<platform::UndoManager> undoManager)
{
    // The file operations read the undo's context before their first wait: it starts here.
    QCoro::Task<FileOperations::TrashRestoreOutcome> restoring =
        FileOperations::restoreFromTrash(move->pairs, undoManager.data(), DiskSpaceTrash::tr("Move to Trash"));
    const FileOperations::TrashRestoreOutcome outcome = co_await std::move(restoring);
    QHash<QUrl, QUrl> beforeOf;
    for (const auto &[before, inTrash] : std::as_const(move->pairs))
        beforeOf.insert(inTrash, before);
    QList<QUrl> back;
    QList<QUrl> inPlace;
    for (const auto &[inTrash, now] : outcome.restored) {
        const QUrl before = beforeOf.value(inTrash);
        back << before;
        if (platform::canonicalUrl(now) == platform::canonicalUrl(before))
            inPlace << before;
    }
    if (back.isEmpty())
        co_return;
    // The cards from before the move hold only what is there now.
    QFuture<QList<SpaceSuggestion>> pruning = platform::ThreadPools::run(
        platform::ThreadPools::utility(), [cards = move->cardsBefore] { return DiskSpaceService::keepingExisting(cards); });
    const QList<SpaceSuggestion> keptCards = co_await pruning;

    DiskSpaceService &service = DiskSpaceService::shared();
    qint64 counted = 0;
    qint64 apparent = 0;
    for (const QUrl &url : std::as_const(back)) {
        counted += move->counted.value(url);
        apparent += move->apparent.value(url);
    }
    bool checkedSince = false;
    service.updateState(move->volume, [&](DiskSpaceService::VolumeState &state) {
        // A node goes back only into the tree it left, and only to its own place.
        if (state.result && state.result == move->tree) {
            bool reinserted = false;
            for (const QUrl &url : std::as_const(inPlace)) {
                if (DiskNode *node = move->nodes.take(url)) {
                    node->reinsertIntoParent();
                    reinserted = true;
                }
            }
            if (reinserted)
                ++state.treeRevision;
        }
        if (state.summary)
            state.summary->trash = std::max<qint64>(0, state.summary->trash - counted);
        checkedSince = state.checkedAt != move->checkedAtBefore;
        if (!checkedSince)
            state.suggestions = keptCards;
    });
    service.noteRestoredDuringCheck(move->volume, inPlace);
    service.setTrashBytes(std::max<qint64>(0, service.trashBytes().value_or(0) - apparent));
    if (checkedSince)
        service.pruneMissingItems();
    service.saveCache();
}

void startUndo(const std::shared_ptr<TrashedMove> &move, QPointer<platform::UndoManager> undoManager)
{
    if (move->undone) {
        // Put back already from the notice: the person's undo goes to the step below.
        if (undoManager)
            undoManager->undoNextInstead();
        return;
    }
    move->undone = true;
    undoMove(move, undoManager);
}

} // namespace

QList<QUrl> DiskSpaceTrash::candidates(const QList<QUrl> &urls)
{
    const QStringList roots = trashRoots();
    QList<QUrl> kept;
    for (const QUrl &url : urls) {
        const QString path = standardized(url);
        if (path.isEmpty() || isProtectedStandardLocation(url) || isInsideTrash(url) || touchesATrash(path, roots))
            continue;
        kept << url;
    }
    return kept;
}

QCoro::Task<> DiskSpaceTrash::moveToTrash(QList<QUrl> urls, QPointer<BrowserState> state)
{
    const QList<QUrl> candidates = DiskSpaceTrash::candidates(urls);
    if (candidates.isEmpty()) {
        platform::beep();
        co_return;
    }
    DiskSpaceService &service = DiskSpaceService::shared();
    const QUrl volume = service.selectedVolume();
    const ActivityContext outer = ActivityContext::current();

    QFuture<Presence> looking = platform::ThreadPools::run(platform::ThreadPools::utility(), [candidates] { return lookFor(candidates); });
    const Presence before = co_await looking;
    QList<QUrl> present;
    QList<QUrl> vanished;
    for (const QUrl &url : candidates)
        (before.present.contains(url) ? present : vanished) << url;
    if (!vanished.isEmpty()) {
        service.removeItems(vanished, volume);
        service.saveCache();
    }
    if (present.isEmpty())
        co_return;

    auto journal = std::make_shared<TrashJournal>();
    ActivityContext context = outer;
    context.currentTrashJournal = journal;
    QCoro::Task<> trashing = ActivityContext::startedIn(context, [present] {
        return ActivityLog::grouping([present]() -> QCoro::Task<> {
            // No undo manager: the file operations register nothing, the step is ours.
            QCoro::Task<int> moving = FileOperations::moveToTrash(present, nullptr, tr("Move to Trash"));
            co_await std::move(moving);
        });
    });
    co_await std::move(trashing);

    // What happened is what the journal says, not what is missing now.
    auto move = std::make_shared<TrashedMove>();
    move->volume = volume;
    move->pairs = journal->snapshot();
    QSet<QUrl> trashedSet;
    QList<QUrl> trashed;
    for (const auto &[was, inTrash] : std::as_const(move->pairs)) {
        trashedSet.insert(was);
        trashed << was;
    }
    QList<QUrl> untrashed;
    for (const QUrl &url : std::as_const(present)) {
        if (!trashedSet.contains(url))
            untrashed << url;
    }
    QFuture<Presence> after = platform::ThreadPools::run(platform::ThreadPools::utility(), [untrashed] { return lookFor(untrashed); });
    const Presence left = co_await after;
    QList<QUrl> deleted;
    for (const QUrl &url : std::as_const(untrashed)) {
        if (!left.present.contains(url))
            deleted << url;
    }
    if (trashed.isEmpty() && deleted.isEmpty())
        co_return;

    qint64 counted = 0;
    qint64 apparent = 0;
    service.updateState(volume, [&](DiskSpaceService::VolumeState &volumeState) {
        move->cardsBefore = volumeState.suggestions;
        move->checkedAtBefore = volumeState.checkedAt;
        move->tree = volumeState.result;
        for (const QUrl &url : std::as_const(trashed)) {
            const qint64 bytes = volumeState.bytes({url});
            move->counted.insert(url, bytes);
            counted += bytes;
            DiskNode *node = volumeState.result && volumeState.result->root ? volumeState.result->root->node(url) : nullptr;
            const qint64 own = node ? node->apparentSize : before.lengths.value(url);
            move->apparent.insert(url, own);
            apparent += own;
            if (node && node != volumeState.result->root)
                move->nodes.insert(url, node);
        }
        volumeState.remove(trashed, true);
        volumeState.remove(deleted, false);
    });
    service.noteTrashedDuringCheck(volume, trashed);
    service.saveCache();
    if (!trashed.isEmpty())
        service.setTrashBytes(service.trashBytes().value_or(0) + apparent);
    RecentsCache::shared().remove(trashed + deleted);
    if (trashed.isEmpty())
        co_return;

    PaneHost *host = state ? state->host() : nullptr;
    const QPointer<platform::UndoManager> undoManager = host ? host->windowUndoManager() : nullptr;
    quint64 stepID = 0;
    if (undoManager)
        stepID = undoManager->registerStep(&UndoSentinel::shared(), [move, undoManager] { startUndo(move, undoManager); }, tr("Move to Trash"));

    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::positive;
    notice.symbol = QStringLiteral("checkmark.circle.fill");
    //: A notice after items of the disk-space views went to the Trash
    notice.title = tr("%n items moved to the Trash", nullptr, int(trashed.size()));
    //: %1 is a size ("1.2 GB")
    notice.subtitle = tr("Empty the Trash to get %1 back.").arg(platform::formattedByteCount(counted));
    const QUuid noticeID = notice.id;
    notice.primary = IslandNoticeService::Action{tr("Undo"), [move, undoManager, stepID, noticeID] {
                                                      IslandNoticeService::shared().dismissNotice(noticeID);
                                                      // Only while this move is still the newest step is the undo manager's
                                                      // undo this move's; else exactly its own items come back.
                                                      if (undoManager && stepID != 0 && undoManager->topUndoStepID() == stepID)
                                                          undoManager->undo();
                                                      else
                                                          startUndo(move, nullptr);
                                                  }};
    notice.autoDismiss = 8.0;
    notice.state = state;
    IslandNoticeService::shared().show(notice);
}

} // namespace wf
