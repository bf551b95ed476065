// The load task of a pane: choosing the source of a location, listing it off the GUI thread,
// applying the listing, and the end of a load that failed.

#include "browser/BrowserState.h"
#include "browser/GivenLocation.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveJobTracker.h"
#include "archives/ArchiveTrail.h"
#include "browser/LoadSource.h"
#include "browser/LocationRelations.h"
#include "browser/LocationTrail.h"
#include "browser/ReleaseOnPool.h"
#include "browser/SettledFuture.h"
#include "model/FileIdentity.h"
#include "model/FolderHandle.h"
#include "model/FileItemReader.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/FolderOpenTracker.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "network/GvfsShareFolder.h"
#include "network/ServerAutoMount.h"
#include "model/locations/VolumeRoot.h"
#include "operations/TrashFolders.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/LaunchTrace.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "model/locations/RemoteUrl.h"
#include "rules/FolderRulesService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "model/TagsService.h"

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <utility>

namespace wf {

WF_DEFINE_LOG(lcLoading, "loading")

namespace {

/// The failure of a server or device folder as the remote layer tells it: its own error, or
/// what came from elsewhere in its terms.
RemoteError remoteError(const LoadFailure &failure)
{
    if (const auto *remote = std::get_if<RemoteError>(&failure.error))
        return *remote;
    if (failure.isCancellation())
        return RemoteError::cancelled();
    if (const auto *file = std::get_if<platform::PosixError>(&failure.error))
        return RemoteError::localFile(file->code, QString());
    return RemoteError::other(0, failure.localizedDescription());
}

// How much the list-making sources are asked for.
constexpr int kRecentsDays = 30;
constexpr int kRecentsLimit = 200;
constexpr int kTagsPageLimit = 5000;
constexpr int kTagPageLimit = 1000;

// From this many entries on, comparing a fresh listing with the shown one takes milliseconds:
// it leaves the GUI thread.
constexpr qsizetype kLargeListing = kPoolReleasedRecords;

bool setting(const char *key)
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(key)).value_or(false);
}

// Read afresh by every load, at the moment its source needs it.
bool showsHiddenFiles()
{
    return setting("Wrenfold.settings.showHiddenFiles");
}

std::optional<BrowserState::ListedIdentity> identityOf(const QUrl &url, const std::optional<QString> &networkMountPoint)
{
    // A folder on a network mount is never stat'ed here, on the GUI thread.
    if (networkMountPoint || !url.isLocalFile())
        return std::nullopt;
    const std::optional<FileStatus> status = fileStatus(url);
    if (!status)
        return std::nullopt;
    return BrowserState::ListedIdentity{url, status->identity.device, status->identity.inode, status->birthTime,
                                        FolderHandle::hold(url, status->identity)};
}

std::optional<KindFilter> chipOf(const FileItem &item)
{
    switch (item.kind()) {
    case FileItem::Kind::folder: return KindFilter::folders;
    case FileItem::Kind::image: return KindFilter::images;
    case FileItem::Kind::video: return KindFilter::videos;
    case FileItem::Kind::audio: return KindFilter::audio;
    case FileItem::Kind::pdf:
    case FileItem::Kind::text: return KindFilter::documents;
    case FileItem::Kind::code: return KindFilter::code;
    case FileItem::Kind::archive: return KindFilter::archives;
    case FileItem::Kind::other: return std::nullopt;
    }
    return std::nullopt;
}

// A folder's listing and whether any of its items has a cloud state to keep current.
struct FlaggedListing {
    FileItemReader::Listing listing;
    bool cloudFlag = false;
};

// Both on the pool: looking at every record of a big folder takes the GUI thread longer than a
// frame, since the records no longer sit in any cache by the time the listing arrives.
QFuture<FlaggedListing> listFlagged(const QUrl &url, bool includeHidden, const platform::CancelToken &token)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url, includeHidden, token] {
        FlaggedListing flagged{FileItemReader::listFolderNow(url, includeHidden, true, token)};
        if (flagged.listing)
            flagged.cloudFlag = std::any_of(flagged.listing->cbegin(), flagged.listing->cend(),
                                            [](const FileItem &item) { return item.isCloudEvicted.has_value(); });
        return flagged;
    });
}

} // namespace

