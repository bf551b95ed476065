#pragma once

#include "app/AppState.h"
#include "ui/widgets/FloatingSurface.h"

#include <functional>

namespace wf {

/// The short-lived capsule at the bottom of a window after a workspace event: its text and a
/// button that dismisses it. GUI thread only.
// TODO(stand-in): the workspace's tile, the texts per kind with the keycap, and dismissing by
// itself after 3 s
class WorkspaceToastView : public GlassCapsule
{
    Q_OBJECT
public:
    WorkspaceToastView(const AppState::WorkspaceToast &toast, std::function<void()> dismiss, QWidget *parent = nullptr);

    const AppState::WorkspaceToast &toast() const { return m_toast; }

private:
    AppState::WorkspaceToast m_toast;
};

} // namespace wf
