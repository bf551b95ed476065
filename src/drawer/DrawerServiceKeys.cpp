// The Drawer's keyboard: the arrows move a highlight over the rows, Return opens the row,
// Space previews it, and Left and Right walk folders or fold and unfold the tree.

#include "drawer/DrawerService.h"

#include "drawer/DrawerTree.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"

#include <algorithm>

namespace wf {

namespace {

// Turns one key press into a change of the Drawer's state and answers true when the key was used.
// handleKey works on the flat list from rows() unless the tree is showing; then handleTreeKey
// works on treeRows(). Both keep the highlight as a URL, because the lists are rebuilt for each
// press and an index alone could point at another row. Opening goes through showFolder,
// showRecents or quickLook, which reset or replace the state read here.
QString pathOf(const QUrl &url)
{
    return platform::localPathOrEmpty(platform::canonicalUrl(url));
}

/// A row one can go into. Every folder is one here: Linux has no packages.
bool isEnterable(const FileItem &item)
{
    return item.isDirectory;
}

// Counts the same blanks that runSearch trims, so a query of spaces and tabs alone leaves the
// folder or Recents on show. A line break counts as text.
bool hasText(const QString &query)
{
    return std::any_of(query.cbegin(), query.cend(), [](QChar c) { return c != u' ' && c != u'\t'; });
}

} // namespace

QList<FileItem> DrawerService::rows() const
{
    // Files come before folders, matching runSearch, which highlights the first found file and
    // falls back to the first folder.
    if (m_isSearching && hasText(m_query))
        return m_foundFiles + m_foundFolders;
    if (!m_folder)
        return recentFiles(RecentsCache::shared().items());
    return m_folderItems;
}

QList<QUrl> DrawerService::treeRows() const
{
    // The Recents row is added even without a tree, so the list is never empty and handleTreeKey
    // can index into it.
    QList<QUrl> list{RecentsCache::pageURL()};
    if (m_tree) {
        for (const QUrl &place : m_tree->places())
            m_tree->appendVisible(place, list);
    }
    return list;
}

bool DrawerService::handleKey(DrawerKey key)
{
    // While the tree shows, its answer is final: a key it refuses is not tried on the flat list.
    if (m_showsTree)
        return handleTreeKey(key);
    switch (key) {
    case DrawerKey::up:
    case DrawerKey::down:
        if (rows().isEmpty())
            return false;
        moveHighlight(key == DrawerKey::up ? -1 : 1);
        return true;
    case DrawerKey::left:
        return openParent();
    case DrawerKey::right: {
        if (!m_highlighted)
            return false;
        const QList<FileItem> list = rows();
        // The highlight may name a row that is no longer listed; the key is then refused.
        const auto found = std::find_if(list.cbegin(), list.cend(), [&](const FileItem &item) { return item.url == *m_highlighted; });
        if (found == list.cend() || !isEnterable(*found))
            return false;
        showFolder(found->url);
        return true;
    }
    case DrawerKey::return_:
        if (!m_highlighted)
            return false;
        openHighlighted();
        return true;
    case DrawerKey::space:
        if (!m_highlighted)
            return false;
        quickLook(*m_highlighted);
        return true;
    }
    return false;
}

void DrawerService::moveHighlight(int step)
{
    const QList<FileItem> list = rows();
    if (list.isEmpty())
        return;
    // Starting at -step makes the first move land on row 0 in both directions: -1 + 1 for down, 1
    // - 1 for up. The same happens when the highlighted row has left the list.
    qsizetype current = -step;
    if (m_highlighted) {
        // The index of the last move spares the search, unless the rows changed under it.
        if (highlightIndex && *highlightIndex >= 0 && *highlightIndex < list.size() && list.at(*highlightIndex).url == *m_highlighted) {
            current = *highlightIndex;
        } else {
            const auto found = std::find_if(list.cbegin(), list.cend(), [&](const FileItem &item) { return item.url == *m_highlighted; });
            if (found != list.cend())
                current = found - list.cbegin();
        }
    }
    // The highlight stops at the ends instead of wrapping: with 5 rows, down on index 4 gives 5,
    // clamped back to 4.
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, list.size() - 1);
    highlightIndex = int(next);
    setHighlighted(list.at(next).url);
}

