#pragma once

// A fixture that puts back every hook the new-item, paste and reveal tests install.

#include "LivePaneSupport.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveJobTracker.h"
#include "browser/WindowRegistry.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/UndoManager.h"
#include "remote/RemoteOperations.h"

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
