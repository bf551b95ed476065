// The window changes a command makes (sidebar, preview, terminal panel, pane count, pane
// layout) move over 0.18 s ease-in-out and end where the same change made at once lays the
// window out; a second command mid-way turns the move round where it is; a window restored or
// given a stored arrangement takes its places at once.

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "inspect/widgets/PreviewPanel.h"
#include "model/RawValue.h"
#include "platform/DefaultsStore.h"
#include "sidebar/widgets/SidebarView.h"
#include "terminal/widgets/TerminalPanel.h"
#include "ui/WindowMotion.h"
#include "ui/widgets/PartMotion.h"
#include "window/PaneSlot.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/EdgeTransition.h"
#include "window/widgets/MultiPaneSplitCoordinator.h"
#include "window/widgets/MultiPaneSplitView.h"
#include "window/widgets/PaneKnobs.h"
#include "window/widgets/PaneArrangementMotion.h"
#include "window/widgets/PaneView.h"
#include "window/widgets/WindowFocusCycle.h"
#include "workspaces/WorkspacesService.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtCore/QVariantAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace wf::test {
namespace {

const QString kTerminalKey = QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal");

class WindowMotionTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        tree.file(QStringLiteral("a/one.txt"), "1");
        tree.file(QStringLiteral("a/two.txt"), "2");
        defaults.setBool(kTerminalKey, true);
    }
};

/// The pane views the window shows, by the index of their slot.
std::map<int, PaneView *> shownPanes(ContentView &view)
{
    std::map<int, PaneView *> panes;
    const QList<PaneSlot *> &slots = view.app()->panes();
    for (PaneView *pane : view.findChildren<PaneView *>()) {
        if (!pane->isVisibleTo(&view))
            continue;
        PaneSlot *slot = pane->slot() ? pane->slot() : slots.value(view.app()->focusedPaneIndex());
        panes[int(slots.indexOf(slot))] = pane;
    }
    return panes;
}

QRect inView(ContentView &view, const QWidget *widget)
{
    return widget && widget->isVisibleTo(&view) ? QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size()) : QRect();
}

/// Where every part of the window that these changes move stands.
std::map<QString, QRect> layoutOf(ContentView &view)
{
    std::map<QString, QRect> parts;
    parts[QStringLiteral("pane area")] = inView(view, view.paneArea());
    parts[QStringLiteral("sidebar")] = inView(view, view.sidebar());
    for (const auto &[index, pane] : shownPanes(view)) {
        const QString n = QString::number(index);
        parts[QStringLiteral("pane ") + n] = inView(view, pane);
        parts[QStringLiteral("content ") + n] = inView(view, pane->browserView());
        parts[QStringLiteral("preview ") + n] = inView(view, pane->sidePreview());
        parts[QStringLiteral("terminal ") + n] = inView(view, pane->terminalPanel());
    }
    return parts;
}

std::string describe(const std::map<QString, QRect> &parts)
{
    std::string text;
    for (const auto &[name, rect] : parts)
        text += QStringLiteral("%1: %2,%3 %4x%5\n").arg(name).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
    return text;
}

/// `twin`, once its title row has taken the height its toolbar asks for (a request of its own
/// that comes after the first layout), stands as `view` does.
void expectSameLayout(ContentView &view, ContentView &twin)
{
    waitUntil([&] { return layoutOf(view) == layoutOf(twin); }, 10000);
    EXPECT_EQ(describe(layoutOf(view)), describe(layoutOf(twin)));
}

/// Nothing in the window moves any more, and what left is gone.
bool atRest(ContentView &view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (PaneArrangementMotion::of(&view))
        return false;
    for (QObject *object : view.findChildren<QObject *>()) {
        if (const auto *edge = qobject_cast<EdgeTransition *>(object); edge && edge->isMoving())
            return false;
        if (const auto *part = dynamic_cast<PartMotion *>(object); part && part->animation()->state() == QAbstractAnimation::Running)
            return false;
    }
    return true;
}

/// A second window given the first one's arrangement before it is shown: the layout the
/// change gives at once.
struct InstantTwin {
    AppState app;
    ContentView view;

    InstantTwin(const QUrl &folder, const AppState &like, QSize size)
        : app(folder)
        , view((arrange(like), &app))
    {
        view.resize(size);
        view.show();
    }
    void arrange(const AppState &like)
    {
        app.setSidebarVisible(like.sidebarVisible());
        app.setPaneLayout(like.paneLayout());
        for (qsizetype i = 0; i < like.panes().size() && i < app.panes().size(); ++i) {
            app.panes()[i]->browser()->setShowPreview(like.panes()[i]->browser()->showPreview());
            app.panes()[i]->setTerminal(like.panes()[i]->terminal());
        }
    }
};

