#pragma once

// Drawer windows that keep what the service asked of them, for tests of the service alone.

#include "drawer/DrawerWindows.h"
#include "platform/UndoManager.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wf::test {

inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class RecordingDrawerWindows final : public DrawerWindows
{
public:
    /// Each call in order: "showPanel 1520,32 400x1048 right key", "slideOut", "orderOut",
    /// "animateTo …", "setFrame …", "fadeOut", "restore key", "makeKey", "showRail …",
    /// "hideRail", "showHint …", "hideHint".
    QStringList calls;
    bool placeWindows = true;
    bool panelKey = false;
    std::optional<QRect> panel;
    std::optional<QRect> rail;
    /// The completions of the slides out and of the moves, not run until a test runs them.
    QList<std::function<void()>> slideCompletions;
    QList<std::function<void()>> moveCompletions;
    std::unique_ptr<platform::UndoManager> undo;

    QStringList take() { return std::exchange(calls, {}); }

    bool canPlaceWindows() const override { return placeWindows; }
    void showPanel(const QRect &frame, bool leftEdge, bool takesKeyboard) override
    {
        panel = frame;
        panelKey = takesKeyboard;
        if (!undo)
            undo = std::make_unique<platform::UndoManager>();
        calls << QStringLiteral("showPanel %1 %2%3").arg(rectText(frame), leftEdge ? QStringLiteral("left") : QStringLiteral("right"),
                                                       takesKeyboard ? QStringLiteral(" key") : QString());
    }
    void slidePanelOut(bool, std::function<void()> completion) override
    {
        calls << QStringLiteral("slideOut");
        slideCompletions.append(std::move(completion));
    }
    void orderPanelOutIfClosed() override
    {
        calls << QStringLiteral("orderOut");
        panelKey = false;
    }
    void animatePanelTo(const QRect &frame, std::function<void()> completion) override
    {
        calls << QStringLiteral("animateTo ") + rectText(frame);
        panel = frame;
        moveCompletions.append(std::move(completion));
    }
    void setPanelFrame(const QRect &frame) override
    {
        calls << QStringLiteral("setFrame ") + rectText(frame);
        panel = frame;
    }
    void fadePanelOut() override { calls << QStringLiteral("fadeOut"); }
    void restorePanel(bool makeKey) override
    {
        calls << (makeKey ? QStringLiteral("restore key") : QStringLiteral("restore"));
        panelKey = panelKey || makeKey;
    }
    void makePanelKey() override
    {
        calls << QStringLiteral("makeKey");
        panelKey = true;
    }
    bool hasPanel() const override { return panel.has_value(); }
    bool panelHasKeyboard() const override { return panelKey; }
    std::optional<QRect> panelFrame() const override { return panel; }
    platform::UndoManager *undoManager() const override { return undo.get(); }

    void showRail(const QRect &frame) override
    {
        rail = frame;
        calls << QStringLiteral("showRail ") + rectText(frame);
    }
    void hideRail() override
    {
        rail.reset();
        calls << QStringLiteral("hideRail");
    }
    std::optional<QRect> railFrame() const override { return rail; }
    void showHint(const QRect &beside, bool leftEdge) override
    {
        calls << QStringLiteral("showHint %1 %2").arg(rectText(beside), leftEdge ? QStringLiteral("left") : QStringLiteral("right"));
    }
    void hideHint() override { calls << QStringLiteral("hideHint"); }
};

} // namespace wf::test
