#pragma once

#include "drawer/DrawerWindows.h"

#include <functional>

#include <memory>

class QWindow;

namespace wf {

class DrawerPanel;
class DrawerRailHint;
class DrawerRailPanel;
class DrawerService;

/// The Drawer's real windows: its panel, its button at the screen edge and the hint beside
/// the button, each made on first need and kept. Installed by the app at start, they serve the
/// shared Drawer, and the next one after a test has made it anew. GUI thread.
class DrawerPanelWindows final : public DrawerWindows
{
public:
    explicit DrawerPanelWindows(DrawerService &service);

    /// Makes the shared Drawer's windows and installs them, with how the panel is activated
    /// (the activation token of the request being served) and whether global hotkeys work.
    /// Once, at start; the windows live as long as the process.
    static void install(std::function<void(QWindow *)> activate, std::function<bool()> hotkeysAvailable);
    ~DrawerPanelWindows() override;

    bool canPlaceWindows() const override;

    void showPanel(const QRect &frame, bool leftEdge, bool takesKeyboard) override;
    void slidePanelOut(bool leftEdge, std::function<void()> completion) override;
    void orderPanelOutIfClosed() override;
    void animatePanelTo(const QRect &frame, std::function<void()> completion) override;
    void setPanelFrame(const QRect &frame) override;
    void fadePanelOut() override;
    void restorePanel(bool makeKey) override;
    void makePanelKey() override;
    bool hasPanel() const override;
    bool panelHasKeyboard() const override;
    std::optional<QRect> panelFrame() const override;
    platform::UndoManager *undoManager() const override;
    void previewWillShow() override;
    void sharedDrawerEnding() override;

    void showRail(const QRect &frame) override;
    void hideRail() override;
    std::optional<QRect> railFrame() const override;
    void showHint(const QRect &beside, bool leftEdge) override;
    void hideHint() override;

    /// The windows once made; none before.
    DrawerPanel *panel() const { return m_panel; }
    DrawerRailPanel *rail() const { return m_rail; }
    DrawerRailHint *hint() const { return m_hint; }

private:
    DrawerPanel &ensurePanel();
    /// The Drawer the windows are made for: the shared one at the time.
    DrawerService &service();

    DrawerService *m_service = nullptr;
    DrawerPanel *m_panel = nullptr;
    DrawerRailPanel *m_rail = nullptr;
    DrawerRailHint *m_hint = nullptr;
    bool m_followsPreview = false;
};

} // namespace wf
