#include "app/widgets/WindowAccessor.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/WindowFrame.h"
#include "browser/PaneHost.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"
#include "platform/LiveResizeTracker.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace wf {

namespace {

std::optional<bool> g_positionsSupportedOverride;

std::optional<QRect> visibleFrameOf(const QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

/// Qt knows no front-to-back order of windows: the most recently focused visible browser
/// window other than `self` stands in for the window in front.
QWindow *cascadeReference(const QWindow *self)
{
    for (WindowEntry *entry : WindowRegistry::shared().focusOrder()) {
        QWindow *window = entry->window();
        if (window && window != self && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

WindowAccessor::TrackingView::TrackingView(QWidget *topLevel, PaneHost *appState)
    : QObject(topLevel)
    , m_topLevel(topLevel)
    , m_appState(appState)
{
    topLevel->installEventFilter(this);
}

bool WindowAccessor::TrackingView::positionsSupported()
{
    if (g_positionsSupportedOverride)
        return *g_positionsSupportedOverride;
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void WindowAccessor::TrackingView::setPositionsSupportedForTesting(std::optional<bool> supported)
{
    g_positionsSupportedOverride = supported;
}

bool WindowAccessor::TrackingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_topLevel)
        return false;
    WindowRegistry &registry = WindowRegistry::shared();
    switch (event->type()) {
    case QEvent::Show:
        // Sent before the window is mapped: a frame set here is where the window appears.
        if (!m_entryID)
            attach();
        break;
    case QEvent::WindowActivate:
        if (m_entryID) {
            // The registry, not this view, is the context: the window may be gone by then.
            QTimer::singleShot(0, &registry, [id = *m_entryID] { WindowRegistry::shared().noteFocused(id); });
        }
        break;
    case QEvent::Resize:
        // Before the window is shown its size is a placeholder (the frame is given at Show,
        // which reports the width then): laying the content out for it would lay it out twice
        // more before the first frame.
        if (!m_entryID)
            break;
        reportContentWidth();
        if (m_sizingSettled)
            saveFrame();
        break;
    case QEvent::Move:
        if (m_sizingSettled)
            saveFrame();
        break;
    case QEvent::Close:
        if (m_entryID)
            closed();
        break;
    default:
        break;
    }
    return false;
}

std::optional<QRect> WindowAccessor::TrackingView::restoredFrame()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    return windowFrame::restoredFrame(platform::DefaultsStore::shared(), screens, visibleFrameOf(QGuiApplication::primaryScreen()),
                                      positionsSupported());
}

void WindowAccessor::TrackingView::attach()
{
    // Watching from now on, so that the re-apply below can tell a live resize.
    platform::LiveResizeTracker::shared();
    // Looked up before registering, so that this window is never its own reference.
    const QPointer<QWindow> reference = cascadeReference(m_topLevel->windowHandle());
    m_entryID = WindowRegistry::shared().registerWindow(m_topLevel->windowHandle(), m_appState.data())->id();
    if (m_topLevel->isFullScreen()) {
        m_sizingSettled = true;
    } else {
        followScreen();
        const QScreen *primary = QGuiApplication::primaryScreen();
        if (std::optional<QRect> frame = restoredFrame()) {
            if (!positionsSupported()) {
                m_topLevel->resize(frame->size());
            } else {
                if (reference) {
                    std::optional<QRect> visible = visibleFrameOf(reference->screen());
                    if (!visible)
                        visible = visibleFrameOf(primary);
                    // This window is not decorated yet; the reference is, by the same window
                    // manager, so its decorations stand in for this window's until it shows.
                    const QRect cascade = windowFrame::cascaded(*frame, reference->geometry());
                    frame = windowFrame::clampToScreen(cascade, visible, reference->frameMargins());
                    if (*frame != cascade) {
                        m_clampedTo = visible;
                        m_clampMargins = reference->frameMargins();
                    }
                }
                m_topLevel->setGeometry(*frame);
            }
            m_appliedFrame = *frame;
        }
    }
    reportContentWidth();

    // The window manager places, decorates and sizes the window in the first moments: only
    // what the person does afterwards is remembered.
    const QPointer<TrackingView> self(this);
    QTimer::singleShot(250, this, [self] {
        if (!self)
            return;
        // The decorations are known by now.
        self->applyMinimum();
        self->replaceClampedFrame();
        self->m_sizingSettled = true;
        QTimer::singleShot(700, self, [self] {
            if (self)
                self->reapplyFrame();
        });
    });
}

void WindowAccessor::TrackingView::replaceClampedFrame()
{
    // Decorated by now: where the window manager reports other decorations than the
    // reference's, the title bar would not start at the corner. A window someone moved since
    // stays where it is.
    const QWindow *window = m_topLevel->windowHandle();
    if (!m_clampedTo || !m_appliedFrame || !window || m_topLevel->isFullScreen() || m_topLevel->isMaximized())
        return;
    const QMargins margins = window->frameMargins();
    if (margins == m_clampMargins || m_topLevel->geometry() != *m_appliedFrame)
        return;
    m_appliedFrame = QRect(m_clampedTo->topLeft() + QPoint(margins.left(), margins.top()), m_appliedFrame->size());
    m_clampMargins = margins;
    m_topLevel->setGeometry(*m_appliedFrame);
}

void WindowAccessor::TrackingView::reapplyFrame()
{
    // A window the platform shrank to its minimum right after opening gets its frame back;
    // any other size was chosen by someone and stays.
    if (!m_appliedFrame || m_topLevel->isFullScreen())
        return;
    // Someone dragging the window's edge decides its size.
    if (platform::LiveResizeTracker::shared().isInLiveResize(m_topLevel->windowHandle()))
        return;
    if (m_topLevel->size() != m_appliedFrame->size() && m_topLevel->size() == m_topLevel->minimumSize()) {
        if (positionsSupported())
            m_topLevel->setGeometry(*m_appliedFrame);
        else
            m_topLevel->resize(m_appliedFrame->size());
    }
}

void WindowAccessor::TrackingView::followScreen()
{
    applyMinimum();
    QWindow *window = m_topLevel->windowHandle();
    if (!window)
        return;
    const auto watch = [this](QScreen *screen) {
        disconnect(m_screenWatch);
        if (screen)
            m_screenWatch = connect(screen, &QScreen::availableGeometryChanged, this, &TrackingView::applyMinimum);
    };
    watch(window->screen());
    connect(window, &QWindow::screenChanged, this, [this, watch](QScreen *screen) {
        watch(screen);
        applyMinimum();
    });
}

void WindowAccessor::TrackingView::applyMinimum()
{
    const QWindow *window = m_topLevel->windowHandle();
    const QMargins margins = window ? window->frameMargins() : QMargins();
    const std::optional<QRect> visible = visibleFrameOf(m_topLevel->screen());
    const QSize held = m_topLevel->minimumSize();
    m_topLevel->setMinimumSize(windowFrame::minimumSize(visible, margins));
    // A window the minimum held larger than its screen shows (before its decorations were
    // known, or on another screen) comes back inside the visible frame.
    if (!visible || !m_entryID || m_topLevel->isMaximized() || m_topLevel->isFullScreen())
        return;
    const QSize room = visible->size().shrunkBy(margins);
    const QSize size = m_topLevel->size();
    // Only where the old minimum made it so: a frame chosen larger stays as it was chosen.
    const bool tooWide = size.width() > room.width() && size.width() <= held.width();
    const bool tooHigh = size.height() > room.height() && size.height() <= held.height();
    if (!tooWide && !tooHigh)
        return;
    QSize fitted = size;
    if (tooWide)
        fitted.setWidth(std::max(room.width(), m_topLevel->minimumWidth()));
    if (tooHigh)
        fitted.setHeight(std::max(room.height(), m_topLevel->minimumHeight()));
    if (positionsSupported()) {
        const QRect frame = windowFrame::clampToScreen(QRect(m_topLevel->geometry().topLeft(), fitted), visible, margins);
        m_topLevel->setGeometry(frame);
        m_appliedFrame = frame;
    } else {
        m_topLevel->resize(fitted);
        if (m_appliedFrame)
            m_appliedFrame->setSize(fitted);
    }
}

void WindowAccessor::TrackingView::saveFrame()
{
    windowFrame::SaveCheck check;
    check.visible = m_topLevel->isVisible();
    check.maximizedOrFullScreen = m_topLevel->isMaximized() || m_topLevel->isFullScreen();
    check.clientSize = m_topLevel->size();
    check.frameGeometry = m_topLevel->frameGeometry();
    check.screen = visibleFrameOf(m_topLevel->screen());
    if (windowFrame::shouldSave(check))
        platform::DefaultsStore::shared().setString(windowFrame::lastFrameKey(), windowFrame::toString(m_topLevel->geometry()));
}

void WindowAccessor::TrackingView::reportContentWidth()
{
    if (auto *state = qobject_cast<AppState *>(m_appState.data()))
        state->updateWindowContentWidth(m_topLevel->width());
}

void WindowAccessor::TrackingView::closed()
{
    WindowRegistry &registry = WindowRegistry::shared();
    const QPointer<AppState> state = qobject_cast<AppState *>(m_appState.data());
    const bool owned = state && state->ownsSession();
    // The widget sees the event after this filter and may refuse it: a window still shown at
    // the next turn did not close.
    QTimer::singleShot(0, &registry, [id = *m_entryID, widget = QPointer<QWidget>(m_topLevel), state, owned] {
        if (widget && widget->isVisible())
            return;
        WindowRegistry::shared().unregister(id);
        if (state) {
            state->windowWillClose();
        } else if (owned) {
            // The state went with its window before this turn: only the claim is left to give up.
            AppState::sessionClaimed = false;
        }
        AppDelegate::shared().windowClosed();
    });
}

} // namespace wf
