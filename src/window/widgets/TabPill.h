#pragma once

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>

class QVariantAnimation;

namespace wf {

class AppState;
class BrowserState;
class TabGroupPopoverBinding;

/// One tab of the tab strip: a capsule with the pinned mark, the location icon, the title and
/// the close cross, tinted by the tab's colour and outlined when it is the active tab. It
/// follows the tab's location, pin and colour; the tab bar sets whether it is active and its
/// group's colour, and adds the tap that selects it. A right click opens the tab menu at the
/// pointer. GUI thread.
class TabPill : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 240;
    static constexpr qreal kMinWidth = 116;
    static constexpr qreal kPinnedMinWidth = 140;

    /// `app` and `tab` outlive the pill (the bar drops the pill with its tab).
    TabPill(AppState &app, BrowserState &tab, QWidget *parent = nullptr);

    BrowserState &tab() const { return m_tab; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    const std::optional<QColor> &groupColor() const { return m_groupColor; }
    void setGroupColor(const std::optional<QColor> &color);
    /// A drop the pill accepts hovers over it: the accent border replaces the active outline.
    void setDropTargeted(bool targeted);
    bool isHovered() const { return m_hovered; }

    /// (Hovered or active), more than one tab in the window and the tab not pinned.
    bool showsCloseButton() const;
    /// 0.18 active, 0.08 hovered, 0.055 for a coloured tab, else 0.
    double chipTint() const;
    /// The close cross's present opacity: it fades towards 1 or 0 over 0.12 s.
    qreal closeOpacity() const { return m_closeOpacity; }
    /// The close cross's 16 × 16 frame; laid out whether shown or not, so the title never moves.
    QRectF closeRect() const;
    /// The title as shown: the location's title, verbatim.
    QString title() const;
    QFont titleFont() const;

    /// Closes the tab; the window refuses a pinned or only tab.
    void close();
    /// The tab menu at the pointer.
    void showContextMenu();
    /// The new-group popover, while the window's editor names this tab.
    QWidget *newGroupPopover() const;
    /// Moves the tab to a new window.
    // TODO(stand-in): the pill's drag and tear-off (tab strip layout and interactions)
    bool tearOff() { return false; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal idealWidth() const;
    qreal minWidth() const;
    void refresh();
    void updateCloseVisibility();
    void paintOutline(QPainter &painter, const QRectF &chip) const;

    AppState &m_app;
    BrowserState &m_tab;
    bool m_active = false;
    std::optional<QColor> m_groupColor;
    bool m_hovered = false;
    bool m_closeHovered = false;
    bool m_dropTargeted = false;
    bool m_closePressed = false;
    qreal m_closeOpacity = 0;
    QVariantAnimation *m_closeFade = nullptr;
    TabGroupPopoverBinding *m_newGroupPopover = nullptr;
};

} // namespace wf
