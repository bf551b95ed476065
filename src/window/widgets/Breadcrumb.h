#pragma once

#include "platform/TimeSource.h"
#include "window/widgets/HistoryDropdown.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QMenu;
class QStackedLayout;
class QVariantAnimation;

namespace wf {

class AppState;
class AddressEditorRow;
class BreadcrumbModel;
class BrowserState;
class CrumbRow;
class AddressBarMonitor;
class AddressBarProgress;
class CopyPill;
class MissingPlaceNotice;
class TipBubble;

/// A pane's address bar: a 36 px capsule holding its model (the trail, hover, clicks,
/// editing), the segment row of the pane's location and, in its place while the model is
/// editing, the address field's row.
///
/// The capsule is the faint GlassChip backing (tint 0.1), with a 1.2 px accent outline at 0.6
/// while editing (fading over 0.14 s), the loading line over it (AddressBarProgress) and the
/// copy pill 62 px from its trailing edge (CopyPill). Its rounded shape is its hit area (the
/// widget's mask, renewed on resize). The pointer over it or the pill is the model's
/// barHoverChanged(); a click on its own area is barTapped(); its context menu lists the
/// model's contextMenuItems(). The capsule is a stop for the keyboard while it shows the trail,
/// where Return and Space edit the address; when editing ends the keyboard goes back to the
/// pane the person works in, or stays on the capsule when the window has none to take it. The
/// capsule wears the editing outline while it has the keyboard. Assistive tools read it as the "Address" button, described by its
/// location, over its crumbs (AddressBarAccessibility).
///
/// Under it hangs a column in the bar's window, leading-aligned, starting 38 px below its top:
/// the dropdown of remembered paths (HistoryDropdown), then, 8 px below, the tip bubble while
/// editing with a tip (TipBubble). Both are raised children of the window, made when they
/// first show and kept under the bar as the bar or any of its ancestors moves or resizes;
/// each fades in with a 6 px slide down and leaves the same way; they go with the bar.
///
/// While the model is editing or its history panel is open, the bar keeps a key and a mouse
/// monitor on the application (AddressBarMonitor): keys in its window act on the bar, a press
/// elsewhere in its window ends both. For the mouse monitor the bar writes its rectangle in
/// its window's coordinates into the model's capsuleFrameRef whenever it or an ancestor moves
/// or resizes (while it lies inside a window), and the dropdown writes its own into
/// dropdownFrameRef, zeroed when the dropdown has left. A bar destroyed with its monitors
/// installed removes them first. GUI thread.
class Breadcrumb : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kPillTrailing = 62;
    static constexpr int kColumnTop = 38;
    static constexpr int kColumnSpacing = 8;
    static constexpr int kTipSlide = 6;
    static constexpr int kTipFadeMilliseconds = 140;
    static constexpr int kOutlineFadeMilliseconds = 140;
    static constexpr double kTint = 0.1;
    static constexpr qreal kOutlineWidth = 1.2;
    static constexpr double kOutlineOpacity = 0.6;
    static constexpr int kShakeMilliseconds = 320;
    static constexpr int kShakeAmplitude = 6;

    /// `time` dates the bar's clicks and its short delays.
    Breadcrumb(BrowserState *state, AppState *app, QWidget *parent = nullptr,
               std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system());

    BrowserState *state() const { return m_state; }
    BreadcrumbModel *model() const { return m_model; }
    CrumbRow *crumbRow() const { return m_row; }
    AddressEditorRow *editorRow() const { return m_editor; }
    /// The dropdown; none until it first showed.
    HistoryDropdown *dropdown() const { return m_dropdown; }
    /// The tip bubble under the bar; none while no tip shows (it may still be leaving).
    TipBubble *tipBubble() const;
    /// The notice of a missing place under the bar, in the tip's place; none while none shows.
    MissingPlaceNotice *missingPlaceNotice() const;
    CopyPill *copyPill() const { return m_pill; }
    AddressBarProgress *loadingLine() const { return m_progress; }
    /// The context menu the capsule shows now, owned by the caller; none when it would be empty.
    QMenu *makeContextMenu(QWidget *parent = nullptr);
    ~Breadcrumb() override;

    /// Installs the monitors while the model is editing or its panel is open, each only when
    /// missing, and removes both once neither holds. Runs at every change of either.
    void updateEventMonitors();
    void removeEventMonitors();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    /// Shows, replaces or removes the notice to match the model; a new one shakes the field.
    void followMissingPlace();
    void placeNotice();
    /// Puts something hanging under the bar into the bar's window again after the bar moved
    /// windows; false (and hidden) when the bar lies in no window, or for none.
    bool keepInWindow(QWidget *hanging);
    /// Where something of `size` hangs under the bar: 38 px below its top, or under the
    /// dropdown while it shows; in the window's coordinates.
    QRect columnSlot(QSize size) const;
    void shakeField();
    /// Makes the dropdown when it is to show and the bar lies in a window.
    void followDropdown();
    void placeDropdown();
    /// Writes the bar's rectangle in its window into the model's capsuleFrameRef.
    void writeCapsuleFrame();
    /// Called on a move or resize of the bar or an ancestor.
    void followGeometry();
    /// A move, resize or new parent of the bar or an ancestor.
    void followLayoutEvent(const QEvent *event);
    /// Watches the moves and resizes of every ancestor up to the window.
    void watchAncestors();
    /// Shows, replaces or lets go the tip bubble to match the model.
    void followTip();
    void placeTip();
    /// The tip bubble's resting rectangle in the window: under the dropdown while it shows.
    QRect tipGeometry() const;
    void stepTip(TipBubble *tip, qreal progress);
    void fadeTip(TipBubble *tip, bool in);
    void updateMask();
    /// Gives the segments the room the copy pill covers where the location offers the pill.
    void keepPillRoom();

    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
    BreadcrumbModel *m_model;
    QStackedLayout *m_stack;
    CrumbRow *m_row;
    AddressEditorRow *m_editor;
    QPointer<HistoryDropdown> m_dropdown;
    QPointer<TipBubble> m_tip;
    QPointer<MissingPlaceNotice> m_notice;
    QVariantAnimation *m_shake = nullptr;
    QPoint m_shakeRest;
    CopyPill *m_pill;
    AddressBarProgress *m_progress;
    QVariantAnimation *m_outline;
    bool m_pressed = false;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace wf
