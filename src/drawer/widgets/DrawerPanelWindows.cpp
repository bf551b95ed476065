#include "drawer/widgets/DrawerPanelWindows.h"

#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerPanel.h"
#include "drawer/widgets/DrawerRail.h"
#include "inspect/QuickLookCoordinator.h"
#include "inspect/widgets/QuickLookWindow.h"
#include "platform/WindowSystem.h"

#include <QtGui/QWindow>

#include <utility>

namespace wf {

DrawerPanelWindows::DrawerPanelWindows(DrawerService &service)
    : m_service(&service)
{
}

DrawerService &DrawerPanelWindows::service()
{
    if (!m_service)
        m_service = &DrawerService::shared();
    return *m_service;
}

void DrawerPanelWindows::sharedDrawerEnding()
{
    // The windows hold the Drawer they were made for: none may outlive it.
    delete std::exchange(m_panel, nullptr);
    delete std::exchange(m_rail, nullptr);
    delete std::exchange(m_hint, nullptr);
    m_service = nullptr;
}

void DrawerPanelWindows::install(std::function<void(QWindow *)> activate, std::function<bool()> hotkeysAvailable)
{
    DrawerPanel::setActivation(std::move(activate));
    DrawerService::setHotkeysAvailable(std::move(hotkeysAvailable));
    // Never destroyed: the shared Drawer outlives the application object. Made again only for
    // a shared Drawer made again (tests), which the windows made before do not drive.
    static DrawerPanelWindows *windows = nullptr;
    static quint64 madeFor = 0;
    if (!windows || madeFor != DrawerService::sharedGeneration()) {
        windows = new DrawerPanelWindows(DrawerService::shared());
        madeFor = DrawerService::sharedGeneration();
    }
    DrawerService::installWindows(windows);
}

DrawerPanelWindows::~DrawerPanelWindows()
{
    delete m_panel;
    delete m_rail;
    delete m_hint;
}

bool DrawerPanelWindows::canPlaceWindows() const
{
    return platform::canPlaceWindows();
}

DrawerPanel &DrawerPanelWindows::ensurePanel()
{
    if (!m_panel)
        m_panel = new DrawerPanel(service());
    return *m_panel;
}

void DrawerPanelWindows::showPanel(const QRect &frame, bool leftEdge, bool takesKeyboard)
{
    ensurePanel().showAt(frame, leftEdge, takesKeyboard);
}

void DrawerPanelWindows::slidePanelOut(bool leftEdge, std::function<void()> completion)
{
    if (!m_panel) {
        if (completion)
            completion();
        return;
    }
    m_panel->takeMouse();
    m_panel->slide(false, leftEdge, std::move(completion));
}

void DrawerPanelWindows::orderPanelOutIfClosed()
{
    if (m_panel)
        m_panel->orderOutIfClosed();
}

void DrawerPanelWindows::animatePanelTo(const QRect &frame, std::function<void()> completion)
{
    if (m_panel)
        m_panel->animateTo(frame, std::move(completion));
    else if (completion)
        completion();
}

void DrawerPanelWindows::setPanelFrame(const QRect &frame)
{
    if (m_panel)
        m_panel->setGeometry(frame);
}

void DrawerPanelWindows::fadePanelOut()
{
    if (m_panel)
        m_panel->fadeOut();
}

void DrawerPanelWindows::restorePanel(bool makeKey)
{
    if (m_panel)
        m_panel->restoreAfterDrag(makeKey);
}

void DrawerPanelWindows::makePanelKey()
{
    if (m_panel && m_panel->isVisible())
        m_panel->makeKey();
}

bool DrawerPanelWindows::hasPanel() const
{
    return m_panel != nullptr;
}

bool DrawerPanelWindows::panelHasKeyboard() const
{
    return m_panel && m_panel->isActiveWindow();
}

std::optional<QRect> DrawerPanelWindows::panelFrame() const
{
    if (!m_panel)
        return std::nullopt;
    return m_panel->geometry();
}

platform::UndoManager *DrawerPanelWindows::undoManager() const
{
    return m_panel ? &m_panel->undoManager() : nullptr;
}

void DrawerPanelWindows::previewWillShow()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    QuickLookWindow &preview = QuickLookWindow::shared();
    preview.winId();
    // Transient for the panel, the window manager keeps the preview above it.
    preview.windowHandle()->setTransientParent(m_panel->windowHandle());
    if (m_followsPreview)
        return;
    m_followsPreview = true;
    // Once closed it is an ordinary window again, for previews from the browser windows.
    QObject::connect(&QuickLookCoordinator::shared(), &QuickLookCoordinator::closed, &preview, [] {
        if (QWindow *window = QuickLookWindow::shared().windowHandle())
            window->setTransientParent(nullptr);
    });
}

void DrawerPanelWindows::showRail(const QRect &frame)
{
    if (!m_rail)
        m_rail = new DrawerRailPanel(service());
    m_rail->setGeometry(frame);
    m_rail->show();
    m_rail->raise();
}

void DrawerPanelWindows::hideRail()
{
    if (m_rail)
        m_rail->hide();
}

std::optional<QRect> DrawerPanelWindows::railFrame() const
{
    if (!m_rail || !m_rail->isVisible())
        return std::nullopt;
    return m_rail->geometry();
}

void DrawerPanelWindows::showHint(const QRect &beside, bool leftEdge)
{
    if (!m_hint)
        m_hint = new DrawerRailHint;
    m_hint->showBeside(beside, leftEdge);
}

void DrawerPanelWindows::hideHint()
{
    if (m_hint)
        m_hint->fadeAway();
}

} // namespace wf