// ---- Listings -----------------------------------------------------------------------------------

QList<KindFilter> BrowserState::availableKindFilters(const QList<FileItem> &items)
{
    constexpr std::array kChips{KindFilter::folders, KindFilter::images, KindFilter::documents, KindFilter::code,
                                KindFilter::videos,  KindFilter::audio,  KindFilter::archives};
    std::array<bool, kChips.size()> found{};
    qsizetype missing = qsizetype(kChips.size());
    const auto note = [&](std::optional<KindFilter> chip) {
        if (!chip)
            return;
        const auto index = std::size_t(std::find(kChips.begin(), kChips.end(), *chip) - kChips.begin());
        if (!found[index]) {
            found[index] = true;
            --missing;
        }
    };
    // A folder holds few content types and often a single one: each type is classified once,
    // and an item whose type is the previous item's (the usual run) costs one comparison.
    QHash<QString, bool> classified; // type -> seen
    const QString *previous = nullptr;
    bool sawFolder = false;
    bool sawUntyped = false;
    for (const FileItem &item : items) {
        if (missing == 0)
            break;
        if (item.isDirectory) {
            if (!std::exchange(sawFolder, true))
                note(KindFilter::folders);
            continue;
        }
        if (!item.utType) {
            if (!std::exchange(sawUntyped, true))
                note(chipOf(item));
            continue;
        }
        const QString &type = *item.utType;
        if (previous && *previous == type)
            continue;
        previous = &type;
        bool &seen = classified[type];
        if (!std::exchange(seen, true))
            note(chipOf(item));
    }
    QList<KindFilter> chips{KindFilter::all};
    for (std::size_t i = 0; i < kChips.size(); ++i) {
        if (found[i])
            chips.append(kChips[i]);
    }
    return chips;
}

QList<FileItem> BrowserState::withArchiveJobPlaceholders(const QList<FileItem> &items, const QUrl &folder)
{
    const QList<QUrl> &jobs = ArchiveJobTracker::shared().active();
    const std::optional<QString> folderPath = platform::localPath(folder);
    if (jobs.isEmpty() || !folderPath)
        return items;
    QList<QUrl> here;
    for (const QUrl &job : jobs) {
        const std::optional<QString> path = platform::localPath(job);
        if (path && *path != *folderPath && platform::deletingLastPathComponent(*path) == *folderPath)
            here.append(platform::fileUrl(*path));
    }
    if (here.isEmpty())
        return items;
    QSet<QUrl> listed;
    listed.reserve(items.size());
    for (const FileItem &item : items)
        listed.insert(item.url);
    QList<FileItem> shown = items;
    for (const QUrl &job : std::as_const(here)) {
        if (!listed.contains(job))
            shown.append(FileItem::placeholderFor(job));
    }
    return shown;
}

// ---- The load task ------------------------------------------------------------------------------

namespace {

// Where an archive ends in an entry's path is found on the disk, which may be a network mount:
// on the pool, beside the listing, and handed to the pane only while this load is its newest.
void findArchiveTrail(const PaneTask &task, const QUrl &url)
{
    BrowserState *pane = task.pane();
    if (!pane)
        return;
    QFuture<QList<ArchiveBrowser::Split>> splitting =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return ArchiveBrowser::splitTrail(url); });
    platform::whenFinished(splitting, pane, [task, url](const QList<ArchiveBrowser::Split> &chain) {
        if (BrowserState *live = task.pane(); live && !task.isCancelled() && !chain.isEmpty())
            ArchiveTrails::shared().setTrail(live, url, archiveTrail(chain));
    });
}

} // namespace

void BrowserState::performLoad(const PaneTask &task, const QUrl &url)
{
    // The coroutine runs to its end on its own; nothing needs its handle.
    loadLocation(task, url);
}

QCoro::Task<> BrowserState::loadLocation(PaneTask task, QUrl url)
{
    std::expected<SourcedListing, LoadFailure> listed = co_await listLocation(task, url);
    if (!listed) {
        if (BrowserState *pane = task.pane())
            pane->handleLoadFailure(task.isCancelled() ? LoadFailure::cancellation() : listed.error(), url);
        co_return;
    }
    co_await applyListing(task, std::move(listed->items), url, listed->cloudFlag);
}

