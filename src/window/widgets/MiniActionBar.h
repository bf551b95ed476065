#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QAbstractScrollArea;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QToolButton;

namespace wf {

class AppState;
class BrowserState;
class MiniBarButton;
class MiniBarMenuButton;
enum class ViewMode;

/// The mini layout's action bar, a capsule floating over the bottom of a pane: Back, Forward,
/// the view modes, the kind filter and More. It slides away while a file view of the active
/// window scrolls. GUI thread only.
class MiniActionBar : public GlassCapsule
{
    Q_OBJECT
    Q_PROPERTY(double slide READ slide WRITE setSlide)
public:
    /// How far the bar drops when it steps aside, and how long it waits to come back.
    static constexpr int slideDistance = 60;
    static constexpr int slideMilliseconds = 180;
    static constexpr int revealMilliseconds = 350;

    MiniActionBar(AppState *app, BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }

    /// Where the bar sits when shown; while it is away it is drawn lower.
    void setRestingPosition(QPoint position);
    /// Whether the bar has stepped aside for scrolling.
    bool isScrolledAway() const { return m_away; }
    /// 0 shown, 1 fully away (60 px down, transparent).
    double slide() const { return m_slide; }
    void setSlide(double slide);

    /// Steps aside when `view` belongs to the active window and that window is not being
    /// resized; comes back after a quiet 0.35 s.
    void hideWhileScrolling(QAbstractScrollArea *view);

    MiniBarButton *backButton() const { return m_back; }
    MiniBarButton *forwardButton() const { return m_forward; }
    MiniBarButton *modeButton(ViewMode mode) const;
    QToolButton *kindFilterButton() const { return m_kindFilter; }
    MiniBarMenuButton *moreButton() const { return m_more; }
    /// Whether the kind-filter label is on its accent capsule.
    bool kindFilterHighlighted() const;

private:
    void sync();
    void setAway(bool away);

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
    MiniBarButton *m_back = nullptr;
    MiniBarButton *m_forward = nullptr;
    QList<MiniBarButton *> m_modes;
    QToolButton *m_kindFilter = nullptr;
    MiniBarMenuButton *m_more = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_slideAnimation = nullptr;
    QTimer m_reveal;
    QPoint m_resting;
    bool m_away = false;
    double m_slide = 0;
};

} // namespace wf
