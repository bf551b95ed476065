#pragma once

class QTreeView;

namespace wf {

/// Opens exactly the rows of `view` that have rows under them in its model, and closes the
/// others: the folder tree's model holds a row's children only while it is unfolded, so the
/// view follows the model. GUI thread.
void syncFolderTreeExpansion(QTreeView &view);

} // namespace wf