QCoro::Task<std::expected<BrowserState::SourcedListing, LoadFailure>> BrowserState::listLocation(PaneTask task, QUrl url)
{
    using Kind = LoadSource::Kind;
    const auto cancelled = std::unexpected(LoadFailure::cancellation());
    const LoadSource source = LoadSource::choose(url);

    switch (source.kind) {
    case Kind::page:
        co_return SourcedListing{};

    case Kind::remote: {
        const std::optional<RemoteSessionRegistry::Listing> listing = co_await settled(RemoteSessionRegistry::shared().list(url));
        if (!task.isLive() || !listing)
            co_return cancelled;
        if (!*listing)
            co_return std::unexpected(LoadFailure{listing->error()});
        co_return SourcedListing{**listing};
    }

    case Kind::archive: {
        findArchiveTrail(task, url);
        const std::optional<ArchiveBrowser::Listing> listing =
            co_await settled(ArchiveBrowser::shared().items(url, showsHiddenFiles()));
        if (!task.isLive() || !listing)
            co_return cancelled;
        if (!*listing)
            co_return std::unexpected(LoadFailure{listing->error()});
        co_return SourcedListing{**listing};
    }

    case Kind::recents:
    case Kind::tags:
    case Kind::tagPage: {
        QFuture<QList<FileItem>> found = source.kind == Kind::recents ? RecentsCache::fetch(kRecentsDays, kRecentsLimit)
                                       : source.kind == Kind::tags    ? TagsService::allTaggedFiles(kTagsPageLimit, task.token())
                                                                      : TagsService::filesTaggedWith(source.tagName, kTagPageLimit, task.token());
        const std::optional<QList<FileItem>> items = co_await settled(found);
        if (!task.isLive())
            co_return cancelled;
        co_return SourcedListing{items.value_or(QList<FileItem>())};
    }

    case Kind::pinned: {
        QFuture<QList<FileItem>> found = PinnedItemsService::shared().fileItems();
        const std::optional<QList<FileItem>> items = co_await settled(found);
        if (!task.isLive())
            co_return cancelled;
        co_return SourcedListing{items.value_or(QList<FileItem>())};
    }

    case Kind::mail: {
        if (!MailAttachmentsService::isEnabled()) {
            if (task.isLive())
                task.pane()->setMailUnreadable(false);
            co_return SourcedListing{};
        }
        const MailAttachmentsService::Options options{setting(MailAttachmentsService::kSignatureImagesKey),
                                                      setting(MailAttachmentsService::kInvitationsKey)};
        const std::optional<std::optional<QList<FileItem>>> answer = co_await settled(MailAttachmentsService::attachments(options));
        if (!task.isLive())
            co_return cancelled;
        const std::optional<QList<FileItem>> items = answer.value_or(std::nullopt);
        task.pane()->setMailUnreadable(!items);
        co_return SourcedListing{items.value_or(QList<FileItem>())};
    }

    case Kind::trash: {
        const bool showHidden = showsHiddenFiles();
        // Every folder is listed at once on the pool; a folder that cannot be listed is left
        // out without a word, since the others still make a useful Trash.
        QList<QFuture<FileItemReader::Listing>> listings;
        for (const QUrl &folder : allTrashFolderURLs())
            listings.append(FileItemReader::listFolder(folder, showHidden, false, task.token()));
        QList<FileItem> items;
        for (const QFuture<FileItemReader::Listing> &listing : std::as_const(listings)) {
            const std::optional<FileItemReader::Listing> folderItems = co_await settled(listing);
            if (!task.isLive())
                co_return cancelled;
            if (folderItems && *folderItems)
                items.append(**folderItems);
        }
        co_return SourcedListing{items};
    }

    case Kind::iCloudDriveRoot: {
        ICloudStatusService::shared().refresh(false);
        const bool showHidden = showsHiddenFiles();
        const std::optional<QList<FileItem>> items = co_await settled(ICloudStatusService::iCloudDriveRootItems(showHidden));
        if (!task.isLive())
            co_return cancelled;
        co_return SourcedListing{items.value_or(QList<FileItem>())};
    }

    case Kind::folder: {
        if (ICloudStatusService::isCloudLocation(url))
            ICloudStatusService::shared().refresh(false);
        QFuture<FlaggedListing> reading = listFlagged(url, showsHiddenFiles(), task.token());
        std::optional<FlaggedListing> listing = co_await settled(std::move(reading));
        if (!task.isLive() || !listing) {
            if (listing && listing->listing)
                releaseOnPool(std::move(*listing->listing));
            co_return cancelled;
        }
        if (!listing->listing)
            co_return std::unexpected(LoadFailure{listing->listing.error()});
        co_return SourcedListing{*listing->listing, listing->cloudFlag};
    }
    }
    co_return SourcedListing{};
}