struct Case {
    const char *name;
    CommandID command;
    /// Sets the window up before it is shown.
    std::function<void(AppState &)> prepare;
    /// The animation that carries the change, once it runs.
    std::function<QVariantAnimation *(ContentView &)> motion;
    /// The length that moves: read from the moving parts while they move, from the window's
    /// parts at rest.
    std::function<int(ContentView &)> measure;
};

PaneView *firstPane(ContentView &view)
{
    const std::map<int, PaneView *> panes = shownPanes(view);
    return panes.empty() ? nullptr : panes.begin()->second;
}

QVariantAnimation *partMotionOf(const QWidget *part)
{
    const PartMotion *motion = PartMotion::of(part);
    return motion ? motion->animation() : nullptr;
}

QVariantAnimation *paneMotionOf(ContentView &view)
{
    const PaneArrangementMotion *motion = PaneArrangementMotion::of(&view);
    return motion && !motion->departing() ? motion->animation() : nullptr;
}

/// Pane `index`'s rectangle: as drawn while the panes move, where it stands at rest.
QRect paneRect(ContentView &view, int index)
{
    const PaneSlot *slot = view.app()->panes().value(index);
    if (const PaneArrangementMotion *motion = PaneArrangementMotion::of(&view))
        return motion->currentRect(slot);
    const auto panes = shownPanes(view);
    const auto it = panes.find(index);
    return it == panes.end() ? QRect() : inView(view, it->second);
}

const Case kCases[] = {
    {"sidebar", CommandID::toggleSidebar, [](AppState &) {},
     [](ContentView &view) {
         auto *edge = view.sidebar()->findChild<EdgeTransition *>(QString(), Qt::FindDirectChildrenOnly);
         return edge && edge->isMoving() ? edge->findChild<QVariantAnimation *>() : nullptr;
     },
     [](ContentView &view) { return view.paneArea()->x(); }},
    {"preview", CommandID::togglePreview, [](AppState &) {},
     [](ContentView &view) {
         const PaneView *pane = firstPane(view);
         return pane ? partMotionOf(pane->sidePreview()) : nullptr;
     },
     [](ContentView &view) { return firstPane(view)->browserView()->width(); }},
    {"terminal", CommandID::toggleTerminal, [](AppState &) {},
     [](ContentView &view) {
         const PaneView *pane = firstPane(view);
         return pane ? partMotionOf(pane->terminalPanel()) : nullptr;
     },
     [](ContentView &view) { return firstPane(view)->browserView()->height(); }},
    {"pane count", CommandID::paneCount2, [](AppState &) {}, paneMotionOf,
     [](ContentView &view) { return paneRect(view, 0).width(); }},
    {"pane layout", CommandID::cyclePaneLayout, [](AppState &app) { app.setPaneLayout(PaneLayout::row2); }, paneMotionOf,
     [](ContentView &view) { return paneRect(view, 1).y(); }},
};

TEST_F(WindowMotionTest, EachCommandsChangeMovesAlongTheCurveAndEndsWhereTheInstantChangeLaysItOut)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        AppState app(folder());
        c.prepare(app);
        ContentView view(&app);
        view.resize(1200, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
        const int start = c.measure(view);

        CommandContext(&app).perform(c.command);
        QVariantAnimation *animation = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (animation = c.motion(view)) != nullptr; }, 10000)) << "no move started";
        EXPECT_EQ(animation->duration(), WindowMotion::durationMs);
        EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
        // The model changed at once; the window's parts follow the curve. Set to a time, the
        // move lays the window out for it before anything else runs.
        const QPointer<QVariantAnimation> moving(animation);
        std::vector<std::pair<double, int>> samples;
        for (const int ms : {45, 90, 135}) {
            ASSERT_TRUE(moving);
            ASSERT_EQ(moving->state(), QAbstractAnimation::Running);
            moving->setCurrentTime(ms);
            samples.emplace_back(WindowMotion::eased(ms / 180.0), c.measure(view));
        }
        ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
        const int end = c.measure(view);
        EXPECT_NE(start, end);
        for (const auto &[share, measured] : samples)
            EXPECT_NEAR(measured, start + (end - start) * share, 1.5) << "at share " << share << " from " << start << " to " << end;

        InstantTwin twin(folder(), app, view.size());
        expectSameLayout(view, twin.view);
    }
}

