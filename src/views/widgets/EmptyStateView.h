#pragma once

#include "operations/FileClipboard.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class BrowserState;

/// What an empty ordinary folder shows, with New Folder, paste and the folder's context menu,
/// and a drop target for files.
// TODO(stand-in): shows nothing until the empty-folder view is built; it keeps its inputs.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    EmptyStateView(const QUrl &folderURL, std::function<void()> onNewFolder, BrowserState *state, FileClipboard *clipboard,
                   std::function<void()> onShowFolderContextMenu, QWidget *parent = nullptr);

    const QUrl &folderURL() const { return m_folderURL; }
    BrowserState *state() const { return m_state; }
    FileClipboard *clipboard() const { return m_clipboard; }
    const std::function<void()> &onNewFolder() const { return m_onNewFolder; }
    const std::function<void()> &onShowFolderContextMenu() const { return m_onShowFolderContextMenu; }
    bool isDropTargeted() const { return m_isDropTargeted; }

private:
    QUrl m_folderURL;
    std::function<void()> m_onNewFolder;
    QPointer<BrowserState> m_state;
    QPointer<FileClipboard> m_clipboard;
    std::function<void()> m_onShowFolderContextMenu;
    bool m_isDropTargeted = false;
};

} // namespace wf
