#pragma once

#include "ui/widgets/RoundButton.h"

#include <functional>

namespace wf {

/// The sidebar's round chevron button: "Expand sidebar" (the rail opens it), "Hide sidebar" and
/// "Collapse sidebar" (the toolbar's first button in a compact window with the sidebar docked);
/// tooltip and accessible name alike. A click runs `action`. GUI thread.
// TODO(stand-in): the button's look (floating fill, ring, hover opacity)
class SidebarDockButton : public RoundButton
{
    Q_OBJECT
public:
    enum class Role { expand, hide, collapse };
    static constexpr int kSize = 26;

    SidebarDockButton(Role role, std::function<void()> action, QWidget *parent = nullptr);

    Role role() const { return m_role; }
    QString symbol() const;
    static QString text(Role role);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Role m_role;
    std::function<void()> m_action;
};

} // namespace wf
