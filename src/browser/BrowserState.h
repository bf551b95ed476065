#pragma once

#include "activity/ActivityFilters.h"
#include "browser/ActivityPageHooks.h"
#include "browser/DisplayedListing.h"
#include "browser/PaneOwnView.h"
#include "browser/FoldedNames.h"
#include "browser/ListChanges.h"
#include "browser/ListingOrder.h"
#include "browser/LoadFailure.h"
#include "browser/OutlineRow.h"
#include "browser/PaneHost.h"
#include "browser/PaneTask.h"
#include "browser/ScrollMemory.h"
#include "browser/TabSession.h"
#include "model/FileGroup.h"
#include "model/FileIdentity.h"
#include "model/FileItem.h"
#include "model/KindFilter.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"
#include "model/mail/MailAttachmentFilter.h"
#include "platform/NotificationCenter.h"
#include "search/IndexSearch.h"
#include "search/SearchOptions.h"
#include "search/SearchRoute.h"
#include "search/SearchRunUpdate.h"
#include "model/TagColor.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QMimeData;
template<typename T>
class QFuture;

namespace wf {

class DirectoryWatcher;
class FolderHandle;
class FolderViewStore;
namespace platform {
class UndoManager;
}
class SearchRun;
class SearchWalkMemory;
struct SmartFolder;
class TreeStore;

/// The model of one pane: a tab's pane, an extra pane of a split layout, or the local side
/// shown beside a server pane (its companion). It holds the location and its listing, the
/// selection, the history, the view mode, sorting and grouping, the per-folder view
/// bookkeeping, the search state, the outline of unfolded folders, the server split's tree,
/// and its own folder watcher and notification observers. Views read it and redraw on its
/// signals; commands, views and other areas write it.
///
/// GUI thread only. Work that runs elsewhere comes back to the GUI thread before it touches
/// the pane; every task of the pane holds it weakly (PaneTask).
///
/// Observation. Every observed property has one change signal, emitted after the new value is
/// stored. A write of an equal value stores it silently and its change hook has no effect.
/// Equality is the value's own, with two rules of note: a width that is not a number always
/// counts as a change, and a task compares by identity. Owning and weak references (host,
/// serverOwner, serverCompanion, tree) and the navigation callback are announced on every
/// write, equal or not. The counters move only by one (bump…()), wrapping at the end of int's
/// range, and each step is announced. Signals arrive at once, in the middle of a sequence of
/// writes: a view that needs the finished state schedules a repaint rather than reading then.
///
/// Memo fields (the cached displayed listing and grouping, the outline rows) have no signals:
/// a view computes them while it draws, and a signal then would make it draw again.
///
/// File URLs the pane stores or compares are canonical (platform::canonicalUrl): plain
/// equality is path equality, and no folder carries a trailing "/". Other URLs keep their form.
class BrowserState : public QObject
{
    Q_OBJECT
public:
    // ---- Nested types ---------------------------------------------------------------------

    /// The last folder move or rename the pane followed.
    struct FolderRename {
        QUrl from;
        QUrl to;
        QUuid id;
        friend bool operator==(const FolderRename &, const FolderRename &) = default;
    };

    /// The identity of one computed displayed listing: when the key of the pane's present state
    /// equals the stored key, the cached listing is still right. Fields compare in order.
    struct FilterCacheKey {
        int itemsCount = 0;
        std::optional<QUrl> firstURL;
        std::optional<QUrl> lastURL;
        int revision = 0; ///< the items revision
        QString query;    ///< the search text as typed
        KindFilter filter = KindFilter::all;
        MailAttachmentFilter mailFilter;
        SortKey sortKey = SortKey::name;
        bool sortAsc = true;
        std::optional<SortKey> secondarySortKey;
        bool secondarySortAsc = true;
        bool keepFoldersOnTop = false;
        int folderSizes = 0; ///< the folder-sizes revision
        bool ranked = false; ///< searching, with results in relevance order
        friend bool operator==(const FilterCacheKey &, const FilterCacheKey &) = default;
    };

    /// The identity of one computed list of outline rows.
    struct OutlineRowsKey {
        std::optional<FilterCacheKey> listing;
        int revision = 0;     ///< the outline revision
        bool unfolds = false; ///< unfolding was allowed
        friend bool operator==(const OutlineRowsKey &, const OutlineRowsKey &) = default;
    };

    /// Which side of a server split has the focus: the local companion or the server pane.
    enum class ServerSide { local, server };

    /// A pane's own view, kept while a folder's stored view is in force.
    using ViewSettings = PaneOwnView;

    /// If loading `url` finds it unreadable, the pane goes to `fallback` instead.
    struct UnreadableFallback {
        QUrl url;
        QUrl fallback;
        friend bool operator==(const UnreadableFallback &, const UnreadableFallback &) = default;
    };

    /// The file-system identity of the listed folder, to find it again after it moved.
    struct ListedIdentity {
        QUrl url;
        quint64 device = 0; ///< st_dev
        quint64 fileID = 0; ///< st_ino
        /// Nanoseconds since the epoch, where the file system keeps birth times: a folder made
        /// at a reused inode number is not the folder that was listed.
        std::optional<qint64> birthTime;
        /// The folder itself, held where that is safe: it is found again wherever it went.
        std::shared_ptr<const FolderHandle> handle;
        friend bool operator==(const ListedIdentity &, const ListedIdentity &) = default;
    };

    // ---- Life -----------------------------------------------------------------------------

    /// A pane showing `url` (made canonical). Reads its five settings from the shared defaults
    /// store once, enters the registry of panes and observes the app's notifications. It does
    /// not load: its owner calls load() when the pane is shown.
    explicit BrowserState(const QUrl &url, QObject *parent = nullptr);
    /// Removes the pane's observers. Cancels no task: its tasks find the pane gone.
    ~BrowserState() override;

    /// Every live pane, in the order they were made. Holds none of them.
    /// Lets share reconnecting reach the panes: the local locations of allPanes(), moving the
    /// panes on a share that came back at another folder, and loading again those on a share.
    static void installShareReconnectHooks();
    static QList<BrowserState *> allPanes();

    /// Tells every live pane that the app moved or renamed a folder from `from` to `to`. Both
    /// must be file URLs (else nothing happens); each pane gets the old canonical path, that
    /// path followed by "/", and the new canonical path, one pane after the other.
    static void broadcastFolderMove(const QUrl &from, const QUrl &to);

    /// The preferences of a server split's trees, per side (`localSide` true: the local side).
    /// Shown: the stored bool, false otherwise. Width: the stored number, 230 otherwise.
    static bool serverTreeShown(bool localSide);
    static double serverTreeWidth(bool localSide);
    static void saveServerTreeWidth(double width, bool localSide);

    // ---- Navigation -----------------------------------------------------------------------

    /// Shows `url`. Nothing at all happens when it equals the current location. A companion
    /// pane hands a location off its own line of descent to its server pane (which always
    /// records history), unless `stayInPane`. With `pushHistory` the current location goes on
    /// the back stack, the forward stack empties and the visit is recorded (typed paths, recent
    /// folders, search usage). Then the location is set, the selection emptied (announced even
    /// when it was empty), the search and the page filters reset, and the pane loads.
    void navigate(const QUrl &url, bool pushHistory = true, bool stayInPane = false);
    /// Shows the current location again: re-runs a search that is shown, otherwise empties the
    /// icon caches, bumps refreshToken and loads. Never touches history or selection.
    void reload();
    /// Cancels the running load and starts a new one for the current location. The load runs
    /// at the next turn of the event loop, never inside this call, so that fields a caller sets
    /// right after navigate() (the entry to select, a fallback, search options) reach it.
    void load();
    /// Whether the location has a parent location.
    bool canGoUp() const;

    // ---- Listings ---------------------------------------------------------------------------

    /// The kind chips to offer for a listing: all first, then, in chip order, folders when a
    /// folder occurs and each of images, documents, code, videos, audio and archives when an
    /// item of that kind occurs (PDF and plain text are documents; source code is code, never
    /// a document). One pass that stops once every chip is found. Pure.
    static QList<KindFilter> availableKindFilters(const QList<FileItem> &items);

    /// The listing of `folder` followed by one placeholder for each running archive job
    /// (ArchiveJobTracker) whose output lies directly in `folder` and is not listed yet, in
    /// the order the jobs began: an archive being written stays visible across reloads of its
    /// own folder and shows nowhere else. GUI thread.
    static QList<FileItem> withArchiveJobPlaceholders(const QList<FileItem> &items, const QUrl &folder);

    // ---- Keeping the listing current --------------------------------------------------------
    // Defined in BrowserStateWatching.cpp and BrowserStateRefreshes.cpp; the steps a load
    // calls are among the protected members further down.

    /// How often a held-back folder change looks again whether it may be delivered.
    static constexpr int kDeferredChangeIntervalMs = 400;
    /// Holds back a change the watcher reported while it may not be shown (a search is shown,
    /// a name is being edited in place, a deletion is unfinished). One waiting task per pane,
    /// holding the pane weakly, looks again every kDeferredChangeIntervalMs: it delivers the
    /// change through folderDidChange() once none of these holds, and drops it when the pane
    /// has moved to another location. A second change while one waits adds nothing.
    void deferFolderChange();
    /// Gives each item whose URL is in `read` the tag names `names` has for it (none when it
    /// has no entry), replacing only the items whose names differ; nothing when `items` is
    /// empty. A change moves itemsRevision on and replaces `items`.
    void applyTagNames(const QHash<QUrl, QStringList> &names, const QSet<QUrl> &read);

