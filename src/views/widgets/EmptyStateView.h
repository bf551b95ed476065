#pragma once

#include "operations/FileClipboard.h"
#include "settings/CommandID.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QMimeData;

namespace wf {

class BrowserState;

/// What an empty ordinary folder shows: a tile, two lines of text and three shortcut rows (New
/// folder, Paste from clipboard, New file from template) with the keys bound to them. Files
/// dropped anywhere on it are copied into the folder; a right click anywhere opens the
/// folder's context menu. A folder nothing can be added to (a disk mounted read-only, a folder
/// this user may not write) shows why instead of the rows, and takes no drops. GUI thread.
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
    /// Files are dragged over the view: the dashed border shows.
    bool isDropTargeted() const { return m_isDropTargeted; }

    /// The rows, in order: new folder, paste, new file.
    QList<QAbstractButton *> rows() const { return m_rows; }
    /// The key chips a row shows now: the parts of the binding in force of its command, none
    /// when nothing is bound.
    static QStringList chipTexts(CommandID command);
    /// Whether the paste row can act: the clipboard holds files, or something that can become a
    /// file.
    bool canPaste() const;

    /// Whether the view offers ways to add items: false once the folder was found to refuse them.
    bool acceptsNewItems() const { return m_acceptsNewItems; }

    /// Pastes into the folder: to or from a server through the remote operations; files on the
    /// clipboard through FileOperations::paste() and a reload; else the clipboard's text or
    /// image as a new file (a beep when there is none).
    void paste();
    /// Copies the dropped `urls` into the folder: server and device items first, then the local
    /// files that PendingDrop::resolveURLs() finds; the pane reloads after, except in a server
    /// folder.
    void handleDrop(const QList<QUrl> &urls);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTargeted(bool targeted);
    void refreshRows();
    /// Takes the rows away when `code` (EROFS, EACCES) says nothing can be added.
    void setRefusal(int code);

    QUrl m_folderURL;
    std::function<void()> m_onNewFolder;
    QPointer<BrowserState> m_state;
    QPointer<FileClipboard> m_clipboard;
    std::function<void()> m_onShowFolderContextMenu;
    bool m_isDropTargeted = false;
    QList<QAbstractButton *> m_rows;
    QWidget *m_tile = nullptr;
    QLabel *m_subtitle = nullptr;
    bool m_acceptsNewItems = true;
};

} // namespace wf
