// View mode, sorting and per-folder views of a pane.

#include "browser/BrowserState.h"

#include "model/locations/VirtualLocations.h"
#include "model/FolderViewStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QStandardPaths>

namespace wf {

namespace {

constexpr char kLastViewModeKey[] = "Wrenfold.settings.lastViewMode";
constexpr char kKeepFoldersOnTopKey[] = "Wrenfold.settings.keepFoldersOnTop";
constexpr char kGroupByKindKey[] = "Wrenfold.settings.groupByKind";
constexpr char kShowGroupCountsKey[] = "Wrenfold.settings.showGroupCounts";

void storeDefault(const char *key, bool value)
{
    platform::DefaultsStore::shared().setBool(QLatin1String(key), value);
}

} // namespace

// ---- Follow-ups of the setters --------------------------------------------------------------

void BrowserState::viewModeDidSet(ViewMode old)
{
    // The columns view walks the folders without loading them into the pane; leaving it shows
    // the listing of the folder the pane now stands on.
    if (old == ViewMode::columns && m_viewMode != ViewMode::columns && !m_isSearching && !m_isLoading && m_listedURL
        && *m_listedURL != m_currentURL)
        load();
    // Runs only on entering the list, so setting list again does not ask for the children once
    // more.
    if (m_viewMode == ViewMode::list && old != ViewMode::list)
        loadMissingOutlineChildren();
}

void BrowserState::sortKeyDidSet()
{
    // A then-sort never repeats the primary key.
    if (m_secondarySortKey && *m_secondarySortKey == m_sortKey)
        setSecondarySortKey(std::nullopt);
}

// ---- Choices --------------------------------------------------------------------------------

void BrowserState::chooseViewMode(ViewMode mode)
{
    setViewMode(mode);
    platform::DefaultsStore::shared().setString(QLatin1String(kLastViewModeKey), rawValue(mode));
    rememberViewMode(mode);
}

// Dropping the ambient view makes the live settings the pane's own: the next folder without an
// entry keeps the chosen mode instead of returning to the one from before.
void BrowserState::rememberViewMode(ViewMode mode)
{
    m_ambientView.reset();
    m_showsFolderView = false;
    if (usesFolderViews())
        m_folderViews->update(m_currentURL, [&](FolderViewStore::Entry &entry) { entry.view = rawValue(mode); });
    if (m_onNavigate)
        m_onNavigate();
}

void BrowserState::chooseSort(SortKey key)
{
    if (m_isSearching && m_searchIsRanked) {
        m_searchSortChosen = true;
        setSearchIsRanked(false);
        // The key in force only ends the relevance order; it neither reverses nor is kept.
        if (m_sortKey == key)
            return;
    }
    // Choosing the key in force flips its direction; another key starts ascending. Choosing the
    // same key twice from elsewhere therefore ends in descending order.
    if (m_sortKey == key) {
        setSortAscending(!m_sortAscending);
    } else {
        setSortKey(key);
        setSortAscending(true);
    }
    rememberSort();
}

void BrowserState::chooseSecondarySort(const std::optional<SortKey> &key)
{
    if (!key) {
        setSecondarySortKey(std::nullopt);
    } else if (*key == m_sortKey) {
        // The primary key cannot also be the then-sort, so this choice changes nothing and is not
        // remembered.
        return;
    } else if (key == m_secondarySortKey) {
        setSecondarySortAscending(!m_secondarySortAscending);
    } else {
        setSecondarySortKey(key);
        setSecondarySortAscending(true);
    }
    rememberSort();
}

void BrowserState::rememberSort()
{
    m_ambientView.reset();
    m_showsFolderView = false;
    if (usesFolderViews()) {
        m_folderViews->update(m_currentURL, [this](FolderViewStore::Entry &entry) {
            entry.sort = rawValue(m_sortKey);
            entry.ascending = m_sortAscending;
            if (m_secondarySortKey) {
                entry.thenSort = rawValue(*m_secondarySortKey);
                entry.thenAscending = m_secondarySortAscending;
            } else {
                // Clears both fields, or a then-sort from an earlier choice would stay in the
                // entry and return on the next visit.
                entry.thenSort.reset();
                entry.thenAscending.reset();
            }
        });
    }
    if (m_onNavigate)
        m_onNavigate();
}

// ---- Per-folder views -----------------------------------------------------------------------

bool BrowserState::usesFolderViews() const
{
    // Applies to reading and writing alike: servers, virtual pages, companions and search results
    // neither take a stored folder view nor change one.
    return m_currentURL.isLocalFile() && !isVirtualLocation(m_currentURL) && !serverOwner() && !m_isSearching
        && FolderViewStore::rememberFolderViews();
}

BrowserState::ViewSettings BrowserState::liveViewSettings() const
{
    return {m_viewMode, m_sortKey, m_sortAscending, m_secondarySortKey, m_secondarySortAscending};
}

// The primary key goes in before the then-sort, so the follow-up that clears a then-sort equal to
// the new key acts on the outgoing one.
void BrowserState::setLiveView(const ViewSettings &view)
{
    if (view.view != m_viewMode)
        setViewMode(view.view);
    if (view.sort != m_sortKey)
        setSortKey(view.sort);
    setSortAscending(view.ascending);
    setSecondarySortKey(view.then);
    setSecondarySortAscending(view.thenAscending);
}

// Lays the folder's stored view over the pane's ambient one. The ambient view is put back first,
// so nothing carries over between folders: from an ambient list, a folder stored as columns shows
// columns, and a next folder without an entry shows list again.
void BrowserState::applyFolderView()
{
    m_awaitsFolderView = false;
    // Counting as unsigned makes the number wrap at its limit; signed overflow would be undefined.
    m_folderViewArrivals = int(unsigned(m_folderViewArrivals) + 1u);

    // Captured only while no folder view is showing; otherwise one folder's settings would be
    // taken for the pane's own.
    if (!m_showsFolderView)
        m_ambientView = liveViewSettings();
    const std::optional<FolderViewStore::Entry> entry =
        usesFolderViews() ? m_folderViews->entry(m_currentURL) : std::nullopt;
    if (m_showsFolderView && m_ambientView)
        setLiveView(*m_ambientView);
    m_showsFolderView = false;

    if (entry) {
        // An entry is a folder view even when it holds only column widths.
        m_showsFolderView = true;
        if (entry->view) {
            // A mode that cannot be read leaves the ambient one in place.
            if (const std::optional<ViewMode> mode = fromRawValue<ViewMode>(*entry->view); mode && *mode != m_viewMode)
                setViewMode(*mode);
        }
        if (entry->sort) {
            if (const std::optional<SortKey> key = fromRawValue<SortKey>(*entry->sort)) {
                if (*key != m_sortKey)
                    setSortKey(*key);
                if (entry->ascending)
                    setSortAscending(*entry->ascending);
                // A missing or unreadable then-sort clears the ambient one, since the stored sort
                // replaces the whole order.
                setSecondarySortKey(entry->thenSort ? fromRawValue<SortKey>(*entry->thenSort) : std::nullopt);
                if (entry->thenAscending)
                    setSecondarySortAscending(*entry->thenAscending);
            }
            // A saved sort, even one this version cannot read, rules out the built-in one.
            return;
        }
    }
    // Reached without an entry, or with one that holds no sort. Setting the flag makes the
    // built-in order count as a folder view, so leaving the folder brings the ambient sort back.
    if (applyBuiltInSort())
        m_showsFolderView = true;
}

// Returns true when the folder has a built-in order, even if the pane already sorts by that key
// and nothing changes.
bool BrowserState::applyBuiltInSort()
{
    struct BuiltIn {
        QString path;
        bool fileURLOnly;
        SortKey key;
        bool ascending;
    };
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const BuiltIn builtIns[] = {
        {standardizedPath(RecentsCache::pageURL()), false, SortKey::lastOpened, false},
        {QLatin1String(MailAttachmentsService::kPagePath), true, SortKey::dateAdded, false},
        // The Tags page itself; the page of one tag lies below it and has none.
        {QLatin1String(kTagsPagePath), true, SortKey::tags, true},
        {downloads.isEmpty() ? QString() : platform::canonicalPath(downloads), false, SortKey::dateAdded, false},
    };
    const QString path = standardizedPath(m_currentURL);
    for (const BuiltIn &builtIn : builtIns) {
        // The empty check skips Downloads when the system names no such folder. fileURLOnly keeps
        // a non-local location with the same path, such as a server folder, from matching.
        if (builtIn.path.isEmpty() || path != builtIn.path || (builtIn.fileURLOnly && !m_currentURL.isLocalFile()))
            continue;
        // A pane already sorting by the key keeps its direction.
        if (m_sortKey != builtIn.key) {
            setSortKey(builtIn.key);
            setSortAscending(builtIn.ascending);
        }
        return true;
    }
    return false;
}

// Gives the settings the pane would have without the present folder's own view;
// makeServerCompanion saves its mode from here.
BrowserState::ViewSettings BrowserState::ambientViewSettings() const
{
    if (m_showsFolderView && m_ambientView)
        return *m_ambientView;
    return liveViewSettings();
}

// During a split the live preview flag belongs to the split, so the value saved before it is
// reported.
bool BrowserState::ambientShowPreview() const
{
    if (m_serverCompanion && m_showPreviewBeforeServer)
        return *m_showPreviewBeforeServer;
    return m_showPreview;
}

// Restores a saved view onto the live settings. It does nothing while a companion exists, because
// the split has put the pane in list mode and holds the mode to restore.
void BrowserState::applySavedView(const std::optional<TabSession::Shown> &shown)
{
    if (!shown || m_serverCompanion)
        return;
    if (const std::optional<ViewMode> mode = fromRawValue<ViewMode>(shown->view); mode && *mode != m_viewMode)
        setViewMode(*mode);
    const std::optional<SortKey> key = fromRawValue<SortKey>(shown->sort);
    // An unreadable key leaves the whole sort alone, direction and then-sort included, though the
    // view mode above has been applied.
    if (!key)
        return;
    if (*key != m_sortKey)
        setSortKey(*key);
    setSortAscending(shown->ascending);
    std::optional<SortKey> then = shown->then ? fromRawValue<SortKey>(*shown->then) : std::nullopt;
    // Needed because sortKeyDidSet compares the two keys only when the primary changes, and the
    // then-sort is set after that.
    if (then == key)
        then.reset();
    setSecondarySortKey(then);
    setSecondarySortAscending(shown->thenAscending);
}

// ---- Toggles --------------------------------------------------------------------------------

void BrowserState::toggleKeepFoldersOnTop()
{
    setKeepFoldersOnTop(!m_keepFoldersOnTop);
    storeDefault(kKeepFoldersOnTopKey, m_keepFoldersOnTop);
}

void BrowserState::toggleGroupByKind()
{
    setGroupByKind(!m_groupByKind);
    storeDefault(kGroupByKindKey, m_groupByKind);
}

void BrowserState::toggleShowGroupCounts()
{
    setShowGroupCounts(!m_showGroupCounts);
    storeDefault(kShowGroupCountsKey, m_showGroupCounts);
}

void BrowserState::toggleGroupCollapsed(GroupKind kind)
{
    QSet<GroupKind> groups = m_collapsedGroups;
    // QSet::remove returns false when the kind was absent, which makes this a toggle. The work is
    // done on a copy, so the setter receives the new set while the member still holds the old one.
    if (!groups.remove(kind))
        groups.insert(kind);
    setCollapsedGroups(groups);
}

} // namespace wf
