#pragma once

#include "app/AppState.h"
#include "ui/widgets/WindowSheet.h"

namespace wf {

/// The sheet that names a new workspace or edits one. GUI thread only.
// TODO(stand-in): the editor's name field, colour and symbol pickers, folders and saving; it shows its title and a Close button
class WorkspaceEditorSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit WorkspaceEditorSheet(const AppState::WorkspaceSheetRequest &request, QWidget *parent = nullptr);

    const AppState::WorkspaceSheetRequest &request() const { return m_request; }

private:
    AppState::WorkspaceSheetRequest m_request;
};

} // namespace wf
