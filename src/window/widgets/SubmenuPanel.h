#pragma once

#include "window/FileContextMenuRow.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace wf {

namespace platform {
class Timer;
class TimeSource;
} // namespace platform

class MenuPopupWindow;

/// The items of a flyout drawn on a menu surface: 260 px wide, radius 12, 6 px margins, action
/// rows 1 px apart, dividers 0.5 px at 55 % inset 8 with 4 px above and below. Taller than
/// `maxHeight` it scrolls, with a thin scroll bar, so that the wheel and the keyboard reach
/// every item (the page keys scroll; the highlight the arrows move stays in view). It says
/// when the pointer enters and leaves it. GUI thread.
class SubmenuFlyoutView : public MenuSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr qreal kCornerRadius = 12;

    SubmenuFlyoutView(const QList<FileContextMenuRow::SubmenuItem> &items, int maxHeight, QWidget *parent = nullptr);

    /// The scroll area, when the items did not fit.
    QScrollArea *scrollArea() const { return m_scroller; }

Q_SIGNALS:
    void hoverChanged(bool inside);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QScrollArea *m_scroller = nullptr;
};

/// The one flyout of our menus: the submenu a row or a quick-action button opens beside the
/// menu, in a popup of its own (opened from the menu's, so that a click in either keeps both).
/// It keeps one flyout at a time, known by its id: showing the id already shown keeps that
/// flyout (moved to a new anchor, not rebuilt); another id replaces it. It closes 0.22 s after
/// scheduleHide() unless the pointer enters it first, at once with hide(), and with the menu.
/// It takes the keyboard when it shows; Escape and Left close it and give the keyboard back
/// to the menu.
///
/// While it is the active popup, Qt sends it the pointer even over the menu: it passes those
/// moves on to the menu's rows, as nested menus do, so that hovering another submenu row
/// replaces it, and a press on a menu row closes it and reaches that row. GUI thread.
class SubmenuPanel : public QObject
{
    Q_OBJECT
public:
    using Items = QList<FileContextMenuRow::SubmenuItem>;
    using ScreenArea = ContextMenuPanel::ScreenArea;

    static constexpr int kHideDelayMs = 220;

    static SubmenuPanel &shared();

    /// Where a flyout of `size` goes beside the menu's frame, level with the anchor's top, in
    /// screen coordinates with y growing downwards: on the preferred side unless it leaves the
    /// available area of the screen meeting the menu (else the main screen's) there, then
    /// pushed 4 px inside that area where it still leaves it. Pure.
    static QRectF placement(const QSizeF &size, const QRectF &anchor, const QRectF &menuFrame, bool preferLeft,
                            const QList<ScreenArea> &screens, const std::optional<ScreenArea> &mainScreen);
    /// The anchor a flyout takes without one: 1 × 22 px, its top 4 px above the pointer and its
    /// left 6 px left of it.
    static QRect pointerAnchor(const QPoint &pointer);

    /// Shows `items` as the flyout `id` beside `anchor` (none: by the pointer) and the menu's
    /// `menuFrame`, after cancelling a pending hide. The flyout `id` already on screen stays,
    /// moved to a given anchor; its items are not rebuilt. `opener` is the row or button of the
    /// menu that opens it (none: the one under the pointer): a press on it keeps the flyout.
    void show(const Items &items, std::optional<QRect> anchor, const QString &id, bool preferLeft, const QRect &menuFrame,
              QWidget *opener = nullptr);
    /// Moves a visible flyout beside a new anchor, on its remembered side.
    void reposition(std::optional<QRect> anchor, const QRect &menuFrame);
    /// Hides the flyout 0.22 s from now, unless a show or the pointer entering it comes first.
    void scheduleHide();
    /// Hides the flyout at once and forgets its id.
    void hide();

    /// The flyout's window while one shows.
    QWidget *panel() const;
    /// The id of the flyout shown; empty when none.
    QString currentID() const { return m_currentID; }
    bool isHidePending() const;

    /// The clock of the delayed hide; the system's unless a test sets one (null: the system's).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

private:
    explicit SubmenuPanel(QObject *parent = nullptr);
    ~SubmenuPanel() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QRect placed(const QSize &size, std::optional<QRect> anchor, const QRect &menuFrame) const;
    /// Passes a pointer event the flyout received over the menu on to the menu's widget there.
    bool passToMenu(QMouseEvent *event);
    void cancelHide();
    static bool pointerIsOver(const QWidget *widget);

    QPointer<MenuPopupWindow> m_window;
    QString m_currentID;
    bool m_currentPreferLeft = false;
    QRect m_anchor;
    std::shared_ptr<platform::TimeSource> m_time;
    std::unique_ptr<platform::Timer> m_hideTimer;
    QPointer<QWidget> m_hoveredInMenu;
    QPointer<QWidget> m_opener;
};

} // namespace wf
