#pragma once

#include "window/FileContextMenuModel.h"
#include "window/widgets/ContextMenuRows.h"

namespace wf {

struct FolderContextMenuModel;

/// A file context menu drawn from its model on a menu surface 300 px wide, radius 14: 4 px,
/// the header; when there are quick actions, 4 px, the bar and a separator; then the primary,
/// secondary and utility sections with a separator between each; 4 px. A section stacks its
/// rows 1 px apart with 4 px above and below, so an empty one shows two hairlines 8 px apart.
/// The tag row shows its header. The rows run the model's handlers. GUI thread.
class FileContextMenuView : public MenuSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr qreal kCornerRadius = 14;

    explicit FileContextMenuView(const FileContextMenuModel &model, QWidget *parent = nullptr);
};

/// A folder's background menu drawn from its model on a menu surface 280 px wide, radius 14:
/// the quick-action bar 6 px from the top, always; then for the view, create and utility
/// sections each a separator and the section; 4 px. GUI thread.
class FolderContextMenuView : public MenuSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr qreal kCornerRadius = 14;

    explicit FolderContextMenuView(const FolderContextMenuModel &model, QWidget *parent = nullptr);
};

/// A section of rows: 1 px apart, 4 px above and below.
QWidget *makeMenuSection(const QList<FileContextMenuRow> &rows, const QString &name, bool tagsHeader, QWidget *parent);

} // namespace wf