TEST_F(WindowMotionTest, APanelAskedBackMidWayTurnsRoundWhereItIs)
{
    struct Panel {
        const char *name;
        CommandID command;
        std::function<QWidget *(PaneView &)> shown;
        std::function<int(PaneView &)> measure;
    };
    const Panel panels[] = {
        {"preview", CommandID::togglePreview, [](PaneView &pane) -> QWidget * { return pane.sidePreview(); },
         [](PaneView &pane) { return pane.browserView()->width(); }},
        {"terminal", CommandID::toggleTerminal, [](PaneView &pane) -> QWidget * { return pane.terminalPanel(); },
         [](PaneView &pane) { return pane.browserView()->height(); }},
    };
    for (const Panel &p : panels) {
        SCOPED_TRACE(p.name);
        AppState app(folder());
        ContentView view(&app);
        view.resize(1200, 700);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
        PaneView &pane = *firstPane(view);
        const int hidden = p.measure(pane);
        const CommandContext commands(&app);

        commands.perform(p.command);
        const QPointer<QWidget> panel = p.shown(pane);
        ASSERT_TRUE(panel);
        PartMotion::of(panel)->animation()->setCurrentTime(90);
        const int midway = p.measure(pane);
        ASSERT_LT(midway, hidden);

        // Hidden again half-way in: the same panel goes back from where it is.
        commands.perform(p.command);
        EXPECT_FALSE(p.shown(pane)) << "hidden for the window at once";
        ASSERT_TRUE(panel);
        EXPECT_NEAR(p.measure(pane), midway, 1);
        QVariantAnimation *back = PartMotion::of(panel)->animation();
        EXPECT_EQ(back->duration(), WindowMotion::durationMs / 2) << "the half of the way left";
        back->setCurrentTime(45);
        const int quarter = p.measure(pane);
        EXPECT_GT(quarter, midway);
        EXPECT_LT(quarter, hidden);

        // And shown again before it is gone: still the same panel, on from there.
        commands.perform(p.command);
        EXPECT_EQ(p.shown(pane), panel.data());
        EXPECT_NEAR(p.measure(pane), quarter, 1);
        ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
        EXPECT_EQ(p.shown(pane), panel.data());

        InstantTwin twin(folder(), app, view.size());
        expectSameLayout(view, twin.view);
    }
}

TEST_F(WindowMotionTest, PanesAskedBackMidWayTurnRoundWhereTheyAreAndEndWhereTheLastCommandAsked)
{
    AppState app(folder());
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
    const QRect whole = paneRect(view, 0);
    const CommandContext commands(&app);

    commands.perform(CommandID::paneCount2);
    EXPECT_EQ(app.panes().size(), 2);
    QVariantAnimation *animation = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (animation = paneMotionOf(view)) != nullptr; }, 10000));
    // The panes stand at their new places at once; only their pictures move.
    EXPECT_EQ(shownPanes(view).size(), 2u);
    EXPECT_TRUE(PaneArrangementMotion::of(&view)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(PaneArrangementMotion::of(&view)->focusPolicy(), Qt::NoFocus);
    animation->setCurrentTime(90);
    const QRect midway = paneRect(view, 0);
    EXPECT_LT(midway.width(), whole.width());

    commands.perform(CommandID::paneCount1);
    EXPECT_EQ(app.panes().size(), 1);
    EXPECT_EQ(paneRect(view, 0), midway) << "no jump when turned round";
    ASSERT_TRUE(waitUntil([&] { return paneMotionOf(view) != nullptr; }, 10000));
    EXPECT_EQ(paneRect(view, 0), midway);
    paneMotionOf(view)->setCurrentTime(90);
    EXPECT_GT(paneRect(view, 0).width(), midway.width());
    ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
    EXPECT_EQ(paneRect(view, 0), whole);

    InstantTwin twin(folder(), app, view.size());
    expectSameLayout(view, twin.view);
}