QCoro::Task<> BrowserState::applyListing(PaneTask task, QList<FileItem> listing, QUrl url, bool cloudFlag)
{
    // A superseded load ends here; the newer one owns the pane.
    BrowserState *pane = task.pane();
    if (!pane || task.isCancelled()) {
        releaseOnPool(std::move(listing));
        co_return;
    }

    // Everything the listing needs from the disk, decided before anything is shown. These
    // plain fields are stored only once the load is known to be the newest (below).
    const bool clearsFallback = pane->m_unreadableFallback && pane->m_unreadableFallback->url == url;
    const std::optional<QString> networkMountPoint = MountTable::shared().networkMountPoint(url, true);
    const std::optional<ListedIdentity> identity = identityOf(url, networkMountPoint);
    if (networkMountPoint)
        replaceReleasingOld(listing, pane->carryTagNames(listing));
    if (cloudFlag)
        replaceReleasingOld(listing, pane->carryCloudSyncStates(listing));

    // Whether a large listing equals the one shown is one pass over both lists: it runs on the
    // pool while the presort runs, and holds only while the pane keeps showing that list.
    QList<FileItem> shownBefore = pane->m_items;
    std::optional<QFuture<bool>> comparison;
    if (listing.size() >= kLargeListing && shownBefore.size() == listing.size())
        comparison = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                [shownBefore, listing] { return shownBefore == listing; });

    // The newest date and the kind chips are a pass each over the listing: on the pool too.
    std::optional<QFuture<ListingSummary>> summarizing;
    if (listing.size() >= kLargeListing)
        summarizing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [listing] {
            return ListingSummary{newestModifiedDate(listing), availableKindFilters(listing)};
        });

    // The order is read once, here: the presorted copy is adopted only while it still holds.
    const ListingOrder order = pane->sortOrder();
    // A reload of the folder shown: what its displayed listing is now, to tell the views what
    // changed once the new one is ordered.
    std::optional<std::pair<int, DisplayedListing>> displayedBefore;
    if (pane->m_listedURL == url && pane->m_filteredCacheKey)
        displayedBefore.emplace(pane->m_displayedRevision, pane->m_filteredCache);
    std::optional<QList<qint32>> presorted = co_await pane->presort(listing, order);
    // The changes by URL from the displayed listing to the ordered one, on the pool, so that a
    // view of a hundred thousand files applies a few removals instead of comparing them.
    std::optional<std::pair<int, std::optional<ListChanges>>> changes;
    if (displayedBefore && presorted && task.isLive()) {
        QFuture<std::optional<ListChanges>> comparing = platform::ThreadPools::run(
            platform::ThreadPools::userInitiated(), [before = displayedBefore->second, after = DisplayedListing(listing, *presorted)] {
                return listChanges(before, after, kDisplayedChangeLimit);
            });
        std::optional<std::optional<ListChanges>> found = co_await settled(std::move(comparing));
        if (found)
            changes.emplace(displayedBefore->first, std::move(*found));
    }
    if (displayedBefore)
        releaseOnPool(std::move(displayedBefore->second));
    std::optional<bool> equalsShown = comparison ? co_await settled(*comparison) : std::nullopt;
    // Not in a conditional expression: GCC 12 destroys a non-trivial co_await result there twice.
    std::optional<ListingSummary> summary;
    if (summarizing)
        summary = co_await settled(*summarizing);
    // No list of this load may end on the GUI thread: the task's own copies go to the pool
    // once they are no longer needed, whatever happens to the load.
    const auto releaseLists = [&] {
        releaseOnPool(std::move(shownBefore));
        releaseOnPool(std::move(listing));
    };
    pane = task.pane();
    if (!pane || task.isCancelled()) {
        releaseLists();
        co_return;
    }
    if (!comparison && listing.size() >= kLargeListing)
        equalsShown = false; // lists of different lengths
    if (!pane->m_items.isSharedWith(shownBefore))
        equalsShown.reset();
    releaseOnPool(std::move(shownBefore));

    if (clearsFallback)
        pane->m_unreadableFallback.reset();
    pane->m_listedIdentity = identity;
    pane->showListing(listing, url, presorted, order, equalsShown, summary, changes);
    releaseLists();
    if (std::exchange(pane->m_changedWhileLoading, false)) {
        // The folder changed while it was listed: the fresh listing is shown, and the next
        // one replaces it (its own closing refreshes stand for this load's).
        pane->folderDidChange();
        co_return;
    }

    // The closing refreshes: the pane shows its listing while they run.
    if (networkMountPoint) {
        co_await pane->refreshTagNames(url);
        pane = task.pane();
    }
    if (pane && cloudFlag)
        co_await pane->refreshCloudSyncStates(url);
}