    // ---- History and backing out --------------------------------------------------------------
    // Moves through the back and forward stacks, one level up, and away from a folder that
    // could not be opened. Each ends in load() when it changes the location; none fails (an
    // empty stack or an entry that is not on it changes nothing). History entries are kept as
    // they were recorded; "parent" is parentLocation().

    /// One step back: the newest back entry becomes the location and the one left goes on the
    /// forward stack. Selects the folder left when going back into the folder that holds it
    /// (clears selectAfterLoad otherwise), ends search mode and the Large files listing.
    void goBack();
    /// One step forward, the mirror of goBack(); selectAfterLoad is left as it is.
    void goForward();
    /// Jumps back to the newest back entry equal to `target`. The entries skipped go on the
    /// forward stack after the location left, newest first, so that single steps forward
    /// retrace them in the order they were first visited. Selects the location that followed
    /// `target` when `target` holds it. The search state stays.
    void goBack(const QUrl &target);
    /// Jumps forward to the newest forward entry equal to `target`, the mirror of goBack(to).
    /// Neither selectAfterLoad nor the search state changes.
    void goForward(const QUrl &target);
    /// Navigates one level up with history and selects where it came from: from an archive's
    /// root to the folder that holds the archive (the archive selected), elsewhere to the
    /// parent (inside an archive the parent stays inside it). Nothing at the top. Whether an
    /// archive location is the archive's root is read on disk: for an archive on a network or
    /// FUSE mount (the mount table decides) on the utility pool, and the pane moves once it
    /// answers, unless the location changed meanwhile.
    void goUp();
    /// Moves the location without loading (the column view lists its own columns). With
    /// `pushHistory` the location left goes on the back stack and the forward stack empties.
    void setLocation(const QUrl &url, bool pushHistory);
    /// Loads when nothing was loaded yet: no load task, no items, not loading.
    void loadIfNeeded();
    /// Leaves `folder`, which could not be opened: clears isLoading and the pane's entry in the
    /// folder-open tracker; when the pane still shows `folder`, goes to the newest back entry
    /// (taking it off the stack), else for an archive's root to the folder holding it (the
    /// archive selected; looked up as goUp() does, so on a share the move waits for the
    /// answer), else home. `folder` goes on neither stack and the search state stays.
    void backOut(const QUrl &folder);
    /// Where the listed folder went when it is no longer at `url`: read back from the folder
    /// the pane holds (listedIdentity's handle, on local fixed volumes), wherever it went, else
    /// found again by its identity near its old path, on the same file system. Nothing unless `url` is a
    /// local folder that is gone, on no unmounted volume and no network mount, listed last
    /// under `url` (or a spelling of it), found elsewhere as a folder with the same birth time
    /// where one was kept, and not in a Trash. The checks that need no disk come first, on the
    /// calling thread; the status reads and the search run on the utility pool. The pane is
    /// read before the first wait only, so the task may outlive it.
    QCoro::Task<std::optional<QUrl>> relocatedListedFolder(const QUrl &url) const;
    /// The nearest ancestor of `url` that still exists as a folder ("/" at the last), or
    /// nothing when `url` is no local file, still exists as a folder, lies on an unmounted
    /// volume or on a network mount. The status reads run on the utility pool, after the
    /// checks that need no disk, so a hung share is never touched.
    static QCoro::Task<std::optional<QUrl>> nearestExistingFolder(const QUrl &url);
    /// In 2 s, when the pane still exists and still shows `url`, moves it to the nearest
    /// existing folder (no history entry). Returns at once; nothing cancels it.
    void scheduleNearestFolderFallback(const QUrl &url);
    /// Changes the 2 s above, so that tests on a loaded machine are not raced by it.
    static void setNearestFolderDelayForTesting(std::chrono::milliseconds delay);
    /// Leaves the Large files listing, if shown, giving back the sort it saved.
    void leaveLargeFilesListing();

private:
    /// The arrival of a one-step move (search and the Large files listing end) and of a jump
    /// through a history menu (the search state stays).
    void stepTo(const QUrl &url);
    void jumpTo(const QUrl &url);
    /// The current location goes on the back stack and the forward stack empties.
    void pushCurrentLocation();

public:
    // ---- Search and the Large files listing -----------------------------------------------------
    // Defined in BrowserStateSearch.cpp. A change of searchQuery schedules the live search; a
    // change of searchOptions re-runs the search (unless the pane is resetting them). Runs are
    // SearchRun objects whose updates arrive on the GUI thread and hold the pane weakly.

    /// Whether typing searches by itself: on Home; on the Activity page when its field searches
    /// files; in server folders but not device folders; in local folders that are no page.
    bool allowsLiveSearch() const;
    /// Whether a search here covers the whole computer rather than the current folder.
    bool searchesWholeMac() const;
    /// The place the shown results were searched in: "This Computer" or the folder's name.
    QString searchScopeLabel() const;
    /// Starts a search of the trimmed query in the current folder or the whole computer; an
    /// empty query without option criteria ends search mode; nothing on Mail Attachments.
    void runSearch();
    /// Leaves search mode (and a Large files listing, giving its sort back), empties the query
    /// and lists the folder again. Nothing unless isSearching.
    void endSearch(bool keepOptionsOpen);
    /// The Activity page's switch between filtering its entries (`filtersPage`) and searching
    /// files. Nothing elsewhere or when the field already does so.
    void setSearchesPage(bool filtersPage);
    /// Goes to the saved search's folder and runs it there with its text and options.
    void openSmartFolder(const SmartFolder &folder);
    /// Replaces the running search with one for `text` in `scope` (none: the whole computer);
    /// the pane shows what it showed until the first update.
    void startSearchRun(const QString &text, const std::optional<QUrl> &scope);
    /// Shows one update of a run: the first enters search mode (the folder load is cancelled and
    /// the selection emptied); later ones keep the selected items that are still found.
    void applySearchUpdate(const SearchRunUpdate &update, const std::optional<QUrl> &scope);
    /// Asks the run for another page, once at a time.
    void loadMoreSearchResults();
    /// Empties the query, and schedules the live search for the empty text even when the query
    /// was empty already, so that a search of options alone is looked at again.
    void clearSearchQuery();
    /// Shows the results in relevance order again after a sort was chosen.
    void sortByBestMatch();
    /// Cancels a running search; what is shown stays.
    void stopSearchRun();
    /// Whether the Large files chip applies: on Home, or in a real local folder whose size may
    /// be measured (no network mount, no cloud storage).
    bool allowsLargeFiles() const;
    /// The Large files chip: lists the largest files here (the whole computer on Home), or beeps
    /// where the chip does not apply or found nothing.
    void showLargeFiles();
    /// Shows one update of a Large files run started in `from`: the first with items enters the
    /// listing sorted by size, largest first; a first empty finished one posts a notice.
    void applyLargeFilesUpdate(const SearchRunUpdate &update, const std::optional<QUrl> &scope, const QUrl &from);
    /// The index request of the probe: one file of at least 100 MiB anywhere below `folder`.
    static IndexSearch::Request largeFilesProbeRequest(const QUrl &folder);

private:
    /// Starts the search for the typed text after a short delay, replacing the one pending.
    void scheduleLiveSearch();
    /// The probe's wait, index query and verdict, holding the pane through `task` only.
    static QCoro::Task<> probeFolder(PaneTask task, QUrl folder);
    /// The newest modification date among `items`.
    static std::optional<QDateTime> newestModifiedDate(const QList<FileItem> &items);
    /// Opens a search result once a look on the pool found it still there; one that is gone
    /// leaves the results with an alert saying so.
    static QCoro::Task<> openSearchResult(QPointer<BrowserState> pane, FileItem item);
    /// Takes one result out of the shown results (and the selection), one fewer in the total.
    void dropSearchResult(const QUrl &url);
    /// open() without the look for a gone search result (BrowserStateSelection.cpp).
    void openItem(const FileItem &item);

public:
    // ---- Acting on the selection ------------------------------------------------------------
    // Defined in BrowserStateSelection.cpp. Each operation collects the selected items,
    // refuses with one beep (and nothing else) when an item lies where the action makes no
    // sense, hands the work to the service that owns it, and where the folder changes ends by
    // selecting what it made and reloading. Work that waits runs in a task that holds the
    // pane weakly: the service call completes, the pane's own steps are skipped once it is
    // gone. The undo manager is the key window's when the command runs (keyWindowUndoManager()).

