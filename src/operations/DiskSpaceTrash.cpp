#include "operations/DiskSpaceTrash.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/SpaceSuggestions.h"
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

/// What the views were shown of an item: the identity its check recorded, or for a file of the
/// map's tree its length and modification time.
struct Expected {
    std::optional<SpaceSuggestion::Identity> identity;
    std::optional<std::pair<qint64, qint64>> fileLengthAndTime;
};

/// What an lstat finds of each URL: whether it is there, whether it is no longer what the
/// views showed, and a file's or link's own length.
struct Presence {
    QSet<QUrl> present;
    QSet<QUrl> changed;
    QHash<QUrl, qint64> lengths;
};

Presence lookFor(const QList<QUrl> &urls, const QHash<QUrl, Expected> &expected = {})
{
    Presence found;
    for (const QUrl &url : urls) {
        const std::optional<SpaceSuggestion::Identity> now = SpaceSuggestion::Identity::at(url);
        if (!now)
            continue;
        found.present.insert(url);
        if (!now->isDirectory)
            found.lengths.insert(url, now->length);
        const Expected shown = expected.value(url);
        if (shown.identity && !shown.identity->isSameItem(*now))
            found.changed.insert(url);
        else if (!shown.identity && shown.fileLengthAndTime
                 && (now->isDirectory || *shown.fileLengthAndTime != std::pair(now->length, now->modifiedNs)))
            found.changed.insert(url);
    }
    return found;
}

/// What the volume's state showed of each URL.
QHash<QUrl, Expected> shownOf(const DiskSpaceService::VolumeState &state, const QList<QUrl> &urls)
{
    QHash<QString, SpaceSuggestion::Identity> checked;
    for (const SpaceSuggestion &card : state.suggestions) {
        for (const SpaceSuggestion::Item &item : card.items) {
            if (item.identity)
                checked.insert(platform::localPath(item.url).value_or(QString()), *item.identity);
        }
    }
    QHash<QUrl, Expected> shown;
    for (const QUrl &url : urls) {
        Expected expected;
        if (const auto found = checked.constFind(platform::localPath(url).value_or(QString())); found != checked.cend())
            expected.identity = *found;
        const DiskNode *node = state.result && state.result->root ? state.result->root->node(url) : nullptr;
        if (node && !node->isDirectory && node->modified)
            expected.fileLengthAndTime = std::pair(node->apparentSize, qint64(node->modified->time_since_epoch().count()));
        if (expected.identity || expected.fileLengthAndTime)
            shown.insert(url, expected);
    }
    return shown;
}

/// Says that items were left because they are not what was checked.
void showChangedNotice(int count, const QPointer<BrowserState> &state)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    notice.title = DiskSpaceTrash::changedText(count);
    notice.autoDismiss = 8.0;
    notice.state = state;
    IslandNoticeService::shared().show(notice);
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
    // The file operations read the undo's context before their first wait: it starts here. The
    // figures are this undo's to put back, not the file operations'.
    ActivityContext context = ActivityContext::current();
    context.toldByCaller = true;
    QCoro::Task<FileOperations::TrashRestoreOutcome> restoring = ActivityContext::startedIn(context, [&] {
        return FileOperations::restoreFromTrash(move->pairs, undoManager.data(), DiskSpaceTrash::tr("Move to Trash"));
    });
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
    qint64 apparent = 0;
    QList<std::pair<QUrl, qint64>> putBack;
    for (const QUrl &url : std::as_const(back)) {
        putBack.append({url, move->counted.value(url)});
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
        state.putBack(putBack);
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

QString DiskSpaceTrash::changedText(int count)
{
    //: A notice after a move to the Trash from the disk-space views
    return tr("%n items changed since the check and were left where they are", nullptr, count);
}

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

    const QHash<QUrl, Expected> shown = shownOf(service.state(volume), candidates);
    QFuture<Presence> looking =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [candidates, shown] { return lookFor(candidates, shown); });
    const Presence before = co_await looking;
    QList<QUrl> present;
    QList<QUrl> vanished;
    QList<QUrl> changed;
    for (const QUrl &url : candidates)
        (before.changed.contains(url) ? changed : before.present.contains(url) ? present : vanished) << url;
    if (!vanished.isEmpty()) {
        service.removeItems(vanished, volume);
        service.saveCache();
    }
    // Something written under a checked name since is not what the person reviewed: it stays,
    // and leaves the cards, which no longer describe it.
    if (!changed.isEmpty()) {
        service.updateState(volume, [&](DiskSpaceService::VolumeState &volumeState) {
            volumeState.suggestions = SpaceSuggestions::removing(changed, volumeState.suggestions);
        });
        service.saveCache();
    }
    if (present.isEmpty()) {
        if (!changed.isEmpty())
            showChangedNotice(int(changed.size()), state);
        co_return;
    }

    auto journal = std::make_shared<TrashJournal>();
    ActivityContext context = outer;
    context.currentTrashJournal = journal;
    // This move's notice, with its Undo, is the one that tells of it.
    context.toldByCaller = true;
    // A folder's entry in the history gives all that the check found in it.
    {
        auto sizes = std::make_shared<QHash<QString, qint64>>();
        const DiskSpaceService::VolumeState &checked = service.state(volume);
        for (const QUrl &url : std::as_const(present)) {
            const DiskNode *node = checked.result && checked.result->root ? checked.result->root->node(url) : nullptr;
            if (node && node->isDirectory)
                sizes->insert(standardized(url), node->apparentSize);
        }
        context.knownSizes = std::move(sizes);
    }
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
    if (trashed.isEmpty() && deleted.isEmpty()) {
        if (!changed.isEmpty())
            showChangedNotice(int(changed.size()), state);
        co_return;
    }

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
    if (trashed.isEmpty()) {
        if (!changed.isEmpty())
            showChangedNotice(int(changed.size()), state);
        co_return;
    }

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
    if (!changed.isEmpty())
        notice.subtitle += u' ' + changedText(int(changed.size()));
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
