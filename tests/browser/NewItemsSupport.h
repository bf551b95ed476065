#pragma once

// A fixture that puts back every hook the new-item, paste and reveal tests install.

#include "LivePaneSupport.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveJobTracker.h"
#include "browser/WindowRegistry.h"
#include "operations/FileOperations.h"
#include "operations/UndoSentinel.h"
#include "platform/Beep.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace wf::test {

/// A pane whose loads are recorded, not run, with the steps a load takes after a listing
/// open to the test.
class StepsPane : public RecordingPane
{
public:
    using RecordingPane::RecordingPane;
    using BrowserState::claimPendingReveal;
    using BrowserState::followRenames;
};

/// Records the server operations the pane hands over.
struct RemoteCalls {
    QList<RemoteOperations::Call> calls;
    void install()
    {
        RemoteOperations::setScriptForTesting([this](const RemoteOperations::Call &call) -> std::optional<bool> {
            calls.append(call);
            return std::nullopt;
        });
    }
};

/// Records the trash operation, which files an undo step of its own at once, as the real one
/// does for a step it can undo.
struct TrashRecorder {
    struct Call {
        QList<QUrl> urls;
        platform::UndoManager *undoManager = nullptr;
        QString actionName;
        bool wasGrouping = false;
    };
    QList<Call> calls;
    int putBacks = 0;
    void install()
    {
        FileOperations::setMoveToTrashForTesting([this](const QList<QUrl> &urls, platform::UndoManager *manager, const QString &name) {
            calls.append({urls, manager, name, ActivityLog::isGrouping()});
            if (manager) {
                manager->registerUndo(&UndoSentinel::shared(), [this] { ++putBacks; });
                manager->setActionName(name);
            }
        });
    }
};


class NewItemsTest : public LivePaneTest
{
protected:
    void SetUp() override
    {
        LivePaneTest::SetUp();
        platform::resetBeepCount();
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        drainPools();
        runQueuedCalls();
        RemoteOperations::setScriptForTesting({});
        FileOperations::setMoveToTrashForTesting({});
        WindowOpenerBridge::shared().setPendingReveal(std::nullopt);
        const QList<WindowEntry *> windows = WindowRegistry::shared().windows();
        for (const WindowEntry *entry : windows)
            WindowRegistry::shared().unregister(entry->id());
        const QList<QUrl> jobs = ArchiveJobTracker::shared().active();
        for (const QUrl &job : jobs)
            ArchiveJobTracker::shared().end(job);
        QGuiApplication::clipboard()->clear();
        ActivityLog::clearEntries();
        platform::resetBeepCount();
        LivePaneTest::TearDown();
    }
};

} // namespace wf::test