    /// The rows of visibleItems() whose URL is selected, in display order (children shown in
    /// the outline included; selected URLs that are not shown are left out).
    QList<FileItem> selectedItems();
    /// Opens one entry by its kind: the server side, the archive side, an archive on disk is
    /// browsed, a folder navigated to, a file opened; any other archive is extracted beside
    /// itself (a lone ".gz" in mail storage beeps). A local search result is looked for first
    /// (on the pool, so it opens at a later turn): one that is gone is shown as such in an alert
    /// and leaves the results.
    void open(const FileItem &item);
    /// Extracts the archive at `url` into a folder beside it named after it without its
    /// suffix, listed as a placeholder until the job ends: a beep instead for an archive in
    /// mail storage or one whose name leaves no safe folder name. What open() does with a
    /// compressed file it cannot browse, and the gallery's Extract.
    void extractBeside(const QUrl &url);
    /// Opens every selected entry; the folders of a multiple selection open in new tabs.
    void openSelection();
    void quickLookSelection();
    /// Inline rename of one entry, batch rename of several (through the host).
    void renameSelection();
    /// A view asks to rename the entry under a slow second click; never beeps.
    void beginInlineRename(const QUrl &url);
    /// The in-place rename of `item` ends with `name` (trimmed): after the name checks and the
    /// extension question, the item is renamed on disk or on its server under the key window's
    /// "Rename" undo step. Returns at once; the rename runs on its own.
    void commitInlineRename(const FileItem &item, const QString &name);
    /// The in-place rename ends without a new name; an item made just before and still empty
    /// goes to the Trash.
    void cancelInlineRename();
    /// The commits recorded so far, oldest first (the item's URL and the name entered).
    const QList<std::pair<QUrl, QString>> &inlineRenameCommits() const { return m_inlineRenameCommits; }
    /// Moves the selected entries into a new folder "New Folder With Items", as one undo step.
    void newFolderWithSelection();
    void duplicateSelection();
    /// Moves the selection to the Trash, or deletes it (after asking) where there is none.
    void moveSelectionToTrash();
    void deleteSelectionImmediately();
    /// Asks whether to delete the local `urls` for good; on yes deletes them, forgets them in
    /// Recents and reloads `pane` while it lives. What Delete Immediately does with a
    /// selection outside the servers, for any list of URLs.
    static QCoro::Task<> deleteForGoodAfterAsking(QList<QUrl> urls, QPointer<BrowserState> pane);
    /// Opens Get Info panels (at most 10), or the current folder's with nothing selected.
    void showInfoForSelection();
    /// Linux has no AirDrop: beeps.
    void airDropSelection();
    /// Ejects the removable or ejectable volume holding the current location.
    void ejectCurrentVolume();
    /// Moves or copies dropped URLs into `target` and answers the folders whose contents
    /// changed.
    QCoro::Task<QSet<QUrl>> dropItems(QList<QUrl> urls, QUrl target, bool forceCopy);
    /// A local file on a mounted network volume (the mount table's cached list).
    static bool isOnNetworkVolume(const QUrl &url);
    /// Where ejectCurrentVolume() reads sysfs ("/sys"); tests point it at a tree of their own.
    /// An empty root goes back to "/sys".
    static void setSysRootForTesting(const QString &root);

    // ---- New items, paste and renames -------------------------------------------------------
    // Defined in BrowserStateNewItems.cpp.

    /// New Folder: "Untitled Folder" here ("untitled folder" on a server), in inline rename.
    /// A local item is made on the user-initiated pool and selected when the pane still shows
    /// the folder it was made in; a failure beeps. Inside an archive: a beep.
    void newFolder();
    /// New File: "Untitled.txt", in inline rename, as newFolder().
    void newEmptyFile();
    /// Selects a new item alone, puts it in inline rename, scrolls to it and reloads. `made`
    /// is the identity of the item as it was just made: while the item still has it and is
    /// empty, a cancelled naming removes it outright (it never held anything of the person's);
    /// without one it goes to the Trash.
    void selectNewItemForRenaming(const QUrl &url, std::optional<FileIdentity> made = std::nullopt);
    /// Turns the clipboard's picture or text into a file in `folder` (none: the current
    /// location). False, doing nothing, for destinations that are no ordinary local folder and
    /// when the clipboard holds neither; true when the paste was started.
    bool pasteAsFile(const std::optional<QUrl> &folder, const QMimeData *clipboard, platform::UndoManager *undoManager);
    /// The undo of a paste as file: moves the pasted file to the Trash, whose own undo step
    /// becomes the paste's redo.
    static void trashPastedFile(const QUrl &url, platform::UndoManager *undoManager, const QString &actionName);
    /// Shows the coming output of an archive job at once, and records the job.
    void insertPlaceholder(const QUrl &url);
    /// One placeholder item per URL, in order.
    static QList<FileItem> placeholderItems(const QList<QUrl> &urls);
    /// Whether `url` lies directly in a folder unfolded in the outline.
    bool isInsideUnfoldedFolder(const QUrl &url) const;
    /// The undo manager of the key window, through the host; none without one.
    platform::UndoManager *keyWindowUndoManager() const;

public:
    // ---- Observed properties ----------------------------------------------------------------

    const std::function<void()> &onNavigate() const { return m_onNavigate; }
    void setOnNavigate(std::function<void()> callback);

    const QUrl &currentURL() const { return m_currentURL; }
    /// Runs the change hook: on a new location, the navigation callback, then the server spot.
    void setCurrentURL(const QUrl &url);

    const QList<FileItem> &items() const { return m_items; }
    void setItems(const QList<FileItem> &items);
    const std::optional<QUrl> &listedURL() const { return m_listedURL; }
    void setListedURL(const std::optional<QUrl> &url);
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool value);
    int cloudSyncArrivals() const { return m_cloudSyncArrivals; }
    void bumpCloudSyncArrivals();
    const std::optional<QString> &loadError() const { return m_loadError; }
    void setLoadError(const std::optional<QString> &error);
    const QSet<QUrl> &selection() const { return m_selection; }
    void setSelection(const QSet<QUrl> &selection);
    const std::optional<QUrl> &revealTarget() const { return m_revealTarget; }
    void setRevealTarget(const std::optional<QUrl> &url);

    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    bool showsDiskMap() const { return m_showsDiskMap; }
    void setShowsDiskMap(bool value);

    bool isPinned() const { return m_isPinned; }
    void setIsPinned(bool value);
    const std::optional<TagColor> &tabColor() const { return m_tabColor; }
    void setTabColor(const std::optional<TagColor> &color);
    const std::optional<QUuid> &groupID() const { return m_groupID; }
    void setGroupID(const std::optional<QUuid> &id);

    bool showPreview() const { return m_showPreview; }
    /// Runs the change hook: a changed value calls the navigation callback once.
    void setShowPreview(bool value);
    double previewWidth() const { return m_previewWidth; }
    void setPreviewWidth(double width);

    SortKey sortKey() const { return m_sortKey; }
    void setSortKey(SortKey key);
    bool sortAscending() const { return m_sortAscending; }
    void setSortAscending(bool value);
    const std::optional<SortKey> &secondarySortKey() const { return m_secondarySortKey; }
    void setSecondarySortKey(const std::optional<SortKey> &key);
    bool secondarySortAscending() const { return m_secondarySortAscending; }
    void setSecondarySortAscending(bool value);
    bool groupByKind() const { return m_groupByKind; }
    void setGroupByKind(bool value);
    bool showGroupCounts() const { return m_showGroupCounts; }
    void setShowGroupCounts(bool value);
    const QSet<GroupKind> &collapsedGroups() const { return m_collapsedGroups; }
    void setCollapsedGroups(const QSet<GroupKind> &groups);
    bool keepFoldersOnTop() const { return m_keepFoldersOnTop; }
    void setKeepFoldersOnTop(bool value);

    const QSet<QUrl> &expandedFolders() const { return m_expandedFolders; }
    void setExpandedFolders(const QSet<QUrl> &folders);
    const QHash<QUrl, QList<FileItem>> &outlineChildren() const { return m_outlineChildren; }
    void setOutlineChildren(const QHash<QUrl, QList<FileItem>> &children);
    int outlineRevision() const { return m_outlineRevision; }
    void bumpOutlineRevision();