void DrawerService::openHighlighted()
{
    if (!m_highlighted)
        return;
    // Copied because showFolder clears m_highlighted while the URL is still needed.
    const QUrl url = *m_highlighted;
    const auto matches = [&](const FileItem &item) { return item.url == url; };
    const bool isFoundFolder = std::any_of(m_foundFolders.cbegin(), m_foundFolders.cend(), matches);
    const bool isListedFolder = std::any_of(m_folderItems.cbegin(), m_folderItems.cend(),
                                            [&](const FileItem &item) { return matches(item) && isEnterable(item); });
    if (isFoundFolder || isListedFolder)
        showFolder(url);
    else
        quickLook(url);
}

bool DrawerService::openParent()
{
    if (!m_folder || m_isSearching)
        return false;
    const QList<QUrl> crumbs = DrawerTree::crumbs(*m_folder);
    if (crumbs.size() < 2)
        return false;
    // Taken before showFolder replaces m_folder. highlightOnLoad must be set after that call,
    // which resets it; loadFolder then highlights the folder just left.
    const QString left = pathOf(*m_folder);
    showFolder(crumbs.at(crumbs.size() - 2));
    highlightOnLoad = left;
    return true;
}

bool DrawerService::handleTreeKey(DrawerKey key)
{
    if (!m_tree)
        return false;
    const QList<QUrl> list = treeRows();
    const QUrl recents = RecentsCache::pageURL();
    std::optional<qsizetype> current;
    if (m_treeHighlighted) {
        const QString path = pathOf(*m_treeHighlighted);
        const auto found = std::find_if(list.cbegin(), list.cend(), [&](const QUrl &row) { return pathOf(row) == path; });
        if (found != list.cend())
            current = found - list.cbegin();
    }
    const bool onFolderRow = m_treeHighlighted && pathOf(*m_treeHighlighted) != pathOf(recents);

    switch (key) {
    case DrawerKey::up:
    case DrawerKey::down: {
        // Without a visible highlight, down enters at the first row and up at the last, unlike in
        // the flat list.
        qsizetype next = 0;
        if (current)
            next = std::clamp<qsizetype>(*current + (key == DrawerKey::up ? -1 : 1), 0, list.size() - 1);
        else
            next = key == DrawerKey::down ? 0 : list.size() - 1;
        setTreeHighlighted(list.at(next));
        return true;
    }
    case DrawerKey::left: {
        if (!onFolderRow)
            return false;
        const QUrl row = *m_treeHighlighted;
        // Left folds an open row first. A closed row passes the highlight to its parent, so /a/b
        // goes to /a if that row is visible; a place has no parent row here.
        if (m_tree->expanded().contains(row)) {
            m_tree->toggle(row);
            return true;
        }
        if (m_tree->places().contains(row))
            return false;
        const QString parent = platform::deletingLastPathComponent(pathOf(row));
        const auto found = std::find_if(list.cbegin(), list.cend(), [&](const QUrl &each) { return pathOf(each) == parent; });
        if (found == list.cend())
            return false;
        setTreeHighlighted(*found);
        return true;
    }
    case DrawerKey::right: {
        if (!onFolderRow)
            return false;
        const QUrl row = *m_treeHighlighted;
        // The first press unfolds, the next steps to the first child. An unfolded row without
        // children still uses up the key.
        if (!m_tree->expanded().contains(row)) {
            m_tree->toggle(row);
            return true;
        }
        const QList<QUrl> children = m_tree->children().value(row);
        if (!children.isEmpty())
            setTreeHighlighted(children.first());
        return true;
    }
    case DrawerKey::return_: {
        if (!m_treeHighlighted)
            return false;
        const QUrl row = *m_treeHighlighted;
        if (pathOf(row) == pathOf(recents))
            showRecents(true);
        else
            showFolder(row);
        return true;
    }
    case DrawerKey::space:
        return false;
    }
    return false;
}

} // namespace wf
