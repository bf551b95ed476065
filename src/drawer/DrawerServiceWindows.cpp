// How the Drawer's service shows its panel and places its button: opening and closing,
// pinning, drags out, the screens and the pointer, the hint, and the introduction notice.

#include "drawer/DrawerService.h"

#include "drawer/DrawerPlacement.h"
#include "drawer/DrawerWindows.h"
#include "model/DirectoryWatcher.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/RecentsCache.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QScreen>

#include <algorithm>

namespace wf {

using namespace std::chrono_literals;

namespace {

// Keeps the panel, the edge button and the hint in step with the service's state, drawing through
// whatever windows() returns and doing without when that is null. openOn resets the content, sets
// the open flag and only then places the button and shows the panel; close clears the flag before
// the panel slides out, so late callbacks can check it. One pointer poll serves two purposes:
// closing a panel that opened without the keyboard, and moving the button to the screen the
// pointer is on. Timed callbacks check the state again when they fire.
const QString kMentionedKey = QStringLiteral("Wrenfold.drawer.mentioned");
const QString kDragsOutKey = QStringLiteral("Wrenfold.drawer.dragsOut");
/// Drags out of the app before the Drawer introduces itself.
constexpr qint64 kDragsBeforeMention = 3;

/// How often the pointer is read while the button follows it or a hover-opened panel waits.
constexpr auto kPointerPoll = 100ms;
/// How long the pointer stays on another screen before the button follows it.
constexpr auto kRailMoveDelay = 400ms;
/// How long the pointer rests on the round button before the hint shows.
constexpr auto kHintDelay = 600ms;
/// How long the pointer rests on the slim tab before the Drawer opens.
constexpr auto kSlimRest = 400ms;
/// How long the pointer stays away from an untouched hover-opened panel before it closes.
constexpr auto kAwayClose = 600ms;

// Returns a reference to the one static pointer, so installWindows can replace it and every
// service reads the same value.
DrawerWindows *&installedWindows()
{
    static DrawerWindows *windows = nullptr;
    return windows;
}

std::function<bool()> &hotkeysCheck()
{
    static std::function<bool()> available;
    return available;
}

drawerPlacement::Side sideOf(DrawerService::Edge edge)
{
    return edge == DrawerService::Edge::left ? drawerPlacement::Side::left : drawerPlacement::Side::right;
}

/// The screen of `screens` named `name`.
std::optional<DrawerScreen> screenNamed(const QList<DrawerScreen> &screens, const QString &name)
{
    const auto found = std::find_if(screens.cbegin(), screens.cend(), [&](const DrawerScreen &each) { return each.name == name; });
    if (found == screens.cend())
        return std::nullopt;
    return *found;
}

} // namespace

// ---- The windows ------------------------------------------------------------------------------

void DrawerService::installWindows(DrawerWindows *windows)
{
    // Only the pointer is stored and nothing here deletes it, so the object must outlive its use
    // or be replaced with null first.
    installedWindows() = windows;
}

void DrawerService::setHotkeysAvailable(std::function<bool()> available)
{
    hotkeysCheck() = std::move(available);
}

bool DrawerService::hotkeysAvailable()
{
    const std::function<bool()> &available = hotkeysCheck();
    // An empty function counts as no hotkeys; the check runs afresh on each call, so the answer
    // can change while the app runs.
    return available && available();
}

QString DrawerService::railUnavailableText()
{
    return QCoreApplication::translate(
        "DrawerService",
        "The Drawer\u2019s button needs an X11 desktop. Bind \u201cwrenfold --command global.drawer\u201d to a key in your "
        "desktop\u2019s keyboard settings to open the Drawer.",
        "Settings: why the Drawer's button at the screen edge cannot be shown on this desktop");
}

DrawerWindows *DrawerService::windows() const
{
    // Windows set for testing win. Otherwise only the shared service reaches the installed ones,
    // so another instance changes its own state without moving the real panel.
    if (m_windowsForTesting)
        return m_windowsForTesting;
    return isShared() ? installedWindows() : nullptr;
}

bool DrawerService::canPlaceWindows() const
{
    const DrawerWindows *drawn = windows();
    return drawn && drawn->canPlaceWindows();
}

platform::UndoManager *DrawerService::undoManager() const
{
    const DrawerWindows *drawn = windows();
    return drawn ? drawn->undoManager() : nullptr;
}

platform::UndoManager *DrawerService::keyPanelUndoManager()
{
    // Asks the installed windows directly, so no service instance is needed and windows set for
    // testing are not consulted. Without keyboard focus in the panel the result is null.
    const DrawerWindows *drawn = installedWindows();
    return drawn && drawn->panelHasKeyboard() ? drawn->undoManager() : nullptr;
}

void DrawerService::makePanelKey()
{
    DrawerWindows *drawn = windows();
    if (!m_isOpen || !drawn)
        return;
    // Cleared before updatePointerPoll, because needsPointerPoll returns this flag while the
    // Drawer is open; the poll then stops and no longer closes the panel.
    m_withoutKeyboard = false;
    drawn->makePanelKey();
    updatePointerPoll();
}

// ---- Frames -------------------------------------------------------------------------------------

QRect DrawerService::dockedFrame(const DrawerScreen &screen) const
{
    return drawerPlacement::dockedFrame(screen.visibleFrame, m_width, sideOf(m_edge));
}

QRect DrawerService::buttonFrame(const DrawerScreen &screen) const
{
    return drawerPlacement::buttonFrame(screen.visibleFrame, sideOf(m_edge), m_buttonStyle == ButtonStyle::slim, m_buttonSize,
                                        m_buttonPosition);
}

std::optional<DrawerScreen> DrawerService::railScreen() const
{
    const QList<DrawerScreen> screens = m_screens->screens();
    // Matched by name. If that screen is detached, the first one stands in, but the remembered
    // screen is kept, so the button can return when it is attached again.
    if (m_currentRailScreen) {
        // The screen as it is now: its frames may have changed since the button was placed.
        if (std::optional<DrawerScreen> attached = screenNamed(screens, m_currentRailScreen->name))
            return attached;
    }
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first();
}

std::optional<QRectF> DrawerService::validPinnedFrame()
{
    if (!pinnedFrame)
        return std::nullopt;
    if (drawerPlacement::showsEnough(*pinnedFrame, m_screens->screens()))
        return pinnedFrame;
    // A frame that no longer shows enough is dropped for good, not just for this opening, so the
    // panel does not jump back to it later.
    forgetPinnedFrame();
    return std::nullopt;
}

void DrawerService::forgetPinnedFrame()
{
    pinnedFrame.reset();
    setPinnedTop(std::nullopt);
}

void DrawerService::setRailAnchor(const std::optional<double> &anchor)
{
    if (m_railAnchor != anchor) {
        m_railAnchor = anchor;
        Q_EMIT railAnchorChanged();
    }
}

// ---- Opening and closing ------------------------------------------------------------------------

void DrawerService::open(QScreen *screen)
{
    openOn(screen ? screenNamed(m_screens->screens(), screen->name()) : std::nullopt, true);
}

void DrawerService::openOn(const std::optional<DrawerScreen> &screen, bool takesKeyboard)
{
    // Returning here keeps the query and the folder as they are when the Drawer is asked to open
    // twice.
    if (m_isOpen)
        return;
    hideHint();
    setIsSearching(false);
    setShowsTree(false);
    if (!m_query.isEmpty())
        setQuery(QString());
    // Always listed afresh: the folder may have changed while the Drawer was away.
    if (m_folder)
        loadFolder(*m_folder);
    else
        showRecents(true);
    if (isShared())
        RecentsCache::shared().refreshIfStale();

    DrawerWindows *drawn = windows();
    // Set ahead of the open flag, since needsPointerPoll reads it as soon as the Drawer counts as
    // open.
    m_withoutKeyboard = !takesKeyboard;
    setIsOpen(true);

    // Without a given screen the one under the pointer is used. If there is none either, the
    // Drawer counts as open but no panel is shown.
    const std::optional<DrawerScreen> target = screen ? screen : screenUnderPointer();
    // The button moves to the panel's screen before the anchor is worked out below, which needs
    // both on the same screen. The new screen is remembered even if no button is showing;
    // placeRail runs only when one is.
    if (target && m_showsRail && canPlaceWindows()) {
        const std::optional<DrawerScreen> rail = railScreen();
        if (!rail || rail->name != target->name) {
            m_currentRailScreen = target;
            if (drawn->railFrame())
                placeRail(*target);
        }
    }

    // Stays empty for a pinned panel, a hidden button or one without a set position, and
    // setRailAnchor then clears the anchor of the previous opening.
    std::optional<double> anchor;
    if (m_showsRail && !m_isPinned && m_buttonPosition && target && drawn) {
        const std::optional<DrawerScreen> rail = railScreen();
        const std::optional<QRect> button = drawn->railFrame();
        if (rail && rail->name == target->name && button)
            anchor = drawerPlacement::railAnchor(target->visibleFrame, *button);
    }
    setRailAnchor(anchor);

    // toAlignedRect rounds outwards to whole pixels, so a left edge at 10.4 becomes 10 and no part
    // of the pinned frame is cut off.
    const std::optional<QRectF> pinned = m_isPinned ? validPinnedFrame() : std::nullopt;
    if (target && drawn)
        drawn->showPanel(pinned ? pinned->toAlignedRect() : dockedFrame(*target), m_edge == Edge::left, takesKeyboard);
    // Has to follow setIsOpen(true): watchFolder returns without a watcher while the Drawer is
    // closed.
    watchFolder();
}

void DrawerService::close()
{
    if (!m_isOpen)
        return;
    m_withoutKeyboard = false;
    setIsOpen(false);
    // Nothing is watched while the Drawer is away.
    m_watcher.reset();
    DrawerWindows *drawn = windows();
    if (!drawn || !drawn->hasPanel())
        return;
    // The service may be gone when the slide ends, so the callback holds a QPointer and asks for
    // the windows again instead of keeping the pointer from above.
    drawn->slidePanelOut(m_edge == Edge::left, [self = QPointer(this)] {
        // Opened again meanwhile: the panel stays.
        if (self && !self->m_isOpen) {
            if (DrawerWindows *still = self->windows())
                still->orderPanelOutIfClosed();
        }
    });
}

void DrawerService::closeUnlessPinned()
{
    if (!m_isPinned)
        close();
}

// Leaves m_isPinned alone. The final close goes through closeUnlessPinned, so a panel pinned again
// while it travels to the edge stays open.
void DrawerService::unpin()
{
    forgetPinnedFrame();
    DrawerWindows *drawn = windows();
    if (!drawn || !drawn->hasPanel())
        return;
    const auto closeUnlessPinned = [self = QPointer(this)] {
        if (self)
            self->closeUnlessPinned();
    };
    // Back to the edge of the screen the panel is on, else of the button's.
    std::optional<DrawerScreen> screen;
    if (const std::optional<QRect> frame = drawn->panelFrame()) {
        for (const DrawerScreen &each : m_screens->screens()) {
            // The centre decides, so a panel lying across two screens goes back to the one that
            // holds its middle.
            if (each.frame.contains(frame->center())) {
                screen = each;
                break;
            }
        }
    }
    if (!screen)
        screen = railScreen();
    // With no screen at all there is no edge to travel to, so the panel closes at once.
    if (!screen) {
        closeUnlessPinned();
        return;
    }
    drawn->animatePanelTo(dockedFrame(*screen), closeUnlessPinned);
}

// ---- Drags out of the Drawer --------------------------------------------------------------------

void DrawerService::beginDrag()
{
    if (!m_isDragging) {
        m_isDragging = true;
        Q_EMIT isDraggingChanged();
    }
    DrawerWindows *drawn = windows();
    // The panel is faded, not closed: m_isOpen stays as it is, so endDrag can bring the panel
    // back. A pinned panel stays in view.
    if (!m_isPinned && drawn && drawn->hasPanel())
        drawn->fadePanelOut();
}

void DrawerService::endDrag(bool accepted)
{
    if (m_isDragging) {
        m_isDragging = false;
        Q_EMIT isDraggingChanged();
    }
    // beginDrag did not fade a pinned panel, so there is nothing to restore or close.
    if (m_isPinned)
        return;
    if (accepted) {
        close();
        return;
    }
    DrawerWindows *drawn = windows();
    if (drawn && drawn->hasPanel())
        drawn->restorePanel(m_isOpen);
}

// ---- The button, the screens and the pointer ----------------------------------------------------

void DrawerService::placeRail(const DrawerScreen &screen)
{
    if (DrawerWindows *drawn = windows())
        drawn->showRail(buttonFrame(screen));
}

void DrawerService::updateRail()
{
    DrawerWindows *drawn = windows();
    if (!drawn)
        return;
    // If the button is wanted but no screen is known, it is neither placed nor hidden and stays as
    // it was.
    if (m_showsRail && drawn->canPlaceWindows()) {
        if (const std::optional<DrawerScreen> screen = railScreen())
            placeRail(*screen);
    } else {
        drawn->hideRail();
    }
    // Last, and on both branches, since the need to poll depends on whether the button is shown
    // and on the number of screens.
    updatePointerPoll();
}

void DrawerService::screensChanged()
{
    updateRail();
    DrawerWindows *drawn = windows();
    if (!m_isOpen || !drawn || !drawn->hasPanel())
        return;
    const std::optional<QRect> frame = drawn->panelFrame();
    // A panel that still shows enough keeps its place. Otherwise it is docked on the button's
    // screen and the pinned frame is forgotten, as it would lead back out of view.
    if (frame && drawerPlacement::showsEnough(QRectF(*frame), m_screens->screens()))
        return;
    if (const std::optional<DrawerScreen> screen = railScreen()) {
        forgetPinnedFrame();
        drawn->setPanelFrame(dockedFrame(*screen));
    }
}

void DrawerService::pointerMoved()
{
    const std::optional<DrawerScreen> pointerScreen = screenUnderPointer();
    // Each of these makes a move pointless, so a wait already running is cancelled with it.
    if (!m_showsRail || m_isOpen || m_screens->screens().size() < 2 || !pointerScreen) {
        if (m_railMove)
            m_railMove->stop();
        m_railMoveScreen.reset();
        return;
    }
    const std::optional<DrawerScreen> rail = railScreen();
    // Coming back to the button's screen cancels the wait, so a visit elsewhere shorter than
    // kRailMoveDelay leaves the button in place.
    if (rail && rail->name == pointerScreen->name) {
        if (m_railMove)
            m_railMove->stop();
        m_railMoveScreen.reset();
        return;
    }
    // The first move onto another screen starts the wait; later moves do not restart it.
    if (m_railMove && m_railMove->isActive())
        return;
    if (!m_railMove)
        m_railMove = m_clock->makeTimer();
    m_railMoveScreen = pointerScreen->name;
    m_railMove->start(kRailMoveDelay, [this] {
        const std::optional<QString> waitedOn = std::exchange(m_railMoveScreen, std::nullopt);
        const std::optional<DrawerScreen> now = screenUnderPointer();
        // The button moves only if the pointer is still on the screen that started the wait. Going
        // from A to B and on to C within 400 ms moves nothing; the next reading on C starts a new
        // wait.
        if (!waitedOn || !now || now->name != *waitedOn || m_isOpen)
            return;
        m_currentRailScreen = now;
        if (DrawerWindows *drawn = windows(); drawn && drawn->railFrame())
            placeRail(*now);
    });
}

bool DrawerService::needsPointerPoll() const
{
    if (!windows())
        return false;
    // An open Drawer needs the poll only until it has the keyboard. A closed one needs it only to
    // let the button follow, which takes two screens.
    if (m_isOpen)
        return m_withoutKeyboard;
    return m_showsRail && canPlaceWindows() && m_screens->screens().size() >= 2;
}

void DrawerService::updatePointerPoll()
{
    if (!needsPointerPoll()) {
        if (m_pointerPoll)
            m_pointerPoll->stop();
        m_awaySince.reset();
        if (m_railMove && !m_isOpen && !m_showsRail)
            m_railMove->stop();
        return;
    }
    if (!m_pointerPoll)
        m_pointerPoll = m_clock->makeTimer();
    // A running wait is left alone, or frequent calls would keep pushing the next reading back.
    // pollPointer ends with a call to this method, which sets up the next reading while one is
    // needed.
    if (!m_pointerPoll->isActive())
        m_pointerPoll->start(kPointerPoll, [this] { pollPointer(); });
}

void DrawerService::pollPointer()
{
    DrawerWindows *drawn = windows();
    if (m_isOpen && m_withoutKeyboard && drawn) {
        if (drawn->panelHasKeyboard()) {
            // Clicked into: from now on it closes as any other panel does.
            m_withoutKeyboard = false;
            m_awaySince.reset();
        } else {
            const QPoint pointer = m_screens->pointer();
            const std::optional<QRect> panel = drawn->panelFrame();
            const std::optional<QRect> rail = drawn->railFrame();
            // The button counts as part of the panel, so resting on the tab that opened it does
            // not close it.
            if ((panel && panel->contains(pointer)) || (rail && rail->contains(pointer))) {
                m_awaySince.reset();
            } else if (!m_awaySince) {
                // The first reading outside only notes the time. If that is at 0 ms, a reading at
                // 500 ms changes nothing and one at 600 ms closes the panel; a reading inside in
                // between starts the count again.
                m_awaySince = m_clock->now();
            } else if (m_clock->now() - *m_awaySince >= kAwayClose) {
                // Cleared before closing, so the next hover-opened panel does not inherit an old
                // time and close too soon.
                m_awaySince.reset();
                close();
            }
        }
    } else {
        m_awaySince.reset();
        pointerMoved();
    }
    updatePointerPoll();
}

// ---- The hint and the slim tab ------------------------------------------------------------------

void DrawerService::hoverNormalButton(bool inside)
{
    // Every call ends the previous wait, so only an unbroken rest on the button leads to the hint.
    if (m_hintDelay)
        m_hintDelay->stop();
    if (!inside || m_buttonStyle != ButtonStyle::normal) {
        hideHint();
        return;
    }
    if (!m_hintDelay)
        m_hintDelay = m_clock->makeTimer();
    m_hintDelay->start(kHintDelay, [this] {
        DrawerWindows *drawn = windows();
        // Checked when the wait ends, as the Drawer or a menu may have opened meanwhile. The
        // button's frame is read then too, in case it has moved.
        if (m_isOpen || menuIsOpen() || !drawn)
            return;
        if (const std::optional<QRect> button = drawn->railFrame())
            drawn->showHint(*button, m_edge == Edge::left);
    });
}

bool DrawerService::hintPending() const
{
    return m_hintDelay && m_hintDelay->isActive();
}

void DrawerService::hideHint()
{
    // Stops a hint that is still waiting as well as hiding one on show; otherwise it could appear
    // after the caller wanted it gone.
    if (m_hintDelay)
        m_hintDelay->stop();
    if (DrawerWindows *drawn = windows())
        drawn->hideHint();
}

void DrawerService::hoverSlimTab(bool inside, std::function<void()> action)
{
    // Leaving the tab cancels the wait, so passing over it for less than kSlimRest opens nothing.
    if (m_slimRest)
        m_slimRest->stop();
    if (!inside || m_buttonStyle != ButtonStyle::slim)
        return;
    if (!m_slimRest)
        m_slimRest = m_clock->makeTimer();
    m_slimRest->start(kSlimRest, [this, action = std::move(action)] {
        // A held button is a drag over the tab, which the tab's drop handles.
        if (m_isOpen || menuIsOpen() || m_screens->isButtonDown())
            return;
        // A given action replaces the default, which opens on the button's screen without the
        // keyboard and so leaves the closing to pollPointer.
        if (action)
            action();
        else
            openOn(railScreen(), false);
    });
}

// ---- The introduction ---------------------------------------------------------------------------

void DrawerService::noteDragOut()
{
    // The person already has the button.
    if (m_showsRail && canPlaceWindows())
        return;
    platform::DefaultsStore &store = defaults();
    if (store.boolValue(kMentionedKey).value_or(false))
        return;
    // A missing count reads as 0, so the first drag stores 1 and the second 2, both returning
    // below; the third stores 3 and goes on to the notice.
    const qint64 count = store.intValue(kDragsOutKey).value_or(0) + 1;
    store.setInt(kDragsOutKey, count);
    if (count < kDragsBeforeMention)
        return;
    // Stored before the notice is built, so it is introduced once only. A service that is not the
    // shared one records this too, but shows nothing.
    store.setBool(kMentionedKey, true);
    if (!isShared())
        return;

    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::accent;
    notice.symbol = QStringLiteral("sidebar.right");
    notice.title = QCoreApplication::translate("DrawerService", "Grab files without leaving the app you are in",
                                               "Island notice introducing the Drawer");
    if (hotkeysAvailable()) {
        QString shortcut;
        if (const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::globalDrawer))
            shortcut = binding->displayParts().join(QLatin1Char('+'));
        notice.subtitle = QCoreApplication::translate("DrawerService", "Press %1 in any app to slide in your recent files.",
                                                      "Island notice introducing the Drawer; the placeholder is its shortcut")
                              .arg(shortcut);
    } else {
        notice.subtitle = QCoreApplication::translate(
            "DrawerService",
            "Bind \u201cwrenfold --command global.drawer\u201d to a key in your desktop\u2019s keyboard settings to slide in your "
            "recent files.",
            "Island notice introducing the Drawer where the app cannot take a key of its own");
    }
    // The offer to keep the button appears only where the app can place windows; elsewhere the
    // notice has just the dismiss button.
    if (canPlaceWindows()) {
        notice.primary = IslandNoticeService::Action{
            QCoreApplication::translate("DrawerService", "Keep at Edge",
                                        "Island notice button: keep the Drawer's button at the screen edge"),
            [self = QPointer(this)] {
                // The notice can outlive the service, so its button does nothing once the service
                // is gone.
                if (self)
                    self->keepButtonAtEdge();
            }};
    }
    // The id is copied into the action, so the button dismisses this very notice and not a later
    // one.
    notice.secondary = IslandNoticeService::Action{
        QCoreApplication::translate("DrawerService", "Got It", "Island notice button: dismiss"),
        [id = notice.id] { IslandNoticeService::shared().dismissNotice(id); }};
    notice.autoDismiss = 20;
    IslandNoticeService::shared().show(notice);
}

void DrawerService::keepButtonAtEdge()
{
    setShowsRail(true);
    IslandNoticeService::shared().dismissNotice();
}

} // namespace wf