    const ActivityFilters &activityFilters() const { return m_activityFilters; }
    void setActivityFilters(const ActivityFilters &filters);
    bool searchesPage() const { return m_searchesPage; }
    /// The plain write; setSearchesPage() is the Activity page's switch.
    void writeSearchesPage(bool value);

    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &text);
    bool isSearching() const { return m_isSearching; }
    void setIsSearching(bool value);
    bool isLargeFiles() const { return m_isLargeFiles; }
    void setIsLargeFiles(bool value);
    const std::optional<QUrl> &searchScopeURL() const { return m_searchScopeURL; }
    void setSearchScopeURL(const std::optional<QUrl> &url);
    bool searchHasMore() const { return m_searchHasMore; }
    void setSearchHasMore(bool value);
    bool isLoadingMore() const { return m_isLoadingMore; }
    void setIsLoadingMore(bool value);
    const SearchOptions &searchOptions() const { return m_searchOptions; }
    void setSearchOptions(const SearchOptions &options);
    bool showSearchOptions() const { return m_showSearchOptions; }
    void setShowSearchOptions(bool value);
    bool searchIsRanked() const { return m_searchIsRanked; }
    void setSearchIsRanked(bool value);
    bool searchResultsAreRanked() const { return m_searchResultsAreRanked; }
    void setSearchResultsAreRanked(bool value);
    bool searchIsWorking() const { return m_searchIsWorking; }
    void setSearchIsWorking(bool value);
    bool searchIsPartial() const { return m_searchIsPartial; }
    void setSearchIsPartial(bool value);
    int searchTotal() const { return m_searchTotal; }
    void setSearchTotal(int total);
    const std::optional<SearchRoute> &searchRoute() const { return m_searchRoute; }
    void setSearchRoute(const std::optional<SearchRoute> &route);
    /// Whether a search for the text typed has yet to give its first answer: from the moment
    /// a changed text schedules its live search, or a run starts, until that run delivers or
    /// the search is called off. Until then an empty listing says nothing of the text.
    bool awaitsSearchAnswer() const { return m_liveSearchWillRun || m_runAwaitsAnswer; }

    KindFilter kindFilter() const { return m_kindFilter; }
    void setKindFilter(KindFilter filter);
    const MailAttachmentFilter &mailFilter() const { return m_mailFilter; }
    void setMailFilter(const MailAttachmentFilter &filter);
    bool mailUnreadable() const { return m_mailUnreadable; }
    void setMailUnreadable(bool value);

    int itemsRevision() const { return m_itemsRevision; }
    void bumpItemsRevision();
    const std::optional<QDateTime> &latestModifiedDate() const { return m_latestModifiedDate; }
    void setLatestModifiedDate(const std::optional<QDateTime> &date);
    const QList<KindFilter> &availableFilters() const { return m_availableFilters; }
    void setAvailableFilters(const QList<KindFilter> &filters);

    const std::optional<QUrl> &renamingURL() const { return m_renamingURL; }
    void setRenamingURL(const std::optional<QUrl> &url);
    bool renamingFreshlyCreated() const { return m_renamingFreshlyCreated; }
    void setRenamingFreshlyCreated(bool value);

    const QList<QUrl> &backStack() const { return m_backStack; }
    void setBackStack(const QList<QUrl> &stack);
    const QList<QUrl> &forwardStack() const { return m_forwardStack; }
    void setForwardStack(const QList<QUrl> &stack);

    /// The running load; compared by task identity.
    const std::optional<PaneTask> &loadTask() const { return m_loadTask; }
    void setLoadTask(const std::optional<PaneTask> &task);

    int refreshToken() const { return m_refreshToken; }
    void bumpRefreshToken();
    int folderSizesRevision() const { return m_folderSizesRevision; }
    void bumpFolderSizesRevision();
    int searchFocusToken() const { return m_searchFocusToken; }
    void bumpSearchFocusToken();
    int addressEditToken() const { return m_addressEditToken; }
    void bumpAddressEditToken();
    /// Asks the pane's search field to take the focus.
    void focusSearchField() { bumpSearchFocusToken(); }
    /// Asks the pane's address bar to open for a typed path.
    void beginGoToFolder() { bumpAddressEditToken(); }

    /// The window model, held weakly.
    PaneHost *host() const { return m_host.data(); }
    void setHost(PaneHost *host);
    /// The local pane shown beside this server pane; owned (with anyone else who holds it).
    const std::shared_ptr<BrowserState> &serverCompanion() const { return m_serverCompanion; }
    void setServerCompanion(std::shared_ptr<BrowserState> companion);
    /// On a companion: its server pane, held weakly.
    BrowserState *serverOwner() const { return m_serverOwner.data(); }
    void setServerOwner(BrowserState *owner);
    ServerSide serverSide() const { return m_serverSide; }
    void setServerSide(ServerSide side);
    bool showsTree() const { return m_showsTree; }
    void setShowsTree(bool value);
    double treeWidth() const { return m_treeWidth; }
    void setTreeWidth(double width);
    const std::shared_ptr<TreeStore> &tree() const { return m_tree; }
    void setTree(std::shared_ptr<TreeStore> tree);

    const std::optional<FolderRename> &lastFolderRename() const { return m_lastFolderRename; }
    void setLastFolderRename(const std::optional<FolderRename> &rename);
    int visibleItemCount() const { return m_visibleItemCount; }
    void setVisibleItemCount(int count);
    bool hasLargeFiles() const { return m_hasLargeFiles; }
    void setHasLargeFiles(bool value);

    // ---- Memo fields (no signals) -----------------------------------------------------------

    const std::optional<FilterCacheKey> &filteredCacheKey() const { return m_filteredCacheKey; }
    void setFilteredCacheKey(const std::optional<FilterCacheKey> &key) { m_filteredCacheKey = key; }
    const DisplayedListing &filteredCache() const { return m_filteredCache; }
    void setFilteredCache(const DisplayedListing &items)
    {
        m_filteredCache = items;
        ++m_displayedRevision;
    }
    const std::optional<FilterCacheKey> &groupedCacheKey() const { return m_groupedCacheKey; }
    void setGroupedCacheKey(const std::optional<FilterCacheKey> &key) { m_groupedCacheKey = key; }
    const QList<FileGroup> &groupedCache() const { return m_groupedCache; }
    void setGroupedCache(const QList<FileGroup> &groups) { m_groupedCache = groups; }
    const OutlineRows &outlineRowsCache() const { return m_outlineRowsCache; }
    void setOutlineRowsCache(const OutlineRows &rows) { m_outlineRowsCache = rows; }
    const std::optional<OutlineRowsKey> &outlineRowsKey() const { return m_outlineRowsKey; }
    void setOutlineRowsKey(const std::optional<OutlineRowsKey> &key) { m_outlineRowsKey = key; }

    // ---- Plain fields (not observed) --------------------------------------------------------

    const QUuid &id() const { return m_id; }

    const std::optional<QUrl> &selectAfterLoad() const { return m_selectAfterLoad; }
    void setSelectAfterLoad(const std::optional<QUrl> &url) { m_selectAfterLoad = url; }
    QHash<QUrl, ScrollMemory::Offset> &scrollOffsets() { return m_scrollOffsets; }

    FolderViewStore &folderViews() const { return *m_folderViews; }
    const std::optional<ViewSettings> &ambientView() const { return m_ambientView; }
    void setAmbientView(const std::optional<ViewSettings> &view) { m_ambientView = view; }
    bool showsFolderView() const { return m_showsFolderView; }
    void setShowsFolderView(bool value) { m_showsFolderView = value; }
    bool awaitsFolderView() const { return m_awaitsFolderView; }
    void setAwaitsFolderView(bool value) { m_awaitsFolderView = value; }
    int folderViewArrivals() const { return m_folderViewArrivals; }
    void setFolderViewArrivals(int count) { m_folderViewArrivals = count; }

    const std::optional<QString> &pinnedKey() const { return m_pinnedKey; }
    void setPinnedKey(const std::optional<QString> &key) { m_pinnedKey = key; }
    /// The Activity page's hooks while it is shown in this pane, held weakly.
    ActivityPageHooks *activityPage() const { return m_activityPage.data(); }
    /// Signals activityPageChanged() on a change: the Edit menu keeps Undo on while a page is lent.
    void setActivityPage(ActivityPageHooks *hooks)
    {
        if (m_activityPage == hooks)
            return;
        m_activityPage = hooks;
        Q_EMIT activityPageChanged();
    }

    QHash<QUrl, PaneTask> &outlineLoads() { return m_outlineLoads; }
    QSet<QUrl> &outlineDeep() { return m_outlineDeep; }
    QHash<QUrl, QSet<QUrl>> &foldedAway() { return m_foldedAway; }
    int outlineDeepBudget() const { return m_outlineDeepBudget; }
    void setOutlineDeepBudget(int budget) { m_outlineDeepBudget = budget; }
    bool outlineWatchPending() const { return m_outlineWatchPending; }
    void setOutlineWatchPending(bool value) { m_outlineWatchPending = value; }

    const std::optional<PaneTask> &probeTask() const { return m_probeTask; }
    void setProbeTask(const std::optional<PaneTask> &task) { m_probeTask = task; }
    const std::optional<std::pair<SortKey, bool>> &sortBeforeLargeFiles() const { return m_sortBeforeLargeFiles; }
    void setSortBeforeLargeFiles(const std::optional<std::pair<SortKey, bool>> &sort) { m_sortBeforeLargeFiles = sort; }
    bool resettingSearchOptions() const { return m_resettingSearchOptions; }
    void setResettingSearchOptions(bool value) { m_resettingSearchOptions = value; }
    const std::shared_ptr<SearchRun> &searchRun() const { return m_searchRun; }
    void setSearchRun(std::shared_ptr<SearchRun> run) { m_searchRun = std::move(run); }
    bool searchSortChosen() const { return m_searchSortChosen; }
    void setSearchSortChosen(bool value) { m_searchSortChosen = value; }
    const QString &searchedText() const { return m_searchedText; }
    void setSearchedText(const QString &text) { m_searchedText = text; }
    const std::optional<PaneTask> &liveSearchTask() const { return m_liveSearchTask; }
    void setLiveSearchTask(const std::optional<PaneTask> &task) { m_liveSearchTask = task; }
    /// The pane's memory of its search walks; the same object for the pane's whole life.
    SearchWalkMemory &searchMemory() const { return *m_searchMemory; }
    const std::shared_ptr<SearchWalkMemory> &sharedSearchMemory() const { return m_searchMemory; }

    const std::optional<ViewMode> &viewModeBeforeServer() const { return m_viewModeBeforeServer; }
    void setViewModeBeforeServer(const std::optional<ViewMode> &mode) { m_viewModeBeforeServer = mode; }
    const std::optional<bool> &showPreviewBeforeServer() const { return m_showPreviewBeforeServer; }
    void setShowPreviewBeforeServer(const std::optional<bool> &value) { m_showPreviewBeforeServer = value; }
    const std::optional<QUrl> &serverTreeRoot() const { return m_serverTreeRoot; }
    void setServerTreeRoot(const std::optional<QUrl> &url) { m_serverTreeRoot = url; }
    const std::optional<UnreadableFallback> &unreadableFallback() const { return m_unreadableFallback; }
    void setUnreadableFallback(const std::optional<UnreadableFallback> &fallback) { m_unreadableFallback = fallback; }
    const std::optional<ListedIdentity> &listedIdentity() const { return m_listedIdentity; }
    void setListedIdentity(const std::optional<ListedIdentity> &identity) { m_listedIdentity = identity; }
    const std::optional<PaneTask> &sizesResort() const { return m_sizesResort; }
    void setSizesResort(const std::optional<PaneTask> &task) { m_sizesResort = task; }

    /// The pane's folder watcher, made with the pane; the same object for the pane's whole life.
    DirectoryWatcher &directoryWatcher() const { return *m_directoryWatcher; }
    const std::optional<PaneTask> &deferredChangeTask() const { return m_deferredChangeTask; }
    void setDeferredChangeTask(const std::optional<PaneTask> &task) { m_deferredChangeTask = task; }
    /// Paths whose tags were edited in the app while the pane was open, as the notices gave them.
    QSet<QString> &editedTagPaths() { return m_editedTagPaths; }

    // ---- Listing order, displayed listing and view settings ---------------------------------
    // Defined in BrowserStateOrdering.cpp, BrowserStateListing.cpp, BrowserStateViewSettings.cpp.

    using ListingOrder = wf::ListingOrder;

    /// The order of the pane's present sort settings.
    ListingOrder sortOrder() const;
    /// From this many items on, a new order is sorted on the pool while the old one stays on
    /// show: sorting them takes longer than a frame.
    static constexpr qsizetype kPoolSortItems = 5000;
    /// The items in the pane's order. When a key is size, folders take part with the sizes the
    /// folder size cache knows, when "Wrenfold.settings.calculateFolderSizes" is on and the
    /// folder may be measured (a local folder not on a network mount and not in a cloud
    /// provider's folder); a size still unknown counts as the folder's own (none: 0) until it
    /// arrives and scheduleSizesResort() runs. Never waits for a size.
    QList<FileItem> orderedListing(QList<FileItem> items) const;
    /// orderedListing() as positions in `items`, moving no record.
    QList<qint32> orderedPositions(const QList<FileItem> &items) const;
    /// The sizes that folders among `items` sort by instead of their own, when a key is size.
    QHash<QUrl, qint64> folderSortSizes(const QList<FileItem> &items) const;
    /// The same for `order` rather than the pane's own.
    QHash<QUrl, qint64> folderSizesForOrder(const QList<FileItem> &items, const ListingOrder &order) const;
    /// The one comparator of every listing of a pane (ListingOrder::sortsBefore). Any thread.
    static bool sortsBefore(const FileItem &a, const FileItem &b, const ListingOrder &order, const SizeOf &size)
    {
        return order.sortsBefore(a, b, size);
    }
    /// The size an item sorts by: its entry in `overrides` when it has one, else its own size.
    static std::optional<qint64> sortSize(const FileItem &item, const QHash<QUrl, qint64> &overrides);
    /// The item's own size; what the background presort sorts by. Any thread.
    static std::optional<qint64> sortSize(const FileItem &item) { return item.size; }
    /// The items in `order`, folders first when it keeps them on top (ListingOrder::sorted).
    /// A list given by move (or not shared) is reordered in place; a shared one is copied
    /// once. Any thread.
    static QList<FileItem> sortListing(QList<FileItem> items, const ListingOrder &order, const SizeOf &size)
    {
        return order.sorted(std::move(items), size);
    }
    /// sortListing() by its other name.
    static QList<FileItem> sorted(QList<FileItem> items, const ListingOrder &order, const SizeOf &sizes)
    {
        return order.sorted(std::move(items), sizes);
    }
    static bool sameSortOrder(const ListingOrder &a, const ListingOrder &b) { return a == b; }
    /// The items split into kind groups (FileGroup::groups). Any thread.
    static QList<FileGroup> kindGroups(const QList<FileItem> &items) { return FileGroup::groups(items); }

    /// The displayed listing: `items` filtered by the search text (trimmed and lower-cased, a
    /// substring of the lower-cased name, or of the sender name, sender address or subject of
    /// a mail record; not while searching, since the results answer the text already), the
    /// kind chip and the mail filter, then in orderedListing() order unless the search results
    /// are ranked, which keep their relevance order. Memoised under the present
    /// FilterCacheKey: a read with an unchanged key is one key comparison, writes nothing and
    /// emits nothing. A recomputation stores the memo silently and then updates
    /// visibleItemCount (emitting when it changed).
    DisplayedListing filteredItems();
    /// filteredItems() split into kind groups in GroupKind order, memoised with it.
    QList<FileGroup> groupedItems();
    /// The items of the rows in display order: those of outlineRows() while folders are
    /// unfolded and the outline shows, else filteredItems().
    DisplayedListing visibleItems();
    /// Takes an order of `items` the load pipeline computed off the GUI thread in `order`, and
    /// makes it the memo of the displayed listing when nothing would change it: `sorted` points
    /// into the pane's present `items`, the order is the pane's present one, every item is
    /// shown, and there is no search text, no search, no kind chip and no mail filter.
    /// Otherwise nothing happens. Virtual so that a test can record the calls.
    virtual void adoptSortedListing(const DisplayedListing &sorted, const ListingOrder &order);
    /// How many times the displayed listing was computed and ordered on the GUI thread.
    int listingSorts() const { return m_listingSorts; }
    /// Moves on by one each time the memo of the displayed listing is replaced, so that one
    /// value always stands for one displayed listing.
    int displayedRevision() const { return m_displayedRevision; }
    /// How a displayed listing came from the one before it: a load that replaces a listing
    /// shown as it stands works out, on the pool beside its ordering, the changes by URL from
    /// the displayed listing of `fromRevision` to the one it adopts, `toRevision`. `changes`
    /// is none when they are more than kDisplayedChangeLimit. A view that shows the first and
    /// is handed the second applies these instead of comparing two listings on the GUI thread.
    struct DisplayedChange {
        int fromRevision = 0;
        int toRevision = 0;
        std::optional<ListChanges> changes;
    };
    static constexpr int kDisplayedChangeLimit = 50;
    /// The newest such change; none before the first.
    const std::optional<DisplayedChange> &displayedChange() const { return m_displayedChange; }

    /// The person picked a view mode: the pane shows it, it becomes the mode of new tabs
    /// ("Wrenfold.settings.lastViewMode") and the pane's own and the folder's saved mode.
    void chooseViewMode(ViewMode mode);
    /// Makes the pane's present view its own, and saves `mode` for the current folder when
    /// per-folder views apply here. Then the navigation callback.
    void rememberViewMode(ViewMode mode);
    /// The person picked a sort key. In ranked search results it first ends the relevance
    /// order (the key already in force is then only taken as it is). Otherwise the key in
    /// force reverses its direction, another key sorts ascending; then rememberSort().
    void chooseSort(SortKey key);
    /// The person picked a then-sort key, or none. The primary key is refused silently; the
    /// then-key in force reverses its direction; another sorts ascending. Then rememberSort().
    void chooseSecondarySort(const std::optional<SortKey> &key);
    /// Makes the pane's present view its own, and saves its sort for the current folder when
    /// per-folder views apply here. Then the navigation callback.
    void rememberSort();
    /// Whether per-folder views apply here: a local folder that is no virtual location, in a
    /// pane that is no server pane's companion, not searching, with
    /// "Wrenfold.settings.rememberFolderViews" on.
    bool usesFolderViews() const;
    /// Arriving at the current folder: puts the pane's own view back if a folder's view was in
    /// force, then applies the folder's saved view or the location's built-in sort, keeping
    /// the pane's own view aside meanwhile. Counts the arrival. The load calls it with the
    /// first listing after a navigation, the window right after it made the pane. Virtual so
    /// that a test can record the calls.
    virtual void applyFolderView();
    /// Applies the sort of Recents, Mail Attachments, the Tags page or Downloads when the pane
    /// is at one of them (the direction is left alone when the key already is the one), and
    /// says whether it was one of them.
    bool applyBuiltInSort();
    /// The pane's own view: the one kept aside while a folder's view is in force, else the
    /// live one.
    ViewSettings ambientViewSettings() const;
    /// The preview flag of the pane's own view: the one kept while the pane is a server pane.
    bool ambientShowPreview() const;
    /// Restores a tab's or extra pane's saved view as far as its names are known. Nothing for
    /// none or for a server pane.
    void applySavedView(const std::optional<TabSession::Shown> &shown);
    /// Flip the setting for this pane only and store it as the default of new panes.
    void toggleKeepFoldersOnTop();
    void toggleGroupByKind();
    void toggleShowGroupCounts();
    /// Collapses or expands one kind group (not stored).
    void toggleGroupCollapsed(GroupKind kind);
    /// Points the pane at another per-folder view store (tests; the shared one otherwise).
    void setFolderViews(FolderViewStore &store) { m_folderViews = &store; }

