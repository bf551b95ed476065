#pragma once

#include "ui/widgets/WindowSheet.h"

namespace wf {

/// The sheet that lists the saved workspaces. GUI thread only.
// TODO(stand-in): the list of workspaces with opening, renaming, reordering and deleting; it
// shows its title and a Close button
class WorkspaceManagerSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit WorkspaceManagerSheet(QWidget *parent = nullptr);
};

} // namespace wf
