/*
 * Runs the app's launch against a clock that the tests move by hand, and checks what runs when, on
 * which thread and how often. The launch is two lists of named steps: a test replaces their bodies
 * with recorders and compares the names, runs the real bodies with hooks behind some of them, or
 * looks up one step and calls its body directly. Pool work, queued calls and timers are let
 * through one after another by drainPools, deliverQueuedCalls and the clock, so a check can fall
 * between them. Services shared by the process are reset where a test needs a fresh one.
 */
#include "DelegateFixture.h"

#include "app/AppIconService.h"
#include "app/GlobalHotkeyService.h"
#include "connector/CoworkConnector.h"
#include "browser/BrowserState.h"
#include "diskspace/LowSpaceMonitor.h"
#include "drawer/DrawerService.h"
#include "model/MobileDeviceService.h"
#include "network/ServerAutoMount.h"
#include "network/ShareReconnect.h"
#include "platform/Paths.h"
#include "rules/FolderRulesHistory.h"
#include "rules/FolderRulesService.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMenu>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class LaunchSequenceTest : public DelegateTest
{
protected:
    /// The names of the steps that ran, apart for the GUI thread and the pool.
    struct Recorder {
        // Guards both lists, as steps on pool threads and on the GUI thread may add to them at the
        // same time.
        QMutex mutex;
        QStringList gui;
        QStringList pool;
        QStringList take()
        {
            const QMutexLocker lock(&mutex);
            // Leaves the list empty, so a take() gives the names added since the one before, and
            // an empty result means that no step ran on the GUI thread in between. The pool's
            // names are not part of it; tests read that list themselves once the pools are
            // drained.
            return std::exchange(gui, {});
        }
    };
    /// Replaces every step's body with a recorder of its name.
    void recordEveryStep(Recorder &recorder)
    {
        LaunchSteps &steps = delegate().launchSteps();
        for (QList<LaunchStep> *half : {&steps.willFinish, &steps.didFinish}) {
            for (LaunchStep &step : *half) {
                // The name is copied into the body but the recorder is held by reference, so it
                // has to outlive the last step that can run. The thread is looked up when the body
                // runs, not here, which is what shows where the launch put the step.
                step.body = [&recorder, name = step.name] {
                    const QMutexLocker lock(&recorder.mutex);
                    if (QThread::currentThread() == qApp->thread())
                        recorder.gui << name;
                    else
                        recorder.pool << name;
                };
            }
        }
    }
};