TEST_F(WindowMotionTest, TheDividerKnobMovesThePanesToTheOtherArrangement)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row2);
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
    ASSERT_TRUE(view.splitView());
    SplitDividerKnob *knob = view.splitView()->coordinator()->dividerKnob();
    ASSERT_TRUE(knob);
    const QRect before = paneRect(view, 1);

    knob->onToggle();
    EXPECT_EQ(app.paneLayout(), PaneLayout::stack2);
    QVariantAnimation *animation = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (animation = paneMotionOf(view)) != nullptr; }, 10000));
    EXPECT_EQ(animation->duration(), WindowMotion::durationMs);
    animation->setCurrentTime(90);
    const QRect midway = paneRect(view, 1);
    ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
    const QRect after = paneRect(view, 1);
    EXPECT_NEAR(midway.y(), (before.y() + after.y()) / 2.0, 1.5);
    EXPECT_NEAR(midway.x(), (before.x() + after.x()) / 2.0, 1.5);

    InstantTwin twin(folder(), app, view.size());
    expectSameLayout(view, twin.view);
}

/// The widgets Tab reaches in one walk round the window and more.
QList<QWidget *> tabWalk(ContentView &view)
{
    QList<QWidget *> reached;
    for (int i = 0; i < 80; ++i) {
        if (!WindowFocusCycle::moveTab(&view, true))
            break;
        reached.append(QApplication::focusWidget());
    }
    return reached;
}

TEST_F(WindowMotionTest, TabReachesAPanelAsSoonAsItIsShownAndNeverOnceItIsHidden)
{
    AppState app(folder());
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return atRest(view); }, 10000));
    PaneView &pane = *firstPane(view);
    const CommandContext commands(&app);
    const auto inside = [](const QWidget *part, const QList<QWidget *> &widgets) {
        return std::ranges::any_of(widgets, [&](const QWidget *widget) { return widget && part->isAncestorOf(widget); });
    };

    commands.perform(CommandID::toggleTerminal);
    const QPointer<TerminalPanel> terminal = pane.terminalPanel();
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(PartMotion::of(terminal));
    // Held half-way for the walk.
    PartMotion::of(terminal)->animation()->pause();
    EXPECT_TRUE(inside(terminal, tabWalk(view))) << "reachable while it moves in";
    PartMotion::of(terminal)->animation()->resume();

    // The keyboard in the panel as it is hidden: it goes back to the folder content, and the
    // walk never enters the panel on its way out.
    ASSERT_TRUE(waitUntil([&] {
        WindowFocusCycle::moveTab(&view, true);
        return terminal->isAncestorOf(QApplication::focusWidget());
    }, 10000));
    commands.perform(CommandID::toggleTerminal);
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(PartMotion::of(terminal));
    PartMotion::of(terminal)->animation()->pause();
    EXPECT_FALSE(terminal->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(pane.isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(terminal->isVisible()) << "still on its way out";
    EXPECT_FALSE(inside(terminal, tabWalk(view)));
    PartMotion::of(terminal)->animation()->resume();
    ASSERT_TRUE(waitUntil([&] { return atRest(view) && !terminal; }, 10000));
}

TEST_F(WindowMotionTest, ARestoredWindowAndAnAppliedWorkspaceTakeTheirPlacesAtOnce)
{
    // Restored at start: everything stands in place from the first layout.
    AppState app(folder());
    app.setSidebarVisible(false);
    app.setPaneLayout(PaneLayout::row2);
    app.panes().at(0)->browser()->setShowPreview(true);
    app.panes().at(1)->setTerminal(TerminalDock{true, 200});
    ContentView view(&app);
    // Wide enough for a side preview in either pane.
    view.resize(1600, 700);
    view.show();
    EXPECT_TRUE(atRest(view)) << "nothing moves as the window opens";
    const auto panes = shownPanes(view);
    ASSERT_EQ(panes.size(), 2u);
    ASSERT_TRUE(panes.at(0)->sidePreview());
    EXPECT_FALSE(PartMotion::of(panes.at(0)->sidePreview()));
    ASSERT_TRUE(panes.at(1)->terminalPanel());
    EXPECT_FALSE(PartMotion::of(panes.at(1)->terminalPanel()));

    // A workspace applied to the open window: its panes and previews are there at once.
    WorkspacesService::Workspace workspace;
    workspace.id = QStringLiteral("motion-test");
    workspace.name = QStringLiteral("Motion");
    workspace.urls = {folder().toString()};
    workspace.paneLayout = rawValue(PaneLayout::row3);
    workspace.showsPreview = false;
    app.applyWorkspace(workspace);
    ASSERT_EQ(app.paneLayout(), PaneLayout::row3);
    EXPECT_TRUE(atRest(view)) << describe(layoutOf(view));

    // A resize moves nothing either.
    view.resize(1000, 700);
    EXPECT_TRUE(atRest(view));
}

} // namespace
} // namespace wf::test