void BrowserState::showListing(const QList<FileItem> &listing, const QUrl &url, const std::optional<QList<qint32>> &presorted,
                               const ListingOrder &presortOrder, std::optional<bool> equalsShown,
                               const std::optional<ListingSummary> &summary,
                               const std::optional<std::pair<int, std::optional<ListChanges>>> &changes)
{
    // One turn of the GUI thread from here to the end: the views see every write together.
    advanceItemsRevisionQuietly();
    if (m_awaitsFolderView)
        applyFolderView();
    const bool sameFolder = m_listedURL == url;
    const QList<FileItem> shown = withArchiveJobPlaceholders(listing, url);
    QList<FileItem> replaced = m_items;
    // The comparison of the observed write is made on the pool for a large listing.
    const bool itemsChange = equalsShown && shown.isSharedWith(listing) ? !*equalsShown : !(m_items == shown);
    m_items = shown;
    if (!replaced.isSharedWith(m_items))
        releaseOnPool(std::move(replaced));
    // The order was computed for `listing`; m_items now holds it, or a list equal to it. It is
    // in place before the items are announced: a listener that reads the displayed listing at
    // once (the header's count) would otherwise sort it again, here on the GUI thread.
    if (presorted && shown.isSharedWith(listing)) {
        const int revision = m_displayedRevision;
        adoptSortedListing(DisplayedListing(m_items, *presorted), presortOrder);
        // The changes hold for the listing adopted just now, and for no other.
        if (changes && m_displayedRevision != revision && m_filteredCache.items().isSharedWith(m_items))
            m_displayedChange = DisplayedChange{changes->first, m_displayedRevision, changes->second};
    }
    if (itemsChange)
        Q_EMIT itemsChanged();
    setListedURL(url);
    if (sameFolder) {
        refreshOutline();
    } else {
        clearOutline();
        restoreOutline();
    }
    // The placeholders of running archive jobs are shown, but take part in nothing below.
    followRenames(listing);
    claimPendingReveal(listing);
    selectEntryAfterLoad(listing);

    setLatestModifiedDate(summary ? summary->newest : newestModifiedDate(listing));
    setAvailableFilters(summary ? summary->chips : availableKindFilters(listing));
    setIsLoading(false);
    qCDebug(lcLoading).noquote() << "applied the listing of" << platform::displayText(platform::urlPath(url)) << "with"
                                 << listing.size() << "items";
    if (static bool first = true; std::exchange(first, false))
        platform::LaunchTrace::mark("first listing applied");
    probeLargeFiles();
    FolderOpenTracker::shared().finish(this);
    FolderRulesService::shared().schedulePass(this);
    if (url.isLocalFile() && setting("Wrenfold.settings.devtools.gitBadges"))
        startGitBadgeRefresh(url);
}

