/*
 * Distributes folders over the panes of a layout. The constructor for a saved record first turns
 * its texts into URLs, then hands them to the other constructor and finally corrects the stored
 * positions of the tabs. The queries rely on the first list being the tabs.
 */
#include "workspaces/WorkspaceOutline.h"

#include "window/PinnedTabsStore.h"

namespace wf {

WorkspaceOutline::WorkspaceOutline(PaneLayout layout, const QList<QUrl> &tabs, const QList<std::optional<QUrl>> &paneFolders)
    : layout(layout)
    , panes(std::max(1, paneLayouts::paneCount(layout)))
{
    for (qsizetype i = 0; i < tabs.size(); ++i)
        panes[0] << Entry{{Entry::Kind::tab, int(i)}, tabs.at(i), i};
    // Pane k takes folder k - 1, because the first pane is not in paneFolders.
    for (qsizetype k = 1; k < panes.size(); ++k) {
        if (k - 1 < paneFolders.size() && paneFolders.at(k - 1))
            panes[k] << Entry{{Entry::Kind::pane, int(k)}, *paneFolders.at(k - 1), k - 1};
    }
}

WorkspaceOutline::WorkspaceOutline(const WorkspacesService::Workspace &workspace)
{
    PaneLayout chosen = PaneLayout::single;
    QStringList paneTexts;
    // A stored layout that reads takes precedence, and secondaryURL is then ignored. A missing or
    // unreadable layout falls back to secondaryURL.
    if (const std::optional<PaneLayout> stored = workspace.paneLayout ? fromRawValue<PaneLayout>(*workspace.paneLayout)
                                                                      : std::nullopt) {
        chosen = *stored;
        paneTexts = workspace.paneURLs.value_or(QStringList());
    } else if (workspace.secondaryURL) {
        chosen = PaneLayout::row2;
        paneTexts = {*workspace.secondaryURL};
    }
    QList<QUrl> tabs;
    QList<qsizetype> tabIndices;
    for (qsizetype i = 0; i < workspace.urls.size(); ++i) {
        if (const std::optional<QUrl> url = savedLocation(workspace.urls.at(i))) {
            tabs << *url;
            tabIndices << i;
        }
    }
    QList<std::optional<QUrl>> folders;
    // Unreadable texts stay as nil entries here, unlike the tabs, so later folders keep their
    // panes.
    for (const QString &text : std::as_const(paneTexts))
        folders << savedLocation(text);
    *this = WorkspaceOutline(chosen, tabs, folders);
    // The tab entries count among the texts that read; their stored places are the record's.
    for (qsizetype i = 0; i < panes[0].size(); ++i)
        panes[0][i].storedIndex = tabIndices.at(i);
}

std::optional<QUrl> WorkspaceOutline::homeURL() const
{
    if (panes.isEmpty() || panes.first().isEmpty())
        return std::nullopt;
    return panes.first().first().url;
}

int WorkspaceOutline::filledPaneCount() const
{
    return int(std::count_if(panes.begin(), panes.end(), [](const QList<Entry> &pane) { return !pane.isEmpty(); }));
}

QList<WorkspaceOutline::Entry> WorkspaceOutline::entries() const
{
    QList<Entry> all;
    for (const QList<Entry> &pane : panes)
        all << pane;
    return all;
}

} // namespace wf
