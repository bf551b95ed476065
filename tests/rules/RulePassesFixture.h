#pragma once

// The fixture of the tests that run passes on real folders: the sandbox is the home folder.

#include "platform/DatabaseFiles.h"
#include "rules/FolderRulesService.h"
#include "rules/RulesLeftAlone.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"
#include "platform/RecordedCalls.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "rules/BackgroundTidy.h"
#include "ui/IslandNoticeService.h"

#include "operations/IdleQueueServices.h"
#include "rules/RulesTestSupport.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wf::test {

/// The app's shared rules service on a manual clock over the idle-queue services, with windows
/// (window states registered without widgets) and the calls that run a pass to its end.
class FolderRulePasses : public IdleQueueTest
{
public:
    using Action = FolderRule::Action;
    using Condition = FolderRule::Condition;
    using Pass = FolderRulesService::Pass;

    void SetUp() override
    {
        IdleQueueTest::SetUp();
        store.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // What an earlier test's undo left alone is not this test's: its last changes stored
        // (the writer takes them in turn), the database goes.
        rulesLeftAlone::forgetRecord(QString()).waitForFinished();
        platform::removeDatabaseFiles(rulesLeftAlone::storeFile());
        // The app's service: the one a pane's load asks for its pass, here on the test's clock.
        FolderRulesService::resetSharedForTesting();
        rules = &FolderRulesService::shared();
        history = &rules->history();
        rules->setTimeSourceForTesting(time);
        platform::RecordedCalls::takeForTesting();
        BackgroundTidy::setNotifierForTesting([this](const BackgroundTidy::Notice &notice) { told.append(notice); });
        IslandNoticeService::shared().dismissNotice(); // one an earlier test left
    }
    void TearDown() override
    {
        for (const QUuid &entry : std::as_const(registered))
            WindowRegistry::shared().unregister(entry);
        windows.clear();
        drainPools();
        platform::RecordedCalls::takeForTesting();
        BackgroundTidy::setNotifierForTesting({});
        FolderRulesService::resetSharedForTesting();
        IdleQueueTest::TearDown();
    }

    /// A rule that runs without asking.
    FolderRule addRule(const QString &folder, const QList<Condition> &conditions, const Action &action,
                       std::function<void(FolderRule &)> adjust = {})
    {
        FolderRule rule(platform::fileUrl(folder), conditions, action);
        rule.askBeforeRunning = false;
        rule.hasRunWithPreview = true;
        if (adjust)
            adjust(rule);
        rules->add(rule);
        return rule;
    }
    /// A window showing `folder` in a registered window, its pane loaded.
    BrowserState *paneOn(const QString &folder)
    {
        windows.push_back(std::make_unique<AppState>(platform::fileUrl(folder)));
        AppState *app = windows.back().get();
        registered.append(WindowRegistry::shared().registerWindow(nullptr, app)->id());
        BrowserState *pane = app->activeBrowser();
        pane->load();
        // Loaded once it asks for its pass.
        EXPECT_TRUE(waitUntil([&] { return rules->scheduledPasses().contains(QPointer<QObject>(pane)); }, 20000));
        rules->clearScheduledPasses();
        return pane;
    }
    platform::UndoManager &undoOf(BrowserState *pane)
    {
        for (const auto &app : windows) {
            if (app->holdsPane(pane))
                return app->undoManager();
        }
        return fallbackUndo;
    }
    void runPassNow(BrowserState *pane, bool manual = false)
    {
        bool done = false;
        auto running = [](FolderRulesService *service, QPointer<BrowserState> p, bool m, bool *finished) -> QCoro::Task<> {
            co_await service->runPass(p, m);
            *finished = true;
        }(rules, pane, manual, &done);
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        drainPools();
    }
    FolderRulesService::BackgroundOutcome background(const QString &folder)
    {
        FolderRulesService::BackgroundOutcome outcome = finish(rules->runBackgroundPass(platform::fileUrl(folder)));
        drainPools();
        return outcome;
    }
    void confirm(const Pass &pass, platform::UndoManager *undo)
    {
        bool done = false;
        auto running = [](FolderRulesService *service, Pass p, QPointer<platform::UndoManager> u, bool *finished) -> QCoro::Task<> {
            co_await service->run(p, u, true, false);
            *finished = true;
        }(rules, pass, undo, &done);
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        drainPools();
    }
    std::optional<IslandNoticeService::Notice> notice() const { return IslandNoticeService::shared().notice(); }

    FolderRulesService *rules = nullptr;
    FolderRulesHistory *history = nullptr;
    std::vector<std::unique_ptr<AppState>> windows;
    QList<QUuid> registered;
    platform::UndoManager fallbackUndo;
    /// What the agent's passes told the person.
    QList<BackgroundTidy::Notice> told;
};

} // namespace wf::test