protected:
    /// Starts the child listings of unfolded folders that have none yet (the outline).
    virtual void loadMissingOutlineChildren();

private:
    /// What identifies a version of `items` for the memos: count, first and last URL, revision.
    struct ItemsStamp {
        int count = 0;
        std::optional<QUrl> first;
        std::optional<QUrl> last;
        int revision = 0;
        friend bool operator==(const ItemsStamp &, const ItemsStamp &) = default;
    };
    ItemsStamp itemsStamp() const;
    FilterCacheKey presentFilterKey() const;
    const FoldedNames &foldedNames();
    ViewSettings liveViewSettings() const;
    /// Writes each of the five live members that differs, the view mode through its setter.
    void setLiveView(const ViewSettings &view);
    void viewModeDidSet(ViewMode old);
    void sortKeyDidSet();
    void availableFiltersDidSet();
    /// After a change of the kind chip or the mail filter: keeps only the selected items that
    /// the displayed listing still shows.
    void pruneSelectionToListing();

    FoldedNames m_foldedNames;
    std::optional<ItemsStamp> m_foldedNamesStamp;
    int m_listingSorts = 0;
    int m_displayedRevision = 0;
    std::optional<DisplayedChange> m_displayedChange;

public:
    // ---- Outline: folders unfolded in place in the list view --------------------------------
    // Defined in BrowserStateOutline.cpp. The outline belongs to the listed folder: every URL
    // of outlineLoads() and every key of outlineChildren() is in expandedFolders(), and a
    // folder leaves expandedFolders() together with its children, its deep mark and its
    // running listing (which is cancelled).

    /// Rows deeper than this never show as unfolded; it bounds the rows' recursion.
    static constexpr int kOutlineMaxDepth = 40;
    /// How many folders one deep unfold may visit.
    static constexpr int kDeepUnfoldBudget = 256;

    /// Whether the list may show the outline now: the list view, no search, no grouping by
    /// kind, the all chip, a search text of nothing but white space, and a location that
    /// allows it (allowsOutline()).
    bool canShowOutline() const;
    /// The rows of the list: the displayed listing at depth 0, each unfolded folder followed
    /// by its loaded children (in the pane's order, neither filtered nor grouped) one level
    /// deeper. Without the outline every item is a row at depth 0 without a triangle.
    /// Memoised under OutlineRowsKey: a read with an unchanged key rebuilds and emits nothing.
    OutlineRows outlineRows();
    /// Whether an item can unfold: a folder that is no symbolic link (there are no packages
    /// here), or a file the archive browser can browse (ArchiveBrowser::canBrowse). Pure.
    static bool isUnfoldable(const FileItem &item);
    /// Whether an unfolded row is an archive file (not a folder that carries an archive's
    /// name), by the listing that shows the row.
    bool isUnfoldedArchive(const QUrl &url) const;
    /// The unfolded folder whose loaded children hold an item with exactly this URL.
    std::optional<QUrl> outlineParent(const QUrl &url) const;
    /// Unfolds a row, with the folders remembered inside it when it was folded, and lists
    /// each that was not unfolded. `deep` also unfolds everything inside it, level by level as
    /// listings arrive, within a fresh budget of kDeepUnfoldBudget folders. Nothing without
    /// the outline or for an item that cannot unfold; an unfolded row only takes the deep step.
    void unfold(const FileItem &item, bool deep);
    /// Folds a row. A plain fold remembers the folders unfolded inside it for the next
    /// unfold; `deep` forgets them. Selected entries inside it give way to the row itself.
    void fold(const QUrl &url, bool deep);
    /// (Re)starts the child listing of an unfolded folder, cancelling the running one. Only
    /// in the list view. The listing reads "Wrenfold.settings.showHiddenFiles" and no cloud
    /// state; it asks the session of a server folder, the archive browser for an archive
    /// entry or an archive file (at its root), and the folder lister otherwise.
    void loadOutlineChildren(const QUrl &url);
    /// Removes a folder and every unfolded folder inside it from the outline, with what was
    /// remembered as folded away inside them. Neither bumps the revision nor saves.
    void forgetOutline(const QUrl &url);
    /// Unfolds what can unfold inside an unfolded folder, depth first in the pane's order,
    /// while the budget lasts; a folder whose children have not arrived is marked to go on
    /// when they do. The watcher is re-aimed once per turn for all deep steps.
    void deepUnfold(const QUrl &url);
    /// Saves the pane's outline in OutlineMemory for the listed folder.
    void rememberOutline();
    /// How many times children of unfolded folders were put in order (benchmarks, tests).
    int outlineChildSorts() const { return m_outlineChildSorts; }
    /// Puts the outline counter at a value (tests of its wrapping), without a notice.
    void setOutlineRevisionForTesting(int value) { m_outlineRevision = value; }

