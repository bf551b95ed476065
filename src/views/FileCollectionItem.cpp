#include "views/FileCollectionItem.h"

namespace wf {

FileCollectionItem::FileCollectionItem(QObject *parent) : QObject(parent) { }

GridCellView &FileCollectionItem::cell()
{
    if (!gridCell) {
        gridCell = std::make_shared<GridCellView>();
        gridCell->self = gridCell;
    }
    return *gridCell;
}

void FileCollectionItem::setRenameDraft(const QString &text)
{
    if (gridCell)
        gridCell->renameDraft = text;
}

void FileCollectionItem::activate()
{
    if (fileItem && onActivate)
        onActivate(*fileItem);
}

void FileCollectionItem::handleDoubleClick()
{
    if (!fileItem)
        return;
    slowClick.last.reset();
    activate();
}

void FileCollectionItem::registerSingleClick(bool wasSelected, bool inName, double time)
{
    if (!fileItem)
        return;
    if (slowClick.noteClick(fileItem->url, wasSelected, inName, time) && onSlowDoubleClick)
        onSlowDoubleClick(*fileItem);
}

void FileCollectionItem::showContextMenu()
{
    if (fileItem && onContextMenu)
        onContextMenu(*fileItem);
}

void FileCollectionItem::commitRename()
{
    if (!fileItem)
        return;
    const QString name = gridCell ? gridCell->renameDraft : QString();
    // The callback may end the rename and reconfigure this record, so it gets a copy.
    const FileItem file = *fileItem;
    if (onCommitRename)
        onCommitRename(file, name);
    if (gridCell)
        gridCell->renameDraft.clear();
}

void FileCollectionItem::cancelRename()
{
    if (onCancelRename)
        onCancelRename();
    if (gridCell)
        gridCell->renameDraft.clear();
}

} // namespace wf
