#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/TestSupport.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

/// A window state that counts how often the registry asked it to apply its workspace.
class CountingState : public AppState
{
public:
    int visibilityApplied = 0;
    void applyWorkspaceServerVisibility() override { ++visibilityApplied; }
};

/// A shown top-level widget with its state and its tab panes.
struct TestWindow {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    std::unique_ptr<CountingState> state = std::make_unique<CountingState>();
    std::vector<std::unique_ptr<BrowserState>> tabs;
    WindowEntry *entry = nullptr;

    BrowserState *tab(int i) const { return tabs.at(size_t(i)).get(); }
    QWindow *window() const { return widget->windowHandle(); }
};

class WindowRegistryTest : public ::testing::Test
{
protected:
    WindowRegistry &registry = WindowRegistry::shared();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(100s);

    void SetUp() override { registry.setTimeSourceForTesting(clock); }
    void TearDown() override
    {
        const QList<WindowEntry *> entries = registry.windows();
        for (const WindowEntry *entry : entries)
            registry.unregister(entry->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        registry.setTimeSourceForTesting(nullptr);
    }

    /// Opens and registers a window whose tabs show `paths`, the tab at `active` active.
    std::unique_ptr<TestWindow> open(const QStringList &paths = {QStringLiteral("/tmp")}, int active = 0)
    {
        auto window = std::make_unique<TestWindow>();
        QList<BrowserState *> tabs;
        for (const QString &path : paths) {
            window->tabs.push_back(std::make_unique<BrowserState>(platform::fileUrl(path)));
            tabs << window->tabs.back().get();
        }
        window->state->setTabs(tabs);
        window->state->setActiveTabID(window->tab(active)->id());
        window->widget->resize(200, 100);
        window->widget->show();
        clock->advanceBy(1s);
        window->entry = registry.registerWindow(window->window(), window->state.get());
        return window;
    }

    void focus(const TestWindow &window)
    {
        clock->advanceBy(1s);
        registry.noteFocused(window.entry->id());
    }

    WindowEntry *mostRecent() const { return registry.focusOrder().value(0); }
};

TEST_F(WindowRegistryTest, EntriesKeepRegistrationOrderAndLookUpByStateAndWorkspace)
{
    QSignalSpy changes(&registry, &WindowRegistry::windowsChanged);
    auto a = open();
    auto b = open();
    auto c = open();
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(registry.windows(), (QList<WindowEntry *>{a->entry, b->entry, c->entry}));
    EXPECT_NE(a->entry->id(), b->entry->id());

    focus(*a);
    EXPECT_EQ(registry.windows(), (QList<WindowEntry *>{a->entry, b->entry, c->entry})) << "focus never reorders";
    EXPECT_EQ(registry.focusOrder(), (QList<WindowEntry *>{a->entry, c->entry, b->entry}));

    EXPECT_EQ(registry.entryFor(b->state.get()), b->entry);
    AppState stranger;
    EXPECT_EQ(registry.entryFor(&stranger), nullptr) << "states are compared by identity";

    // The first live window showing the workspace; a closing one (its window already gone)
    // does not count even though its state still names the workspace.
    a->state->setActiveWorkspaceID(QStringLiteral("work"));
    c->state->setActiveWorkspaceID(QStringLiteral("work"));
    EXPECT_EQ(registry.entryForWorkspaceID(QStringLiteral("work")), a->entry);
    a->widget.reset();
    EXPECT_EQ(a->entry->window(), nullptr);
    EXPECT_EQ(registry.entryForWorkspaceID(QStringLiteral("work")), c->entry);
    EXPECT_EQ(registry.entryForWorkspaceID(QStringLiteral("play")), nullptr);

    registry.unregister(QUuid::createUuid());
    EXPECT_EQ(changes.count(), 3) << "an unknown id removes nothing";
    registry.unregister(b->entry->id());
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(registry.windows(), (QList<WindowEntry *>{a->entry, c->entry}));
}

TEST_F(WindowRegistryTest, FocusStampsOnceAndAppliesTheWorkspaceOfALiveState)
{
    auto a = open();
    QSignalSpy stamps(a->entry, &WindowEntry::lastFocusedAtChanged);
    focus(*a);
    EXPECT_EQ(a->entry->lastFocusedAt(), clock->now());
    EXPECT_EQ(stamps.count(), 1);
    EXPECT_EQ(a->state->visibilityApplied, 1);

    a->entry->setLastFocusedAt(a->entry->lastFocusedAt());
    EXPECT_EQ(stamps.count(), 1) << "an equal write emits nothing";

    // A gone state: the stamp still lands, nothing is asked of the state.
    a->state.reset();
    focus(*a);
    EXPECT_EQ(a->entry->lastFocusedAt(), clock->now());
    registry.noteFocused(QUuid::createUuid()); // unknown: nothing
}

TEST_F(WindowRegistryTest, NextAndPreviousWindowFollowTheFocusOrder)
{
    {
        SCOPED_TRACE("one window");
        auto only = open();
        const auto before = only->entry->lastFocusedAt();
        clock->advanceBy(1s);
        registry.cycleWindows(true);
        registry.cycleWindows(false);
        EXPECT_EQ(only->entry->lastFocusedAt(), before);
        registry.unregister(only->entry->id());
    }

    struct Case {
        const char *name;
        bool forward;
        QList<char> expected; // the most recent window after each press
    };
    const Case cases[] = {
        {"Next toggles between the two most recent", true, {'B', 'A', 'B'}},
        {"Previous walks from the least recent", false, {'C', 'B', 'A', 'C'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto a = open({QStringLiteral("/tmp/a1"), QStringLiteral("/tmp/a2")}, 1);
        auto b = open();
        auto cw = open();
        focus(*cw);
        focus(*b);
        focus(*a);
        const std::map<WindowEntry *, char> names{{a->entry, 'A'}, {b->entry, 'B'}, {cw->entry, 'C'}};
        for (char expected : c.expected) {
            clock->advanceBy(1s);
            registry.cycleWindows(c.forward);
            EXPECT_EQ(names.at(mostRecent()), expected);
            EXPECT_EQ(mostRecent()->lastFocusedAt(), clock->now()) << "stamped at once";
        }
        // The chosen window's active tab stays selected.
        EXPECT_EQ(a->state->activeTabID(), a->tab(1)->id());
        const QList<WindowEntry *> entries = registry.windows();
        for (const WindowEntry *entry : entries)
            registry.unregister(entry->id());
    }
}

TEST_F(WindowRegistryTest, CyclingToAWindowWhoseStateIsGoneDoesNothing)
{
    auto a = open();
    auto b = open();
    auto c = open();
    focus(*c);
    focus(*b);
    focus(*a);
    b->state.reset(); // Next would choose B
    const auto stampA = a->entry->lastFocusedAt();
    const auto stampC = c->entry->lastFocusedAt();
    clock->advanceBy(1s);
    registry.cycleWindows(true);
    EXPECT_EQ(a->entry->lastFocusedAt(), stampA);
    EXPECT_EQ(c->entry->lastFocusedAt(), stampC) << "it does not skip to another window";
}

TEST_F(WindowRegistryTest, ActivateSelectsTheTabRestoresTheWindowAndStampsIt)
{
    auto a = open({QStringLiteral("/tmp/x"), QStringLiteral("/tmp/y")}, 0);
    auto b = open();
    focus(*b);

    a->widget->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    ASSERT_TRUE(a->window()->windowStates().testFlag(Qt::WindowMinimized));
    clock->advanceBy(1s);
    registry.activate(a->entry->id(), a->tab(1)->id());
    EXPECT_EQ(a->state->activeTabID(), a->tab(1)->id());
    EXPECT_EQ(a->window()->windowStates(), Qt::WindowStates(Qt::WindowMaximized)) << "restored, still maximized";
    EXPECT_EQ(mostRecent(), a->entry);
    EXPECT_EQ(a->entry->lastFocusedAt(), clock->now());
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == a->window(); }));