private:
    void appendOutlineRows(const DisplayedListing &items, int depth, bool unfolds, OutlineRows &rows);
    /// The children of an unfolded folder in the pane's order, sorted again only when the
    /// children, the order or the folder sizes changed.
    const QList<FileItem> &orderedOutlineChildren(const QUrl &url, const QList<FileItem> &children);
    /// Adds a folder to expandedFolders (observed); false when it was there.
    bool insertExpandedFolder(const QUrl &url);
    /// Takes one folder out of the outline: unfolded, children, deep mark, running listing.
    void dropFromOutline(const QUrl &url);
    void setOutlineChildrenOf(const QUrl &url, const QList<FileItem> &children);
    /// folderKey() of the folder holding an unfolded folder, formed once while it is unfolded.
    const QString &outlineParentKey(const QUrl &folder);
    /// One re-aim of the watcher at the next turn, however many deep steps ask for it.
    void scheduleOutlineWatch();
    static QCoro::Task<> listOutlineChildren(PaneTask task, QUrl url);
    /// The children as the folder's source lists them; nothing when the listing failed.
    static QCoro::Task<std::optional<QList<FileItem>>> outlineListing(PaneTask task, QUrl url, bool showHidden);
    void completeOutlineChildren(const PaneTask &task, const QUrl &url, const std::optional<QList<FileItem>> &children);

    struct OrderedChildren {
        QList<FileItem> source; ///< shares its data with the children it was sorted from
        ListingOrder order;
        int folderSizes = 0;
        QList<FileItem> sorted;
    };
    QHash<QUrl, OrderedChildren> m_orderedOutlineChildren;
    QHash<QUrl, QString> m_outlineParentKeys;
    int m_outlineChildSorts = 0;

public:
    // ---- Server companion panes, folder moves and scroll memory -----------------------------
    // Defined in BrowserStateServerCompanion.cpp, BrowserStateFolderMoves.cpp, ScrollMemory.cpp.

    /// Whether a location is a server folder that gets a local companion: in-app remote, and
    /// no phone or tablet location. Pure.
    static bool isServerLocation(const QUrl &url);
    /// Whether a location may start a companion: a file URL that is no virtual location, not
    /// the Recents page and not the home folder's Trash. Pure.
    static bool isUsableLocalStart(const QUrl &url);
    /// Stores whether a side of a server split shows its tree (serverTreeShown()).
    static void saveServerTreeShown(bool shown, bool localSide);
    /// Opens the server folder `url` in this pane (the server pane: a caller on a companion
    /// uses its serverOwner()). A different server resumes its remembered spot: its server
    /// folder when it lies at or under `url` (falling back to `url` when it cannot be read),
    /// its local folder in the companion (falling back to where the companion was). A first
    /// visit makes the companion at the spot's local folder, else at the folder the pane
    /// showed when that is a usable local start, else at home. The same server keeps its tree
    /// and its companion where they are.
    void openServer(const QUrl &url);
    /// Makes this pane a server pane with a companion at `start` (going to `fallback` when
    /// `start` cannot be read): both show the list view without preview, each side's tree
    /// comes from its settings, and this pane's own view mode and preview are kept until it
    /// leaves the server. The companion is not loaded here.
    void makeServerCompanion(const QUrl &start, const QUrl &fallback);
    /// Shows or hides this side's tree of a server split and stores the choice for that side.
    /// Nothing outside a split.
    void toggleServerTree();
    /// Where this side's tree starts: on a server the tree root when the location lies under
    /// it, else the server's "/"; locally the home folder, the volume the location lies on, or
    /// "/". In the tree's key form (TreeStore::canonicalURL()).
    QUrl serverTreeTop() const;
    /// The tops of this side's tree: on a server serverTreeTop() alone; locally the home
    /// folder, the mounted volumes (VolumesCache) but "/" and network mounts, then
    /// serverTreeTop(), each once.
    QList<QUrl> serverTreeRoots() const;
    /// A restored tab's preview flag: kept for after the server on a server pane, ignored by a
    /// companion, shown at once elsewhere.
    void applySavedShowPreview(bool value);
    /// Where `url` lies after a folder moved from `oldPath` to `newPath` (canonical paths): a
    /// file URL at or below `oldPath` gets `newPath` in place of it ("/a/b/x" for "/a/b" moved
    /// to "/a/c" is "/a/c/x"; "/a/bb" is not below "/a/b"). Nothing for every other URL. Pure;
    /// the column view rewrites its columns with it.
    static std::optional<QUrl> folderMoveRewrite(const QUrl &url, const QString &oldPath, const QString &newPath);
    const QHash<QUrl, ScrollMemory::Offset> &scrollOffsets() const { return m_scrollOffsets; }

