#include "workspaces/WorkspaceContents.h"

#include "platform/TextEquality.h"
#include "browser/PaneLayout.h"

namespace wf {

int WorkspaceContents::drift(const WorkspacesService::Workspace &workspace) const
{
    if (urls.isEmpty())
        return 0;
    // The layout the workspace opens with: its own, else two panes side by side for an old
    // record with a second folder, else one pane.
    QString savedLayout = rawValue(PaneLayout::single);
    QStringList savedFolders;
    if (workspace.paneLayout && fromRawValue<PaneLayout>(*workspace.paneLayout)) {
        savedLayout = *workspace.paneLayout;
        savedFolders = workspace.paneURLs.value_or(QStringList());
    } else if (workspace.secondaryURL) {
        savedLayout = rawValue(PaneLayout::row2);
        savedFolders = {*workspace.secondaryURL};
    }

    int bits = 0;
    if (!platform::textEquals(urls, workspace.urls))
        bits |= tabsChanged;
    if (!platform::textEquals(paneLayout, savedLayout))
        bits |= layoutChanged;
    else if (savedFolders.size() < paneURLs.size()
             || !platform::textEquals(paneURLs, savedFolders.mid(0, paneURLs.size())))
        bits |= paneFolderChanged;
    if (workspace.viewMode
        && (!viewMode || !platform::textEquals(*viewMode, *workspace.viewMode)
            || !platform::textEquals(sortKey, workspace.sortKey) || sortAscending != workspace.sortAscending))
        bits |= viewChanged;
    return bits;
}

} // namespace wf
