#pragma once

#include "browser/PaneHost.h"
#include "ui/widgets/WindowSheet.h"

namespace wf {

/// The sheet that renames a pane's chosen items by pattern. GUI thread only.
// TODO(stand-in): the rename options, the preview of the new names and renaming; it shows its title and a Close button
class BatchRenameSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit BatchRenameSheet(const BatchRenameRequest &request, QWidget *parent = nullptr);

    const BatchRenameRequest &request() const { return m_request; }

private:
    BatchRenameRequest m_request;
};

} // namespace wf