    // A tab the window does not have changes nothing.
    registry.activate(a->entry->id(), b->tab(0)->id());
    EXPECT_EQ(a->state->activeTabID(), a->tab(1)->id());

    // With its window gone, the tab is still selected and the entry stamped.
    b->widget.reset();
    clock->advanceBy(1s);
    registry.activate(b->entry->id(), b->tab(0)->id());
    EXPECT_EQ(mostRecent(), b->entry);
    EXPECT_EQ(b->entry->lastFocusedAt(), clock->now());
    EXPECT_EQ(b->state->activeTabID(), b->tab(0)->id());
}

TEST_F(WindowRegistryTest, BringWindowsForwardRestoresPlainWindowsEvenWithAnEmptyRegistry)
{
    QWidget plain;
    plain.show();
    plain.setWindowState(Qt::WindowMinimized);
    QDialog dialog;
    dialog.show();
    dialog.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(plain.windowHandle()->windowStates().testFlag(Qt::WindowMinimized));

    registry.bringWindowsForward();
    EXPECT_FALSE(plain.windowHandle()->windowStates().testFlag(Qt::WindowMinimized)) << "unregistered, restored";
    EXPECT_TRUE(dialog.windowHandle()->windowStates().testFlag(Qt::WindowMinimized)) << "dialogs are left alone";

    // With registered windows the most recent one is activated last.
    auto a = open();
    auto b = open();
    focus(*a);
    b->widget->setWindowState(Qt::WindowMinimized);
    registry.bringWindowsForward();
    EXPECT_FALSE(b->window()->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == a->window(); }));
}