Q_SIGNALS:
    void onNavigateChanged();
    void currentURLChanged();
    void itemsChanged();
    void listedURLChanged();
    void isLoadingChanged();
    void cloudSyncArrivalsChanged();
    void loadErrorChanged();
    void selectionChanged();
    void revealTargetChanged();
    void viewModeChanged();
    void showsDiskMapChanged();
    void isPinnedChanged();
    void tabColorChanged();
    void groupIDChanged();
    void showPreviewChanged();
    void previewWidthChanged();
    void sortKeyChanged();
    void sortAscendingChanged();
    void secondarySortKeyChanged();
    void secondarySortAscendingChanged();
    void groupByKindChanged();
    void showGroupCountsChanged();
    void collapsedGroupsChanged();
    void expandedFoldersChanged();
    void outlineChildrenChanged();
    void outlineRevisionChanged();
    void keepFoldersOnTopChanged();
    void activityFiltersChanged();
    void activityPageChanged();
    void searchesPageChanged();
    void searchQueryChanged();
    void isSearchingChanged();
    void isLargeFilesChanged();
    void searchScopeURLChanged();
    void searchHasMoreChanged();
    void isLoadingMoreChanged();
    void searchOptionsChanged();
    void showSearchOptionsChanged();
    void searchIsRankedChanged();
    void searchResultsAreRankedChanged();
    void searchIsWorkingChanged();
    void searchIsPartialChanged();
    void searchTotalChanged();
    void searchRouteChanged();
    void awaitsSearchAnswerChanged();
    void kindFilterChanged();
    void mailFilterChanged();
    void mailUnreadableChanged();
    void itemsRevisionChanged();
    void latestModifiedDateChanged();
    void availableFiltersChanged();
    void renamingURLChanged();
    void renamingFreshlyCreatedChanged();
    void backStackChanged();
    void forwardStackChanged();
    void loadTaskChanged();
    void refreshTokenChanged();
    void folderSizesRevisionChanged();
    void searchFocusTokenChanged();
    void addressEditTokenChanged();
    void hostChanged();
    void serverCompanionChanged();
    void serverOwnerChanged();
    void serverSideChanged();
    void showsTreeChanged();
    void treeWidthChanged();
    void treeChanged();
    void lastFolderRenameChanged();
    void visibleItemCountChanged();
    void hasLargeFilesChanged();

protected:
    /// The body of the load task for `url`: lists the location through the source it calls
    /// for (LoadSource) and applies the listing, or ends in handleLoadFailure(). Runs as a
    /// coroutine on the GUI thread; after every wait it goes on only while the pane lives and
    /// the task is not cancelled, so a superseded or orphaned load writes nothing.
    virtual void performLoad(const PaneTask &task, const QUrl &url);

    /// The end of a load of `url` that failed. In this order: a cancellation, or a load a newer
    /// one replaced, changes nothing; an archive whose opening was cancelled backs out, without
    /// a message; a fallback prepared for `url` is gone to, once; a listed folder that moved on
    /// its volume is followed. Each of these leaves no history entry. Otherwise the pane shows
    /// an empty listing of `url` with a message (the server's with its support code, the
    /// reconnect text for a folder on an unmounted volume, whose share is asked to be mounted
    /// again, else the error's own text), and a folder that no longer exists is left for its
    /// nearest existing parent 2 s later. The look-ups for the last two run off the GUI thread:
    /// the pane's state is final only once they are back, and nothing is written when the
    /// pane has loaded anew meanwhile.
    void handleLoadFailure(const LoadFailure &error, const QUrl &url);

    // Steps that belong to other parts of the pane. Each starts empty here and is filled by
    // the work that owns it; they are virtual so that a test can record the calls.

    /// Carries the tag names the pane shows over to a fresh listing of a folder on a network
    /// mount, whose listing reads no tags (keeping the listing current).
    virtual QList<FileItem> carryTagNames(const QList<FileItem> &listing);
    /// Carries the upload, conflict and error states the pane shows over to a fresh listing of
    /// a cloud folder until fresh states arrive (keeping the listing current).
    virtual QList<FileItem> carryCloudSyncStates(const QList<FileItem> &listing);
    /// Sorts a fresh listing off the GUI thread in `order` (the pane's sortOrder() when the
    /// load decided) when that order allows it, answering the positions of its items in that
    /// order or nothing (keeping the listing current). The pane may be gone once it has
    /// waited: an override checks before it reads the pane again.
    virtual QCoro::Task<std::optional<QList<qint32>>> presort(const QList<FileItem> &listing, const ListingOrder &order);
    /// The outline on a reload of the listed folder, and on arrival at another (outline).
    virtual void refreshOutline();
    virtual void clearOutline();
    virtual void restoreOutline();
    /// Keeps the selection, the inline rename and the scroll target on their entries in a
    /// fresh listing: a URL still listed stays, a child shown in the outline stays, a URL the
    /// listing lacks follows the listed entry of its name directly in the shown folder (the
    /// later of two) or, in the selection, drops out. Nothing without a selection and a rename.
    virtual void followRenames(const QList<FileItem> &listing);
    /// Selects the item a newly opened window must reveal when this pane shows its folder
    /// (local links resolved, except on network mounts) and lists its name, clears the
    /// request and raises the window holding the pane.
    virtual void claimPendingReveal(const QList<FileItem> &listing);
    /// Looks for large files below the listed folder (search).
    virtual void probeLargeFiles();
    /// Starts the git badges of the listed folder and does not wait (keeping the listing current).
    virtual void startGitBadgeRefresh(const QUrl &url);
    /// The closing refreshes of a load: tag names on a network mount, then cloud-sync states
    /// (keeping the listing current). The pane may be gone once they have waited.
    virtual QCoro::Task<> refreshTagNames(const QUrl &url);
    virtual QCoro::Task<> refreshCloudSyncStates(const QUrl &url);
    /// Asks for a re-sort once sizes have arrived (listing order).
    virtual void scheduleSizesResort();
    /// The re-sort scheduleSizesResort() asked for: sorted off the GUI thread by the sizes
    /// known now, then the folder-sizes revision moves on.
    static QCoro::Task<> resortBySizes(PaneTask task);
    /// Whether filteredItems() keeps the order on show for `key` while the pool sorts: a plain
    /// listing of at least kPoolSortItems whose order alone changed since the cached one. It
    /// starts that sort (once per order); the order is adopted in one step when it is done.
    bool keepsOrderWhileSorting(const FilterCacheKey &key);
    static QCoro::Task<> resortOnPool(PaneTask task, ListingOrder order);
    /// `items` in `order` as positions, sorted on the pool with `overrides` as folder sizes.
    static QFuture<QList<qint32>> sortedOnPool(QList<FileItem> items, ListingOrder order, QHash<QUrl, qint64> overrides);
    /// Takes a pool sort's order as the displayed listing (a new folder-sizes revision, so that
    /// the views hear), and lets go of `items` on the pool.
    void adoptPoolOrder(QList<FileItem> items, const QList<qint32> &sorted, const ListingOrder &order);
    /// Aims the folder watcher at the current location (keeping the listing current).
    virtual void watchCurrentFolder();
    /// The watcher saw the listed folder change (keeping the listing current). While a load of
    /// the same location runs, the change only marks the pane: that load is shown, and one
    /// reload follows it. When the reports named only unfolded folders, those are listed again
    /// and the shown folder stays; otherwise the pane reloads, listing again the unfolded
    /// folders they named (all of them when a report could not say).
    virtual void folderDidChange();
    /// Cancels and clears the search run; `keepOptions` false also resets the options (search).
    virtual void resetSearchRun(bool keepOptions);
    /// Runs the shown search again (search).
    virtual void rerunSearch();
    /// Lists the largest files below `scope`, starting from `from` (search).
    virtual void startLargeFilesListing(const std::optional<QUrl> &scope, const QUrl &from);
    /// Stops the probe for large files and clears hasLargeFiles (search).
    virtual void cancelLargeFilesProbe();
    /// Gives a server location its companion pane and drops it elsewhere (server panes).
    virtual void updateServerCompanion(const QUrl &url);
    /// Remembers the server folder and the companion's folder (server panes).
    virtual void rememberServerSpot();
    /// Follows a folder moved from `oldPath` (`oldPrefix` is it with "/") to `newPath`.
    virtual void folderMoved(const QString &oldPath, const QString &oldPrefix, const QString &newPath);

