#pragma once

#include "platform/UndoManager.h"

#include <QtCore/QPointer>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QKeyEvent;
class QVariantAnimation;

namespace wf {

class DrawerService;
class ThemedRoot;

/// What the panel shows: the Drawer's content view, and the part of it that takes clicks (in
/// the content's coordinates; the rest lets clicks through to the windows beneath).
struct DrawerPanelContent {
    QWidget *widget = nullptr;
    /// None: the whole content.
    std::function<QRegion()> interactiveRegion;
    /// Calls the function it is given whenever the interactive region changes (none: it never
    /// changes but with the content's size).
    std::function<void(std::function<void()> changed)> followRegion{};
    /// What the column covers, in the content's coordinates. Where nothing composites, the
    /// panel shows this rectangle alone, opaque and square-cornered. None: the bounds of the
    /// interactive region.
    std::function<QRect()> frame{};
};

/// The Drawer's floating panel at a screen edge: a frameless tool window above the others, on
/// every desktop and out of the taskbar, translucent where a compositor runs. It owns no Drawer
/// state: its service decides when it shows, where and for how long, and the panel only slides
/// its content in and out, hands the Drawer's keys to the service, closes the Drawer when it
/// loses the focus, and owns the undo manager that drops into the Drawer's folder use.
/// Made once, kept for the life of the process. GUI thread.
class DrawerPanel : public QWidget
{
    Q_OBJECT
public:
    using ContentFactory = std::function<DrawerPanelContent(DrawerService &service)>;
    /// Makes the content of every panel made afterwards; installed by the app at start. Without
    /// one the panel shows an empty widget.
    static void setContentFactory(ContentFactory factory);

    /// A slide's animation: calls `step` with the progress (0 to 1, eased) as it runs and
    /// `finished` once at its end. Tests put in one that they drive by hand.
    using Animator = std::function<void(bool slidesIn, std::function<void(double progress)> step, std::function<void()> finished)>;

    explicit DrawerPanel(DrawerService &service, QWidget *parent = nullptr);
    ~DrawerPanel() override;

    /// How far the content travels towards the edge, and for how long.
    static constexpr int kTravel = 60;
    static constexpr int kSlideInMs = 500;
    static constexpr int kSlideOutMs = 450;
    static constexpr int kDockMs = 250;

    /// Gives the window `frame`, shows it fully visible and taking the mouse, raised and, with
    /// `takesKeyboard`, made key; then slides the content in.
    void showAt(const QRect &frame, bool leftEdge, bool takesKeyboard);
    /// Slides the content in or out towards the left or the right edge. `completion` runs at
    /// the end only when no newer slide began meanwhile.
    void slide(bool slidesIn, bool leftEdge, std::function<void()> completion = {});
    /// Withdraws the window and resets the content, only while the Drawer is closed.
    void orderOutIfClosed();
    /// Moves the window to `frame` over 0.25 s, then runs `completion`; at once when it is there.
    void animateTo(const QRect &frame, std::function<void()> completion);
    /// Fades the content away and lets the pointer through (never hidden: a drag belongs to it).
    void fadeOut();
    /// Takes the pointer again and fades back in; with `makeKey` the panel takes the keyboard.
    void restoreAfterDrag(bool makeKey);
    /// Takes clicks again; a panel faded for a drag stays invisible.
    void takeMouse();
    /// Raises the panel and gives it the keyboard.
    void makeKey();
    /// Whether the panel takes clicks now.
    bool takesMouse() const { return m_takesMouse; }

    /// The number of slides begun; the newest slide's token.
    qint64 slideCount() const { return m_slideCount; }
    /// Where the content sits now: its sideways offset and its opacity.
    int contentOffset() const;
    double contentOpacity() const;
    QWidget *content() const { return m_content.widget; }
    /// The region that takes clicks now, in window coordinates; empty while faded for a drag.
    /// Where nothing composites, the whole opaque frame takes them as well.
    QRegion inputRegion() const;
    /// The rectangle drawn where nothing composites, in window coordinates.
    QRect opaqueFrame() const;
    /// What that rectangle is filled with: the theme's window colour, opaque.
    static QColor frameFill();
    /// Sets the window's input (and, without a compositor, its bounding) shape afresh; the
    /// content calls it when its interactive part changes.
    void updateShape();

    platform::UndoManager &undoManager() { return m_undo; }

    /// Sets how slides animate (none: the built-in animation).
    void setAnimatorForTesting(Animator animator) { m_animator = std::move(animator); }
    /// Where the panel asks to be activated; the app hands it the activation token of the
    /// request being served. None: QWidget::activateWindow().
    static void setActivation(std::function<void(QWindow *)> activate);

    /// Whether `widget` is one that takes typed text and its own arrow keys.
    static bool isTextEntry(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /// A key meant for the Drawer's navigation (true: consumed).
    bool handleKeyPress(QKeyEvent *event);
    void setContentPlace(int offset, double opacity);
    void runSlideStep(bool slidesIn, int travel, double progress);
    void closeOnDeactivation();

    DrawerService &m_service;
    DrawerPanelContent m_content;
    ThemedRoot *m_root = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    /// Drawn without a compositor: nothing can be translucent, so the window is shaped.
    bool m_composited = false;
    /// The opaque frame as last shaped and painted (no compositor only).
    QRect m_paintedFrame;
    bool m_takesMouse = true;
    /// Faded away for a drag.
    bool m_faded = false;
    qint64 m_slideCount = 0;
    /// The focus went nowhere once since the panel was shown, and was taken back.
    bool m_reclaimedFocus = false;
    Animator m_animator;
    QPointer<QVariantAnimation> m_slideAnimation;
    QPointer<QVariantAnimation> m_fadeAnimation;
    QPointer<QVariantAnimation> m_moveAnimation;
    platform::UndoManager m_undo;
};

} // namespace wf
