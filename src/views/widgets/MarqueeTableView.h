#pragma once

#include "views/widgets/PaneFileView.h"
#include "views/widgets/PointerSelectionTracking.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QUrl>
#include <QtWidgets/QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace wf {

class BrowserState;
enum class CommandID;

namespace platform {
class TimeSource;
class Timer;
}

/// The table under every file list and Miller column. On top of QTableView it selects by a
/// rubber band started on empty space, offers presses on group rows and outline triangles to
/// its owner first, reports plain clicks, opens folders hovered during a drag (spring
/// loading), scrolls the least amount to reveal a row and routes keys to its owner in a fixed
/// order. Every callback left unset makes the table behave like a plain QTableView there.
/// GUI thread only.
class MarqueeTableView : public QTableView, public PointerSelectionTracking, public PaneFileView
{
    Q_OBJECT
public:
    /// How the scroll bars are shown: laid over the content and shown while scrolling, or the
    /// style's own way (the default).
    enum class ScrollerStyle { overlay, legacy };

    explicit MarqueeTableView(QWidget *parent = nullptr);
    ~MarqueeTableView() override;

    BrowserState *paneState() const override;
    void setPaneState(BrowserState *state);
    bool takesPaneKeyboard() const override { return m_takesPaneKeyboard; }
    void setTakesPaneKeyboard(bool takes) { m_takesPaneKeyboard = takes; }
    double lastPointerInteraction() const override { return m_lastPointerInteraction; }
    /// True only while a key press is being handled and that press is an auto-repeat.
    bool keyIsRepeat() const { return m_keyIsRepeat; }

    ScrollerStyle scrollerStyle() const { return m_scrollerStyle; }
    void setScrollerStyle(ScrollerStyle style);

    /// Where spring-loading timers come from (tests pass a ManualTimeSource).
    void setTimeSource(std::shared_ptr<platform::TimeSource> timeSource);
    /// The clock of spring loading, also the one the owner times slow clicks with.
    const std::shared_ptr<platform::TimeSource> &timeSource() const { return m_timeSource; }

    /// The row whose spring-loading delay is running, if any.
    std::optional<int> springRow() const { return m_springRow; }
    /// Whether a rubber band is being dragged; its rectangle in viewport coordinates.
    std::optional<QRect> marqueeRect() const;

    // Keys (see keyPressEvent for the order). A Bool result of true means handled.
    std::function<void()> onGoBack;
    std::function<void()> onOpen;
    std::function<void()> onGoUp;
    std::function<bool()> onOpenFolder;
    std::function<void()> onRename;
    std::function<void()> onQuickLook;
    std::function<bool(QKeyEvent *)> onFunctionKey;
    std::function<bool()> onCancelCut;

    /// Opens a folder that a drag hovered for the spring-loading delay.
    std::function<void(const QUrl &)> onSpringLoad;
    /// The folder a row stands for, none when a drag cannot spring-load it. A middle click
    /// on such a row opens the folder in a new tab of the pane's window, selecting nothing.
    std::function<std::optional<QUrl>(int row)> folderURL;

    // Presses on a row, offered before the table reacts; true consumes the press.
    std::function<bool(int row)> onGroupRowClick;
    std::function<bool(int row, bool altHeld, QPoint point)> onDisclosureClick;
    /// A completed single click without modifiers that moved less than 4 px (viewport point).
    std::function<void(int row, bool wasSelected, QPoint point)> onPlainClick;

    /// The first command bound to the key's chord, in declaration order, or the Linux habit
    /// key's command (F2 renames, Alt+Down opens); shared by the file views.
    static std::optional<CommandID> rowCommand(const QKeyEvent &event);

    /// Scrolls the least amount that shows a valid row; anything else goes to QTableView.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    /// Where a key that no callback took ends: QTableView's own handling (arrows,
    /// type-to-select).
    virtual void tableKeyPressEvent(QKeyEvent *event);

private:
    using RowRuns = std::vector<std::pair<int, int>>; // sorted, disjoint, inclusive

    bool handleKey(QKeyEvent *event);
    bool ownsKey(const QKeyEvent &event) const;
    /// The callback of a command the table acts on itself (open, Quick Look, rename).
    const std::function<void()> *rowCommandCallback(CommandID command) const;
    void touchPointer();
    void dragMarquee(QPoint viewportPoint);
    void endMarquee();
    void applyMarqueeRows(int first, int last);
    QRegion bandDamage(const std::optional<QRect> &before, const QRect &after) const;
    RowRuns selectedRowRuns() const;
    void cancelSpringLoading();
    QPoint contentOffset() const;

    QPointer<QObject> m_paneState; // a BrowserState
    bool m_takesPaneKeyboard = true;
    double m_lastPointerInteraction = 0;
    bool m_keyIsRepeat = false;
    /// Since the last text typed to select by name.
    QElapsedTimer m_typeSelectClock;
    ScrollerStyle m_scrollerStyle = ScrollerStyle::legacy;

    std::shared_ptr<platform::TimeSource> m_timeSource;
    std::unique_ptr<platform::Timer> m_springTimer;
    std::optional<int> m_springRow;

    // The rubber band, in content coordinates (viewport plus scroll offset).
    std::optional<QPoint> m_marqueeOrigin;
    std::optional<QRect> m_marqueeBand;
    RowRuns m_marqueeInitialSelection;
    bool m_marqueeExtends = false;
    std::optional<RowRuns> m_marqueeApplied;

    // A single press on a row, waiting for its release.
    struct PendingClick {
        int row = -1;
        bool wasSelected = false;
        QPointF scenePoint;
        QPoint viewportPoint;
    };
    std::optional<PendingClick> m_pendingClick;
    /// The row a middle press went to, waiting for its release.
    std::optional<int> m_middlePressRow;
    // The last double click, to tell a third fast click from a new single one.
    std::optional<std::pair<quint64, QPointF>> m_lastDoubleClick;
};

} // namespace wf
