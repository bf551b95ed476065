// Following a folder that the app moved or renamed, or that another program moved while a
// search was shown: history, remembered scroll positions, the location of a pane and the
// search results inside it move with it.

#include "browser/BrowserState.h"

#include "platform/Paths.h"

namespace wf {

namespace {

/// The list with every entry that has a rewrite replaced; nothing when no entry has one.
std::optional<QList<QUrl>> rewrittenList(const QList<QUrl> &urls, const QString &oldPath, const QString &newPath)
{
    QList<QUrl> rewritten;
    rewritten.reserve(urls.size());
    bool any = false;
    for (const QUrl &url : urls) {
        const std::optional<QUrl> moved = BrowserState::folderMoveRewrite(url, oldPath, newPath);
        any = any || moved.has_value();
        rewritten.append(moved.value_or(url));
    }
    if (!any)
        return std::nullopt;
    return rewritten;
}

/// The rows with every one inside the moved folder rewritten; nothing when none is. The moved
/// folder's own row takes its new name; the rows below it keep theirs.
std::optional<QList<FileItem>> rebasedRows(const QList<FileItem> &items, const QString &oldPath, const QString &newPath)
{
    std::optional<QList<FileItem>> rows;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::optional<QUrl> moved = BrowserState::folderMoveRewrite(items[i].url, oldPath, newPath);
        if (!moved)
            continue;
        if (!rows)
            rows = items;
        FileItem &row = (*rows)[i];
        if (platform::localPathOrEmpty(row.url) == oldPath)
            row.name = platform::displayText(platform::lastPathComponent(newPath));
        row.url = *moved;
    }
    return rows;
}

/// A folder load has started whose listing is not shown yet: it lists a location the pane
/// has not listed. A search run also keeps isLoading set, so that flag alone does not tell.
bool awaitsFolderListing(const BrowserState &pane)
{
    return pane.isLoading() && !pane.isSearching() && pane.loadTask() && !pane.loadTask()->isCancelled()
        && pane.listedURL() != pane.currentURL();
}

} // namespace

std::optional<QUrl> BrowserState::folderMoveRewrite(const QUrl &url, const QString &oldPath, const QString &newPath)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = platform::localPathOrEmpty(url);
    const QString prefix = oldPath == QLatin1String("/") ? oldPath : oldPath + QLatin1Char('/');
    if (path != oldPath && !path.startsWith(prefix))
        return std::nullopt;
    // File URLs carry no trailing "/", so the result marks no directory either.
    return platform::fileUrl(newPath + path.mid(oldPath.size()));
}

void BrowserState::folderMoved(const QString &oldPath, const QString &oldPrefix, const QString &newPath)
{
    Q_UNUSED(oldPrefix) // folderMoveRewrite() forms it again, so that the column view needs only the paths

    if (std::optional<QList<QUrl>> back = rewrittenList(m_backStack, oldPath, newPath))
        setBackStack(*back);
    if (std::optional<QList<QUrl>> forward = rewrittenList(m_forwardStack, oldPath, newPath))
        setForwardStack(*forward);

    bool anyOffset = false;
    for (auto it = m_scrollOffsets.constBegin(); it != m_scrollOffsets.constEnd() && !anyOffset; ++it)
        anyOffset = folderMoveRewrite(it.key(), oldPath, newPath).has_value();
    if (anyOffset) {
        QHash<QUrl, ScrollMemory::Offset> offsets;
        for (auto it = m_scrollOffsets.constBegin(); it != m_scrollOffsets.constEnd(); ++it)
            offsets.insert(folderMoveRewrite(it.key(), oldPath, newPath).value_or(it.key()), it.value());
        m_scrollOffsets = offsets;
    }

    // Panes at the folder that held the moved one, or below it, tell the column view, which
    // keeps locations of its own.
    if (const std::optional<QString> current = platform::localPath(m_currentURL)) {
        const QString holder = platform::deletingLastPathComponent(oldPath);
        if (platform::isSameOrInside(*current, holder))
            setLastFolderRename(FolderRename{platform::fileUrl(oldPath), platform::fileUrl(newPath), QUuid::createUuid()});
    }

    if (m_searchScopeURL) {
        if (const std::optional<QUrl> scope = folderMoveRewrite(*m_searchScopeURL, oldPath, newPath))
            setSearchScopeURL(*scope);
    }
    // Search results are not listed again when the folder moves: the rows inside it follow
    // at once, so that one opened now opens.
    if (m_isSearching) {
        if (std::optional<QList<FileItem>> rows = rebasedRows(m_items, oldPath, newPath)) {
            advanceItemsRevisionQuietly();
            setItems(*rows);
        }
        if (std::optional<QList<QUrl>> selection = rewrittenList(m_selection.values(), oldPath, newPath))
            setSelection(QSet<QUrl>(selection->cbegin(), selection->cend()));
        if (m_renamingURL) {
            if (const std::optional<QUrl> renaming = folderMoveRewrite(*m_renamingURL, oldPath, newPath))
                setRenamingURL(*renaming);
        }
    }
    // The listed folder is the same folder under its new path, found again if it moves on.
    if (m_listedIdentity) {
        if (const std::optional<QUrl> listed = folderMoveRewrite(m_listedIdentity->url, oldPath, newPath))
            m_listedIdentity->url = *listed;
    }

    const std::optional<QUrl> moved = folderMoveRewrite(m_currentURL, oldPath, newPath);
    if (!moved)
        return;
    const std::optional<QUrl> listedMoved = m_listedURL ? folderMoveRewrite(*m_listedURL, oldPath, newPath) : std::nullopt;
    const bool listedInside = listedMoved.has_value();
    // A running load still lists the old path and would fail on a folder that exists: it is
    // replaced by a load of the new one.
    const bool reloads = listedInside || awaitsFolderListing(*this);
    setCurrentURL(*moved);
    // The rows are still the moved folder's own, under their old paths until the load
    // replaces them: they stay shown meanwhile, as for a reload.
    if (listedMoved)
        setListedURL(*listedMoved);
    // Results found under the old path are searched for again in the new one.
    if (m_isSearching)
        reload();
    else if (reloads)
        load();
}

} // namespace wf
