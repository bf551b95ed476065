#pragma once

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPropertyAnimation;
class QTimer;
class QVariantAnimation;

namespace wf {

class AppState;
class BrowserState;
class TabGroupPopoverBinding;

/// One tab of the tab strip: a capsule with the pinned mark, the location icon, the title and
/// the close cross, tinted by the tab's colour and outlined when it is the active tab. It
/// follows the tab's location, pin and colour; the tab bar sets whether it is active and its
/// group's colour, and adds the tap that selects it. A right click opens the tab menu at the
/// pointer. Assistive tools read it as a page tab named by its title, selected while active,
/// whose actions select and close it. GUI thread.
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
    /// A tab that refuses drops is never targeted. Each change restarts the spring loading:
    /// an inactive tab hovered for the spring delay becomes active.
    void setDropTargeted(bool targeted);
    bool isDropTargeted() const { return m_dropTargeted; }
    /// Home, Recents, Shared, Free Up Space, Activity and its pages, Pinned, Tags and the tag
    /// pages hold no files: no outline, no spring loading, no drop.
    bool refusesDrops() const;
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
    /// Moves the tab to a new window: opens one on the tab's folder through the window opener
    /// and closes the tab here 0.05 s later. False, with nothing changed, for the only tab, a
    /// pinned tab, or when no window was made (no opener, or it made none): the tab and its
    /// history would be lost with nothing to show for them.
    bool tearOff();
    bool isTearingOff() const { return m_tearingOff; }

    // ---- The strip's side of the pill --------------------------------------------------------
    /// A press and release without movement.
    void setTapAction(std::function<void()> tap) { m_tap = std::move(tap); }
    /// Selects the tab as a tap does (what a screen reader's press does).
    void select()
    {
        if (m_tap)
            m_tap();
    }
    /// A sideways drag reports its horizontal translation (none: the reordering is cancelled);
    /// its end, or a release seen anyway, reports the end. The end may come twice.
    void setReorderActions(std::function<void(std::optional<qreal>)> changed, std::function<void()> ended);
    /// From the press that moved 6 px until the release.
    bool isDragging() const { return m_dragging; }
    /// The drag's present offset from the pill's place (lifted drags only).
    QPointF dragOffset() const { return m_dragOffset; }
    /// The drag, fed with the translation since the press in window coordinates (the mouse
    /// events call these; tests may too).
    void dragChanged(QPointF translation);
    void dragEnded(QPointF translation);
    /// The button went up somewhere (the grab ended, the window lost activation): ends the drag.
    void mouseUpSeen();
    /// Moves the pill to `position` in its parent, with the reorder spring or at once.
    void slideTo(QPoint position, bool animated);

    /// Whether a separator follows the pill; the container draws it (paintSeparators()).
    bool showsSeparator() const { return m_showsSeparator; }
    void setShowsSeparator(bool shows) { m_showsSeparator = shows; }
    /// The separators after the container's pills that show one: 1 × 16, centred in the 6 px
    /// gap, the secondary colour at 0.4.
    static void paintSeparators(QPainter &painter, const QWidget &container);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    ~TabPill() override;
    /// While lifted the pill is drawn by a stand-in over the whole window, since the strip
    /// would cut it off below its edge; null otherwise.
    QWidget *liftedImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showLiftedImage();
    void placeLiftedImage();
    void dropLiftedImage();
    void springLoad();
    /// A drag that did not tear off: a lifted pill springs back and the reordering ends.
    void settle();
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

    std::function<void()> m_tap;
    std::function<void(std::optional<qreal>)> m_reorderChanged;
    std::function<void()> m_reorderEnded;
    std::optional<QPointF> m_pressedAt; ///< window coordinates
    bool m_dragging = false;
    bool m_lifted = false;
    QPointer<QLabel> m_liftedImage;
    QPointF m_dragOffset;
    QPoint m_restPosition;
    bool m_tearingOff = false;
    bool m_showsSeparator = false;
    QPropertyAnimation *m_slide = nullptr;
    QTimer *m_spring = nullptr;
};

} // namespace wf
