#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace wf {

class AppState;
class WorkspaceMenu;

/// The capsule in the tab strip and the toolbar that names the window's workspace, or reads
/// "Workspaces" when it shows none, and opens the workspace menu below itself. Without a
/// workspace it sits on a faint glass chip; with one it is filled with the workspace's tint
/// and shows its symbol and name in white. The icon-only form is a 36 × 36 circle. It sizes
/// itself to its content and resizes when that changes, so that hosts follow its resize
/// events. A click, Space or Return opens the menu. GUI thread.
class WorkspaceChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kIconOnlySize = 36;
    static constexpr int kChevronCircle = 18;

    explicit WorkspaceChip(AppState *app, QWidget *parent = nullptr);
    ~WorkspaceChip() override;

    /// The round form with the symbol alone (the toolbar's compressed items).
    void setIconOnly(bool iconOnly);
    bool isIconOnly() const { return m_iconOnly; }
    /// The height of the full form: 30 in the tab strip, 36 in the toolbar.
    void setFullHeight(int height);
    int fullHeight() const { return m_height; }

    /// The leading and trailing padding of the full form at `height`: 14 and 9 above 30, else 11
    /// and 6.
    static std::pair<int, int> padding(int height);

    /// The name of the window's workspace, or "Workspaces".
    QString title() const;
    /// The tint the capsule is filled with now: none without a workspace (the glass chip).
    std::optional<QColor> fillColor() const;
    /// The glass chip's tint without a workspace: 0.16 under the pointer, else 0.12.
    double glassTint() const;
    bool isHovered() const { return m_hovered; }

    /// The menu while it is open.
    WorkspaceMenu *menu() const;
    void openMenu();
    void closeMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    bool hasWorkspace() const;

    QPointer<AppState> m_app;
    bool m_iconOnly = false;
    int m_height = 30;
    bool m_hovered = false;
    QPointer<WorkspaceMenu> m_menu;
};

} // namespace wf
