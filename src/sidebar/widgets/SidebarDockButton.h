#pragma once

#include "ui/widgets/RoundButton.h"

#include <functional>

class QVariantAnimation;

namespace wf {

/// The sidebar's round chevron button: "Expand sidebar" (the rail opens it), "Hide sidebar",
/// "Collapse sidebar" (the toolbar's first button in a compact window with the sidebar docked)
/// and "Show sidebar" (the toolbar's first button while the sidebar is hidden, the way back);
/// tooltip and accessible name alike. A circle of the floating style with a faint white ring,
/// the chevron 11 px semibold; 55 % opaque at rest, fully while hovered (0.12 s). A click runs
/// `action`. GUI thread.
class SidebarDockButton : public RoundButton
{
    Q_OBJECT
public:
    enum class Role { expand, hide, collapse, show };
    static constexpr int kSize = 26;

    SidebarDockButton(Role role, std::function<void()> action, QWidget *parent = nullptr);

    Role role() const { return m_role; }
    QString symbol() const;
    static QString text(Role role);

    QSize sizeHint() const override { return {kSize, kSize}; }
    /// 0.55 at rest, 1 while hovered (once the fade is over).
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fadeTo(double opacity);

    Role m_role;
    std::function<void()> m_action;
    double m_opacity = 0.55;
    QVariantAnimation *m_fade;
};

} // namespace wf
