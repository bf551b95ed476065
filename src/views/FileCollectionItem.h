#pragma once

#include "model/FileItem.h"
#include "views/GridCellView.h"
#include "views/SlowClickRename.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

/// One tile of the icon grid as the grid's view keeps it: the file shown, its GridCellView and
/// the callbacks the grid's coordinator sets every time it hands the tile out. The view keeps
/// one per tile on screen (and a few more) in a CellRecordPool keyed by URL, never one per
/// entry of the folder. GUI thread only.
class FileCollectionItem : public QObject
{
    Q_OBJECT
public:
    explicit FileCollectionItem(QObject *parent = nullptr);

    /// The tile's content, made on its first configuration and kept across reuse.
    std::shared_ptr<GridCellView> gridCell;
    std::optional<FileItem> fileItem;
    /// Whether the file is selected in the pane, as the last configuration said.
    bool isSelected = false;

    std::function<void(const FileItem &)> onActivate;
    std::function<void(const FileItem &)> onSlowDoubleClick;
    /// Shows the file's menu (the host's menu closure).
    std::function<void(const FileItem &)> onContextMenu;
    std::function<void(const FileItem &, const QString &name)> onCommitRename;
    std::function<void()> onCancelRename;

    /// The view's configuration round this record was last filled in; an older one means the
    /// record must be configured again before it is drawn.
    quint64 configuredRound = 0;
    /// The last plain click on this tile, for the slow second click that renames.
    SlowClickRename slowClick;

    /// Makes the cell if there is none yet.
    GridCellView &cell();

    /// Whether the tile's rename field is open (a record pool never hands such a record on).
    bool isRenaming() const { return gridCell && gridCell->isRenaming(); }
    void setRenameDraft(const QString &text);
    /// Opens the file (a double click), when there is one.
    void activate();
    /// A double click: the slow-click record is forgotten, then the file opens. Nothing
    /// without a file.
    void handleDoubleClick();
    /// A plain single click at `time` (monotonic seconds): `wasSelected` before the press,
    /// `inName` on the shown name. A second such click on the name of the same, already
    /// selected file 0.4 to 1.5 s after the first starts a rename. Nothing without a file.
    void registerSingleClick(bool wasSelected, bool inName, double time);
    /// Asks for the file's menu; nothing without a file or a menu callback.
    void showContextMenu();
    /// Hands the cell's draft (empty without a cell) to onCommitRename with the file, then
    /// empties the draft. Nothing without a file.
    void commitRename();
    /// Calls onCancelRename, then empties the draft.
    void cancelRename();
};

} // namespace wf