TEST_F(WindowRegistryTest, TabBeaconsListWindowsByFocusAndTheActiveTabFirst)
{
    // The active tab's path sorts last; the others follow in path order.
    auto a = open({QStringLiteral("/tmp/b"), QStringLiteral("/tmp/z"), QStringLiteral("/tmp/a")}, 1);
    auto gone = open({QStringLiteral("/tmp/gone")});
    auto c = open({QStringLiteral("/tmp/c")});
    focus(*c);
    focus(*a);
    gone->state.reset();

    const QList<TabBeacon> beacons = registry.tabBeacons();
    ASSERT_EQ(beacons.size(), 4);
    const QStringList paths{beacons[0].url.path(), beacons[1].url.path(), beacons[2].url.path(), beacons[3].url.path()};
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/tmp/z"), QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b"),
                                  QStringLiteral("/tmp/c")}));
    EXPECT_TRUE(beacons[0].isActiveInWindow);
    EXPECT_FALSE(beacons[1].isActiveInWindow);
    EXPECT_EQ(beacons[0].windowOrdinal, 1);
    EXPECT_EQ(beacons[3].windowOrdinal, 3) << "the gone state keeps its number";
    EXPECT_EQ(beacons[0].entryID, a->entry->id());
    EXPECT_EQ(beacons[0].tabID, a->tab(1)->id());
    EXPECT_EQ(beacons[0].lastFocusedAt, a->entry->lastFocusedAt());
    EXPECT_EQ(beacons[3].lastFocusedAt, c->entry->lastFocusedAt());
    EXPECT_TRUE(beacons[3].isActiveInWindow);

    // The key flag follows the focus window.
    a->window()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == a->window(); }));
    const QList<TabBeacon> keyed = registry.tabBeacons();
    EXPECT_TRUE(keyed[0].windowIsKey);
    EXPECT_FALSE(keyed[3].windowIsKey);
}

TEST_F(WindowRegistryTest, EveryInputOfTheBeaconsSignalsOnce)
{
    auto a = open({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")});
    auto b = open();
    auto extra = std::make_unique<BrowserState>(platform::fileUrl(QStringLiteral("/tmp/extra")));
    QSignalSpy spy(&registry, &WindowRegistry::tabBeaconsChanged);

    struct Case {
        const char *name;
        std::function<void()> change;
    };
    std::unique_ptr<TestWindow> c;
    const Case cases[] = {
        {"a registration", [&] { c = open(); }},
        {"a focus stamp", [&] { focus(*a); }},
        {"a state's active tab", [&] { a->state->setActiveTabID(a->tab(1)->id()); }},
        {"a tab's location", [&] { a->tab(0)->setCurrentURL(platform::fileUrl(QStringLiteral("/tmp/moved"))); }},
        {"a state's tabs", [&] { a->state->setTabs({a->tab(0), a->tab(1), extra.get()}); }},
        {"a tab that joined later moves", [&] { extra->setCurrentURL(platform::fileUrl(QStringLiteral("/tmp/there"))); }},
        {"a window going away", [&] { b->widget.reset(); }},
        {"a state going away", [&] { b->state.reset(); }},
        {"a removal", [&] { registry.unregister(c->entry->id()); }},
    };
    for (const Case &step : cases) {
        SCOPED_TRACE(step.name);
        spy.clear();
        step.change();
        EXPECT_EQ(spy.count(), 1);
    }

    // A tab the window no longer lists is no input any more.
    a->state->setTabs({a->tab(1)});
    spy.clear();
    extra->setCurrentURL(platform::fileUrl(QStringLiteral("/tmp/elsewhere")));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(WindowRegistryTest, ARaisedStateBringsItsOwnWindowForward)
{
    auto a = open({QStringLiteral("/tmp/a")});
    auto b = open({QStringLiteral("/tmp/b")});
    focus(*b);
    clock->advanceBy(1s);
    a->state->raiseWindow();
    EXPECT_EQ(mostRecent(), a->entry);
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == a->window(); }));

    AppState unregistered;
    unregistered.raiseWindow(); // no entry: nothing
    EXPECT_EQ(mostRecent(), a->entry);
}

} // namespace
} // namespace wf::test