TEST_F(LaunchSequenceTest, BothHalvesRunInOrderOnTheirThreadsWithTheirWaits)
{
    // The second scale proves that the waits are multiplied: at 0.1 those of 2, 4 and 5 s become
    // 200, 400 and 500 ms.
    for (const double scale : {1.0, 0.1}) {
        SCOPED_TRACE(scale);
        // The order counts: the reset clears the round before, the interface's steps are added
        // after it, and recordEveryStep comes later still, because it replaces just the bodies
        // that are in the lists at that moment.
        delegate().resetForTesting();
        delegate().setTimeSourceForTesting(clock);
        AppMain::addInterfaceLaunchSteps();
        delegate().setTimeScale(scale);
        // Rounds to whole nanoseconds, because 0.1 has no exact binary value and the checks below
        // go down to 1 ns: 2000 ms at 0.1 gives 200,000,000 ns.
        const auto at = [&](std::chrono::milliseconds wait) {
            return std::chrono::nanoseconds(std::llround(double(std::chrono::nanoseconds(wait).count()) * scale));
        };
        Recorder recorder;
        recordEveryStep(recorder);

        delegate().willFinishLaunching();
        EXPECT_EQ(recorder.take(), (QStringList{"launchDate", "lowSpaceNotifications", "revealHandler"}));

        // The waits are measured from here; the clock stands still until the test moves it.
        const std::chrono::nanoseconds start = clock->now();
        delegate().didFinishLaunching();
        EXPECT_EQ(recorder.take(), (QStringList{"relaunchFlag", "dockProgress", "searchIndex", "mountSavedServers",
                                                "folderHandler", "drawer"}))
            << "the steps that run in place";
        drainPools();
        {
            const QMutexLocker lock(&recorder.mutex);
            // Compared as sets, since two steps on the pool may finish in either order.
            EXPECT_EQ(QSet<QString>(recorder.pool.cbegin(), recorder.pool.cend()),
                      (QSet<QString>{"removeOldEditCopies", "removeStaleExtractions"}))
                << "steps 3 and 4 run off the GUI thread";
            recorder.pool.clear();
        }

        platform::ManualTimeSource::deliverQueuedCalls();
        EXPECT_EQ(recorder.take(), (QStringList{"appearance", "menuBar", "coworkConnector", "activateFirstWindow"}))
            << "the tasks, in creation order, after the current turn; the waiting ones wait";

        // What follows the first paint: run once the first window says it has been painted,
        // or, with no window painted, when its wait is over; never twice.
        if (scale == 1.0) {
            delegate().firstWindowPainted();
            // One round of posted events brings one step, so the steps after it must not be
            // waiting in the same round. deliverQueuedCalls then lets the rest of the chain
            // through.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(recorder.take(), QStringList{"shareReconnect"}) << "one a turn: the event loop comes round between them";
            platform::ManualTimeSource::deliverQueuedCalls();
            EXPECT_EQ(recorder.take(), (QStringList{"searchIndexStart", "appIcon", "lowSpaceMonitor", "mobileDevices", "favoritesImport",
                                                    "recents", "globalHotkeys", "globalHotkeysTracking"}))
                << "after the first paint, in order";
        } else {
            // One nanosecond short of the wait nothing may run; at the wait itself all nine steps
            // come, shareReconnect included. At this scale that is 200 ms after the start.
            clock->advanceTo(start + at(2000ms) - 1ns);
            platform::ManualTimeSource::deliverQueuedCalls();
            EXPECT_TRUE(recorder.take().isEmpty()) << "waiting for the first paint";
            clock->advanceTo(start + at(2000ms));
            platform::ManualTimeSource::deliverQueuedCalls();
            EXPECT_EQ(recorder.take(), (QStringList{"shareReconnect", "searchIndexStart", "appIcon", "lowSpaceMonitor", "mobileDevices",
                                                    "favoritesImport", "recents", "globalHotkeys", "globalHotkeysTracking"}))
                << "no window painted: at the latest when its wait is over";
            delegate().firstWindowPainted();
        }
        // In the painted round this reaches the end of the fallback wait, which must not run the
        // steps again. In the other round the late firstWindowPainted() above must add nothing.
        clock->advanceTo(start + at(2000ms));
        platform::ManualTimeSource::deliverQueuedCalls();
        EXPECT_TRUE(recorder.take().isEmpty()) << "once";

        clock->advanceTo(start + at(4000ms) - 1ns);
        EXPECT_TRUE(recorder.take().isEmpty());
        clock->advanceTo(start + at(4000ms));
        EXPECT_EQ(recorder.take(), QStringList{"folderRulesLaunchPasses"});
        clock->advanceTo(start + at(5000ms) - 1ns);
        EXPECT_TRUE(recorder.take().isEmpty());
        clock->advanceTo(start + at(5000ms));
        EXPECT_EQ(recorder.take(), (QStringList{"getURLHandler", "backgroundTidy"}));
        clock->advanceBy(60s);
        EXPECT_TRUE(recorder.take().isEmpty()) << "each step runs once";
    }
}

TEST_F(LaunchSequenceTest, TheBackgroundAgentRunsNoneOfIt)
{
    Recorder recorder;
    recordEveryStep(recorder);
    AppDelegate::setBackgroundAgent(true);
    delegate().willFinishLaunching();
    delegate().didFinishLaunching();
    // The recorders went in before the launch, so a step that ran after all would show. The pools,
    // the queued calls and a minute of timers are let through before the lists are read.
    drainPools();
    platform::ManualTimeSource::deliverQueuedCalls();
    clock->advanceBy(60s);
    EXPECT_TRUE(recorder.take().isEmpty());
    EXPECT_TRUE(recorder.pool.isEmpty());
    EXPECT_FALSE(delegate().getURLHandlerInstalled());
}

