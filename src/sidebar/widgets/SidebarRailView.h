#pragma once

#include "model/icons/IconImage.h"
#include "sidebar/SidebarSections.h"
#include "ui/widgets/SurfaceBackground.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace wf {

class AppState;
class BrowserState;
class SidebarDockButton;

/// One tile of the icon rail: the item's icon in 32 × 30 on a radius-7 fill (selection at 90 %
/// when highlighted, the text colour at 8 % when hovered), its name as tooltip. A file or system
/// icon shows the "folder" symbol until fileIcon delivers it. A press opens the item. GUI thread.
class RailButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 30;

    RailButton(const SidebarItem &item, QWidget *parent = nullptr);

    const SidebarItem &item() const { return m_item; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    bool hasFileIcon() const { return m_icon.has_value(); }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

Q_SIGNALS:
    void iconLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SidebarItem m_item;
    bool m_highlighted = false;
    bool m_hovered = false;
    std::optional<IconImage> m_icon;
};

/// The sidebar folded to a column of icons, 44 px wide, shown in a compact layout while the
/// sidebar is not docked: the expand button, a divider, then one tile per row of the sections
/// the column shows (the folder tree left out, empty sections too), a divider between sections.
/// Resting on the tiles asks for the floating sidebar; the expand button docks it. GUI thread.
class SidebarRailView : public SurfaceBackground
{
    Q_OBJECT
public:
    static constexpr int railWidth = 44;

    explicit SidebarRailView(AppState &app, QWidget *parent = nullptr);
    ~SidebarRailView() override;

    QList<RailButton *> tiles() const { return m_tiles; }
    /// How many dividers stand between sections (the one under the top button not counted).
    int sectionDividerCount() const { return m_sectionDividers; }
    SidebarDockButton *expandButton() const { return m_expand; }
    QScrollArea *tilesArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void followLocationPane();
    void refreshHighlight();
    BrowserState *locationPane() const;

    AppState &m_app;
    SidebarDockButton *m_expand;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_tilesLayout;
    QList<RailButton *> m_tiles;
    QList<QWidget *> m_built;
    int m_sectionDividers = 0;
    QPointer<BrowserState> m_locationPane;
    QMetaObject::Connection m_locationConnection;
    bool m_rebuildQueued = false;
};

} // namespace wf
