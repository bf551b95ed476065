#include "sidebar/widgets/FolderTreeExpansion.h"

#include <QtWidgets/QTreeView>

#include <functional>

namespace wf {

void syncFolderTreeExpansion(QTreeView &view)
{
    const QAbstractItemModel *model = view.model();
    if (!model)
        return;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // Only a row with rows under it can be open: most rows end the walk here.
            const bool open = model->rowCount(index) > 0;
            if (view.isExpanded(index) != open)
                view.setExpanded(index, open);
            if (open)
                walk(index);
        }
    };
    walk({});
}

} // namespace wf
