#pragma once

#include "app/AppState.h"
#include "ui/widgets/FloatingSurface.h"

#include <chrono>
#include <functional>
#include <memory>

namespace wf {

namespace platform {
class TimeSource;
class Timer;
}

class WorkspaceTile;

/// The short-lived capsule at the bottom of a window after a workspace event: the workspace's
/// tile and what happened ("Created “Work”" with where to find it, or "Work opened in a new
/// window" with the keys that cycle through the windows), 12 px on the floating fill with a
/// faint border. It has no buttons: it calls `dismiss` 3 s after it was made, on the toast
/// clock; a view taken down first (a newer toast, the window closing) calls nothing. One
/// element for assistive tools, read as AppState::WorkspaceToast::text(). GUI thread.
class WorkspaceToastView : public GlassCapsule
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kShownFor{3};

    WorkspaceToastView(const AppState::WorkspaceToast &toast, std::function<void()> dismiss, QWidget *parent = nullptr);
    ~WorkspaceToastView() override;

    const AppState::WorkspaceToast &toast() const { return m_toast; }
    /// The texts shown, left to right (the keycap's among them).
    QStringList texts() const;
    /// The keycap shown; none when Next Window has no keys.
    std::optional<QString> keycap() const;

    /// The clock toasts time themselves on; none puts the system clock back (tests).
    static void setTimeSource(std::shared_ptr<platform::TimeSource> time);

protected:
    QColor borderColor() const override;

private:
    AppState::WorkspaceToast m_toast;
    std::function<void()> m_dismiss;
    std::unique_ptr<platform::Timer> m_timer;
    QList<QWidget *> m_items;
};

} // namespace wf