TEST_F(LaunchSequenceTest, TheRelaunchFlagIsReadOnceAndRemoved)
{
    const QString key = AppDelegate::relaunchedKey();
    struct Case {
        const char *name;
        std::optional<QVariant> stored;
        bool relaunched;
    };
    // The last case tells a type check from a conversion: QVariant would turn the string "yes"
    // into true, but the flag counts only when a bool is stored.
    const Case cases[] = {
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"absent", std::nullopt, false},
        {"of another type", QVariant(QStringLiteral("yes")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected value, so the step has to write the flag even
        // when the answer is false: with no key stored it goes from true to false.
        AppDelegate::setRelaunchedForAppManagement(!c.relaunched);
        if (c.stored)
            defaults.set(key, *c.stored);
        delegate().launchSteps().find(QStringLiteral("relaunchFlag"))->body();
        EXPECT_EQ(AppDelegate::relaunchedForAppManagement(), c.relaunched);
        EXPECT_FALSE(defaults.contains(key)) << "the next launch finds no key";
    }
    // The flag belongs to the class and not to one delegate, so it would carry over into later
    // tests of this process.
    AppDelegate::setRelaunchedForAppManagement(false);
}

TEST_F(LaunchSequenceTest, TheServicesAreCalledInOrderWithTheirArguments)
{
    MobileDeviceService::shared().resetForTesting();
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("first")));
    // A rule that runs at launch and asks first: its pass waits for the person in the pane the
    // launch passes were given, the first registered window's active one.
    const QUrl launching = platform::fileUrl(tree.dir(QStringLiteral("launching")));
    tree.file(QStringLiteral("launching/a.tmp"), "x");
    FolderRulesService::resetSharedForTesting();
    FolderRule rule(launching, {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral(".tmp"))},
                    FolderRule::Action::of(FolderRule::Action::Type::trash));
    rule.runAtLaunch = true;
    FolderRulesService::shared().add(rule);
    WrenfoldWindow *window = openWindow(folder);
    // Connected before the launch, since a spy misses signals sent earlier.
    QSignalSpy iconApplied(&AppIconService::shared(), &AppIconService::iconApplied);
    QList<std::pair<int, int>> recentsFetches;
    RecentsCache::setFetchSourceForTesting([&recentsFetches](int days, int limit) {
        recentsFetches.append({days, limit});
        return QtFuture::makeReadyFuture(QList<FileItem>());
    });
    // The source writes into recentsFetches by reference. This guard is declared after the list,
    // so it runs before the list is destroyed.
    const auto stopFetching = qScopeGuard([] { RecentsCache::setFetchSourceForTesting({}); });
    // Copies taken out of archives a day ago and an hour ago.
    const QString archives = platform::cacheDir() + QStringLiteral("/Archives");
    QDir().mkpath(archives + QStringLiteral("/dayold/view"));
    QDir().mkpath(archives + QStringLiteral("/fresh/view"));
    // Touched after mkpath, because making view inside dayold sets that folder's time to now. 25
    // hours put it past a day, while fresh keeps the time it was just made.
    ASSERT_EQ(test::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("25 hours ago"), archives + QStringLiteral("/dayold")}).exitCode, 0);
    // The saved shares' mounts and their reconnecting record here instead of starting.
    ServerAutoMount::shared().setLaunchHookForTesting(
        [] { platform::RecordedCalls::record(QStringLiteral("ServerAutoMount::mountSavedServersAtLaunch()")); });
    ShareReconnect::shared().setStartHookForTesting([] { platform::RecordedCalls::record(QStringLiteral("ShareReconnect::start()")); });
    LowSpaceMonitor::shared().setStartHookForTesting([] { platform::RecordedCalls::record(QStringLiteral("LowSpaceMonitor::start()")); });
    const auto stopRecordingMounts = qScopeGuard([] {
        ServerAutoMount::shared().setLaunchHookForTesting({});
        ShareReconnect::shared().setStartHookForTesting({});
        LowSpaceMonitor::shared().setStartHookForTesting({});
    });
    // A Drawer over this test's settings, started by the launch below.
    DrawerService::resetSharedForTesting();
    const auto dropDrawer = qScopeGuard([] { DrawerService::resetSharedForTesting(); });
    // Only the stand-ins record: the steps with real work (appearance, the reveal) run as well.
    delegate().didFinishLaunching();
    // First the pool, then the queued calls, then the clock: 5 s take in the rule passes due at 4
    // s and the URL handler and background tidy due at 5 s.
    drainPools();
    platform::ManualTimeSource::deliverQueuedCalls();
    clock->advanceBy(5s);
    // Taken before the menu and hotkey parts below, so that nothing they record can mix in.
    QStringList calls = platform::RecordedCalls::takeForTesting();
    EXPECT_FALSE(QFileInfo::exists(archives + QStringLiteral("/dayold"))) << "the clean-up ran on the pool";
    EXPECT_TRUE(QFileInfo::exists(archives + QStringLiteral("/fresh/view")));
    // The window was painted already: the shares' reconnecting, which waits for that, is
    // queued at once, before the tasks.
    EXPECT_EQ(calls, (QStringList{
                         "ServerAutoMount::mountSavedServersAtLaunch()",
                         "ShareReconnect::start()",
                         "LowSpaceMonitor::start()",
                     }));
    EXPECT_FALSE(CoworkConnector::shared().isListening()) << "the connector's setting is off";
    EXPECT_EQ(MobileDeviceService::shared().startCount(), 1);
    EXPECT_EQ(agent.take(), (QStringList{"isRunning", "start"}))
        << "the registration is brought in line once: the launch rule's folder in home wants the agent";
    EXPECT_TRUE(FolderRulesService::shared().didRunAtLaunch());
    ASSERT_TRUE(waitUntil([] { return FolderRulesService::shared().pendingPass().has_value(); }));
    const FolderRulesService::Pass launchPass = *FolderRulesService::shared().pendingPass();
    EXPECT_EQ(launchPass.trigger, FolderRulesHistory::Trigger::launch);
    EXPECT_EQ(launchPass.folder, launching);
    EXPECT_EQ(launchPass.state, window->appState()->activeBrowser());
    EXPECT_TRUE(delegate().getURLHandlerInstalled());
    EXPECT_EQ(recentsFetches, (QList<std::pair<int, int>>{{30, 20}})) << "the shared Recents list is refreshed once";
    EXPECT_TRUE(waitUntil([&] { return iconApplied.count() == 1; })) << "the icon step applies the icon";
    // The Drawer follows the app's menus from the launch on.
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Item"));
        menu.popup(QPoint(10, 10));
        EXPECT_TRUE(waitUntil([] { return DrawerService::shared().menuIsOpen(); }));
        menu.hide();
        EXPECT_TRUE(waitUntil([] { return !DrawerService::shared().menuIsOpen(); }));
        platform::RecordedCalls::takeForTesting();
    }

    // A change of the shortcuts registers the hotkeys again, at the next turn.
    struct CountingGrabber : HotkeyGrabber {
        QStringList *grabs;
        explicit CountingGrabber(QStringList *g) : grabs(g) {}
        // Uses the letter's own code as its keycode, so that grab can turn it back into text: n
        // becomes 110 and is listed as n again.
        std::optional<std::uint32_t> keycode(const QString &key) override { return key.at(0).unicode(); }
        bool grab(std::uint32_t keycode, int, std::uint32_t) override { grabs->append(QChar(char16_t(keycode))); return true; }
        void ungrab(std::uint32_t, int) override {}
    };
    QStringList grabs;
    GlobalHotkeyService::shared().replaceGrabberForTesting(std::make_unique<CountingGrabber>(&grabs));
    // Registers once with the new grabber and throws that list away, so what is compared below
    // comes from the changed binding.
    GlobalHotkeyService::shared().registerAll();
    grabs.clear();
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("n"), 1 | 2 | 4}, CommandID::globalNewWindow);
    EXPECT_TRUE(grabs.isEmpty());
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(grabs, QStringList{QStringLiteral("n")});
    // The grabber holds a pointer to the local grabs, so it is taken out before the list goes. The
    // registration that the reset of the shortcuts brings about then runs, in the delivery below,
    // without it.
    GlobalHotkeyService::shared().replaceGrabberForTesting(nullptr);
    ShortcutSettings::shared().resetForTesting();
    platform::ManualTimeSource::deliverQueuedCalls();
    platform::RecordedCalls::takeForTesting();

    // With the first window closed before the wait ends, the passes run with no pane: one
    // that asks first is dropped. (A new run of the app: the passes run once per process.)
    delete window;
    ASSERT_TRUE(waitUntil([] { return WindowRegistry::shared().windows().isEmpty() || !WindowRegistry::shared().windows().first()->appState(); }));
    FolderRulesService::resetSharedForTesting();
    // Calls the step's body directly, with no second launch. The reset above makes the service
    // forget that its passes have run, which would otherwise keep them from running again.
    delegate().launchSteps().find(QStringLiteral("folderRulesLaunchPasses"))->body();
    EXPECT_TRUE(FolderRulesService::shared().didRunAtLaunch());
    drainPools();
    platform::ManualTimeSource::deliverQueuedCalls();
    // No pass waits and the file is still there: a pass that cannot ask does not go ahead without
    // an answer.
    EXPECT_FALSE(FolderRulesService::shared().pendingPass());
    EXPECT_TRUE(QFileInfo::exists(tree(QStringLiteral("launching/a.tmp"))));
    FolderRulesService::resetSharedForTesting();
}