private:
    /// A listing as its source gave it, with whether it came from the folder lister with at
    /// least one item of known cloud state.
    struct SourcedListing {
        QList<FileItem> items;
        bool cloudFlag = false;
    };

    // The load task, top to bottom. Each holds the pane only through its task.
    static QCoro::Task<> loadLocation(PaneTask task, QUrl url);
    static QCoro::Task<std::expected<SourcedListing, LoadFailure>> listLocation(PaneTask task, QUrl url);
    static QCoro::Task<> applyListing(PaneTask task, QList<FileItem> listing, QUrl url, bool cloudFlag);
    /// What the header and the kind chips show of a listing: one pass each over the listing,
    /// made on the pool for a large one.
    struct ListingSummary {
        std::optional<QDateTime> newest;
        QList<KindFilter> chips;
    };
    /// Steps that show a listing, in one turn of the GUI thread. `presorted` is the order of
    /// the listing in `presortOrder`, when it was sorted. `equalsShown`, when known, says whether the
    /// listing equals the items shown; `summary`, when made already, is the listing's.
    /// `changes`, when worked out, turn the displayed listing of revision `changesFrom` into
    /// the presorted one.
    void showListing(const QList<FileItem> &listing, const QUrl &url, const std::optional<QList<qint32>> &presorted,
                     const ListingOrder &presortOrder, std::optional<bool> equalsShown,
                     const std::optional<ListingSummary> &summary,
                     const std::optional<std::pair<int, std::optional<ListChanges>>> &changes = std::nullopt);
    /// Selects the entry asked for by navigation, once.
    void selectEntryAfterLoad(const QList<FileItem> &listing);
    /// Moves itemsRevision on by one without a notice: the write of items that follows
    /// notifies the views.
    void advanceItemsRevisionQuietly();
    /// The steps of a failed load that wait for the disk; `token` is the load's.
    static QCoro::Task<> finishLoadFailure(QPointer<BrowserState> pane, platform::CancelToken token, LoadFailure error, QUrl url);
    /// The failed state: an empty listing of `url` and the message for `error`.
    void showLoadFailure(const LoadFailure &error, const QUrl &url);

    template<typename T, typename Signal>
    bool assign(T &field, const T &value, Signal changed);
    template<typename Signal>
    void bump(int &counter, Signal changed);

    void observeNotifications();
    /// A mount or unmount at `changed`: loads again the Trash, a location on a volume, and a
    /// location in the GVfs share that came or went there.
    void handleVolumeChange(const QUrl &changed);

    // Stored fields, in the design's order.
    QUuid m_id;
    std::function<void()> m_onNavigate;
    QUrl m_currentURL;
    QList<FileItem> m_items;
    std::optional<QUrl> m_listedURL;
    bool m_isLoading = false;
    int m_cloudSyncArrivals = 0;
    std::optional<QString> m_loadError;
    QSet<QUrl> m_selection;
    std::optional<QUrl> m_revealTarget;
    std::optional<QUrl> m_selectAfterLoad;
    QHash<QUrl, ScrollMemory::Offset> m_scrollOffsets;
    ViewMode m_viewMode = ViewMode::grid;
    bool m_showsDiskMap = false;
    FolderViewStore *m_folderViews = nullptr;
    std::optional<ViewSettings> m_ambientView;
    bool m_showsFolderView = false;
    bool m_awaitsFolderView = false;
    int m_folderViewArrivals = 0;
    bool m_isPinned = false;
    std::optional<TagColor> m_tabColor;
    std::optional<QUuid> m_groupID;
    std::optional<QString> m_pinnedKey;
    QPointer<ActivityPageHooks> m_activityPage;
    bool m_showPreview = false;
    double m_previewWidth = 288;
    SortKey m_sortKey = SortKey::name;
    bool m_sortAscending = true;
    std::optional<SortKey> m_secondarySortKey;
    bool m_secondarySortAscending = true;
    bool m_groupByKind = false;
    bool m_showGroupCounts = true;
    QSet<GroupKind> m_collapsedGroups;
    QSet<QUrl> m_expandedFolders;
    QHash<QUrl, QList<FileItem>> m_outlineChildren;
    int m_outlineRevision = 0;
    QHash<QUrl, PaneTask> m_outlineLoads;
    QSet<QUrl> m_outlineDeep;
    QHash<QUrl, QSet<QUrl>> m_foldedAway;
    int m_outlineDeepBudget = 0;
    bool m_outlineWatchPending = false;
    OutlineRows m_outlineRowsCache;
    std::optional<OutlineRowsKey> m_outlineRowsKey;
    bool m_keepFoldersOnTop = false;
    ActivityFilters m_activityFilters;
    bool m_searchesPage = true;
    QString m_searchQuery;
    bool m_isSearching = false;
    bool m_isLargeFiles = false;
    std::optional<PaneTask> m_probeTask;
    std::optional<std::pair<SortKey, bool>> m_sortBeforeLargeFiles;
    std::optional<QUrl> m_searchScopeURL;
    bool m_searchHasMore = false;
    bool m_isLoadingMore = false;
    SearchOptions m_searchOptions;
    bool m_resettingSearchOptions = false;
    bool m_showSearchOptions = false;
    std::shared_ptr<SearchRun> m_searchRun;
    bool m_searchIsRanked = false;
    bool m_searchResultsAreRanked = false;
    bool m_searchSortChosen = false;
    bool m_searchIsWorking = false;
    bool m_searchIsPartial = false;
    int m_searchTotal = 0;
    std::optional<SearchRoute> m_searchRoute;
    QString m_searchedText;
    /// The trimmed query differed from the searched text since the last run began: typing the
    /// same text again searches again, a blank added at the end does not.
    bool m_searchTextEdited = false;
    std::optional<PaneTask> m_liveSearchTask;
    /// The two halves of awaitsSearchAnswer(): the live search scheduled will start a run, and
    /// the run started has not delivered yet.
    bool m_liveSearchWillRun = false;
    bool m_runAwaitsAnswer = false;
    void awaitSearchAnswer(bool liveSearchWillRun, bool runAwaitsAnswer);
    std::shared_ptr<SearchWalkMemory> m_searchMemory;
    KindFilter m_kindFilter = KindFilter::all;
    MailAttachmentFilter m_mailFilter;
    bool m_mailUnreadable = false;
    std::optional<FilterCacheKey> m_filteredCacheKey;
    DisplayedListing m_filteredCache;
    std::optional<FilterCacheKey> m_groupedCacheKey;
    QList<FileGroup> m_groupedCache;
    int m_itemsRevision = 0;
    std::optional<QDateTime> m_latestModifiedDate;
    QList<KindFilter> m_availableFilters{KindFilter::all};
    std::optional<QUrl> m_renamingURL;
    bool m_renamingFreshlyCreated = false;
    std::optional<FileIdentity> m_freshItemIdentity; ///< of the item named since it was made
    QList<QUrl> m_backStack;
    QList<QUrl> m_forwardStack;
    std::optional<PaneTask> m_loadTask;
    int m_refreshToken = 0;
    int m_folderSizesRevision = 0;
    int m_searchFocusToken = 0;
    int m_addressEditToken = 0;
    QPointer<PaneHost> m_host;
    std::shared_ptr<BrowserState> m_serverCompanion;
    QPointer<BrowserState> m_serverOwner;
    ServerSide m_serverSide = ServerSide::server;
    std::optional<ViewMode> m_viewModeBeforeServer;
    std::optional<bool> m_showPreviewBeforeServer;
    bool m_showsTree = false;
    double m_treeWidth = 230;
    std::shared_ptr<TreeStore> m_tree;
    std::optional<QUrl> m_serverTreeRoot;
    std::optional<UnreadableFallback> m_unreadableFallback;
    std::optional<ListedIdentity> m_listedIdentity;
    std::optional<FolderRename> m_lastFolderRename;
    std::optional<PaneTask> m_sizesResort;
    std::optional<PaneTask> m_orderResort;     ///< the pool sort keepsOrderWhileSorting() started
    std::optional<ListingOrder> m_orderResortFor; ///< the order it sorts by
    int m_visibleItemCount = 0;
    std::unique_ptr<DirectoryWatcher> m_directoryWatcher;
    std::optional<PaneTask> m_deferredChangeTask;
    /// The folders the watcher's reports named since the pane last acted on one (nothing: any
    /// folder may have changed); `m_changeNoted` says whether a report came at all.
    std::optional<QSet<QUrl>> m_changedFolders;
    bool m_changeNoted = false;
    /// Set by a reload the watcher asked for: the unfolded folders its listing lists again
    /// (nothing: every one). Any other load clears it.
    std::optional<QSet<QUrl>> m_outlineRelistOnly;
    /// The location of the last load(), and whether a change of it was reported while that
    /// load ran.
    QUrl m_loadURL;
    bool m_changedWhileLoading = false;
    std::optional<platform::NotificationCenter::ObserverId> m_defaultAppObserver;
    std::optional<platform::NotificationCenter::ObserverId> m_fileAttributesObserver;
    QList<platform::NotificationCenter::ObserverId> m_folderSizeObservers;
    QList<platform::NotificationCenter::ObserverId> m_volumeObservers;
    std::optional<platform::NotificationCenter::ObserverId> m_tagEditObserver;
    QSet<QString> m_editedTagPaths;
    bool m_hasLargeFiles = false;
    QList<std::pair<QUrl, QString>> m_inlineRenameCommits;
};

/// Shows a location a connect brought (RemoteSessionRegistry::connect()) in `pane`: an in-app
/// server location, while the pane still belongs to a window, opens in the server split of the
/// pane's server owner (when the pane is a local companion) or of the pane itself
/// (BrowserState::openServer()); any other location reloads the pane when it shows that URL
/// already, and is navigated to with history otherwise. GUI thread.
void showServerLocation(const QUrl &url, BrowserState &pane);

} // namespace wf
