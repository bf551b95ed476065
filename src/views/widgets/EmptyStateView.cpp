#include "views/widgets/EmptyStateView.h"

#include "browser/BrowserState.h"
#include "operations/FileClipboard.h"

namespace wf {

EmptyStateView::EmptyStateView(const QUrl &folderURL, std::function<void()> onNewFolder, BrowserState *state,
                               FileClipboard *clipboard, std::function<void()> onShowFolderContextMenu, QWidget *parent)
    : QWidget(parent)
    , m_folderURL(folderURL)
    , m_onNewFolder(std::move(onNewFolder))
    , m_state(state)
    , m_clipboard(clipboard)
    , m_onShowFolderContextMenu(std::move(onShowFolderContextMenu))
{
    setObjectName(QStringLiteral("emptyStateView"));
}

} // namespace wf