TEST_F(LaunchSequenceTest, TheRuleListenersReloadOnlyWhatAnotherProcessChanged)
{
    FolderRulesService::resetSharedForTesting();
    const auto forget = qScopeGuard([] { FolderRulesService::resetSharedForTesting(); });
    delegate().launchSteps().find(QStringLiteral("backgroundTidy"))->body();
    EXPECT_EQ(agent.take(), QStringList{"isRunning"}) << "no rules: no agent";
    FolderRulesService &rules = FolderRulesService::shared();
    FolderRulesHistory &history = FolderRulesHistory::shared();
    // Shows that both services hold empty lists before the store is written behind their backs, so
    // a later change in their sizes has to come from a reload.
    ASSERT_TRUE(rules.rules().isEmpty());
    ASSERT_TRUE(history.records().isEmpty());
    // What the agent wrote: one rule for a folder in home and one record, in the store the app reads.
    TempTree tree;
    const QString downloads = tree.dir(QStringLiteral("Downloads"));
    const FolderRule rule(platform::fileUrl(downloads),
                          {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral("x"))},
                          FolderRule::Action::of(FolderRule::Action::Type::trash));
    defaults.setData(QLatin1StringView(FolderRulesService::kDefaultsKey), encodeJson(QList<FolderRule>{rule}));
    FolderRulesHistory::Record record;
    record.id = QStringLiteral("from-the-agent");
    record.folderPath = downloads;
    record.date = QDateTime::currentDateTimeUtc();
    record.trigger = FolderRulesHistory::Trigger::background;
    record.symbol = QStringLiteral("trash.fill");
    defaults.setData(QLatin1StringView(FolderRulesHistory::kDefaultsKey), encodeJson(QList<FolderRulesHistory::Record>{record}));
    struct Case {
        const char *name;
        QString notice;
        bool byThisProcess;
        QStringList calls;
        qsizetype rules;
        qsizetype records;
    };
    // The cases build on each other in this order: the rules go 0, 1, 1, 1 and the records 0, 0,
    // 0, 1. Both rule notices have the agent's state checked, even when nothing is reloaded; the
    // history notices leave the agent alone.
    const Case cases[] = {
        // Not reloaded: still no rule, so no agent.
        {"rules, from this app", BackgroundTidy::rulesChangedNotice(), true, {"isRunning"}, 0, 0},
        // Reloaded first: the agent's new rule wants the agent.
        {"rules, from the agent", BackgroundTidy::rulesChangedNotice(), false, {"isRunning", "start"}, 1, 0},
        {"history, from this app", BackgroundTidy::historyChangedNotice(), true, {}, 1, 0},
        {"history, from the agent", BackgroundTidy::historyChangedNotice(), false, {}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundTidy::postForTesting(c.notice, c.byThisProcess);
        EXPECT_EQ(agent.take(), c.calls);
        EXPECT_EQ(rules.rules().size(), c.rules);
        EXPECT_EQ(history.records().size(), c.records);
    }
}

} // namespace
} // namespace wf::test