void BrowserState::selectEntryAfterLoad(const QList<FileItem> &listing)
{
    if (!m_selectAfterLoad)
        return;
    const QUrl target = platform::canonicalUrl(*m_selectAfterLoad);
    m_selectAfterLoad.reset();
    // The entry itself wins over one that only shares its name: the Trash lists the Trash
    // folders of several volumes together, and a same-named item of another volume must not
    // be selected for an action that follows.
    const QString name = platform::urlFileName(target);
    const FileItem *chosen = nullptr;
    for (const FileItem &item : listing) {
        if (item.url == target) {
            chosen = &item;
            break;
        }
        if (!chosen && platform::urlFileName(item.url) == name)
            chosen = &item;
    }
    if (!chosen)
        return;
    setSelection({chosen->url});
    setRevealTarget(chosen->url);
}

void BrowserState::advanceItemsRevisionQuietly()
{
    m_itemsRevision = int(unsigned(m_itemsRevision) + 1u);
}

// ---- Failure ------------------------------------------------------------------------------------

void BrowserState::handleLoadFailure(const LoadFailure &error, const QUrl &url)
{
    // A newer load owns isLoading, items and loadError.
    if (error.isCancellation() || (m_loadTask && m_loadTask->isCancelled()))
        return;
    // The person declined to open the archive: not an error to show.
    if (const auto *archive = std::get_if<ArchiveBrowser::Failure>(&error.error);
        archive && archive->kind == ArchiveBrowser::Failure::Case::cancelled) {
        backOut(url);
        return;
    }
    if (m_unreadableFallback && m_unreadableFallback->url == url) {
        const QUrl fallback = m_unreadableFallback->fallback;
        m_unreadableFallback.reset();
        setCurrentURL(fallback);
        load();
        return;
    }
    finishLoadFailure(this, m_loadTask ? m_loadTask->token() : platform::CancelToken(), error, url);
}

QCoro::Task<> BrowserState::finishLoadFailure(QPointer<BrowserState> pane, platform::CancelToken token, LoadFailure error, QUrl url)
{
    // A folder renamed or moved on its volume is shown where it is now.
    const std::optional<QUrl> moved = co_await pane->relocatedListedFolder(url);
    if (!pane || token.isCancelled())
        co_return;
    if (moved) {
        // The rows shown are still the moved folder's own: they stay until the fresh listing
        // replaces them, so the selection follows by name as after a reload.
        pane->setListedURL(*moved);
        pane->setCurrentURL(*moved);
        pane->load();
        co_return;
    }
    // Only a folder that is gone is left later; one that cannot be read keeps its message.
    const bool gone = co_await nearestExistingFolder(url) != std::nullopt;
    if (!pane || token.isCancelled())
        co_return;
    const bool given = givenLocation(pane) == platform::canonicalUrl(url);
    if (gone && !given)
        pane->scheduleNearestFolderFallback(url);
    pane->showLoadFailure(error, url);
    if (gone && given) {
        const QString name = platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(url)));
        //: Shown in a pane of a workspace whose saved folder is gone; argument is the folder's name
        pane->setLoadError(tr("“%1” was moved or deleted.").arg(name));
    }
}

void BrowserState::showLoadFailure(const LoadFailure &error, const QUrl &url)
{
    advanceItemsRevisionQuietly();
    if (m_awaitsFolderView)
        applyFolderView();
    setItems({});
    setListedURL(url);
    clearOutline();
    setLatestModifiedDate(std::nullopt);
    setIsLoading(false);
    FolderOpenTracker::shared().finish(this);

    if (isInAppRemote(url)) {
        setLoadError(RemoteFailure::oneLine(remoteError(error)));
    } else if (ArchiveBrowser::isEntryURL(url)) {
        setLoadError(error.localizedDescription());
    } else if (isOnUnmountedVolume(url)) {
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<VolumeRoot> volume = path ? volumeRoot(*path) : std::nullopt;
        if (const std::optional<MissingGvfsShare> share = path && !volume ? missingGvfsShare(*path) : std::nullopt) {
            //: Shown when a tab points at a shared folder that isn't connected; argument is the share's name
            setLoadError(tr("“%1” isn’t connected.").arg(share->share.displayName()));
        } else {
            //: Shown when a restored tab points at an external drive that isn't mounted; argument is the drive name
            setLoadError(tr("“%1” isn’t connected. Reconnect the drive to see its files.").arg(volume ? volume->name : QString()));
        }
        ServerAutoMount::shared().remountSavedShare(url);
    } else {
        setLoadError(error.localizedDescription());
    }
}

} // namespace wf
