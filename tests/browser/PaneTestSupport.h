#pragma once

// A pane that records the calls it makes into the steps other parts of the pane own, and a
// fixture that gives each test its own in-memory settings.

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {

class RecordingPane : public BrowserState
{
public:
    using BrowserState::BrowserState;

    QStringList calls;          ///< every recorded step, in order, by name
    QList<PaneTask> loadTasks;  ///< the tasks performLoad ran as
    QList<QUrl> loadedURLs;     ///< the URLs performLoad was given
    QList<bool> resetKeepsOptions;
    QList<std::pair<std::optional<QUrl>, QUrl>> largeFilesListings;
    QList<QStringList> folderMoves;
    /// Called at the start of performLoad, with the pane as it is then.
    std::function<void(RecordingPane &)> onPerformLoad;

    int count(const QString &call) const { return int(calls.count(call)); }

protected:
    void performLoad(const PaneTask &task, const QUrl &url) override
    {
        calls << QStringLiteral("performLoad");
        loadTasks.append(task);
        loadedURLs.append(url);
        if (onPerformLoad)
            onPerformLoad(*this);
    }
    void scheduleSizesResort() override { calls << QStringLiteral("scheduleSizesResort"); }
    void watchCurrentFolder() override { calls << QStringLiteral("watchCurrentFolder"); }
    void folderDidChange() override { calls << QStringLiteral("folderDidChange"); }
    void resetSearchRun(bool keepOptions) override
    {
        calls << QStringLiteral("resetSearchRun");
        resetKeepsOptions.append(keepOptions);
    }
    void rerunSearch() override { calls << QStringLiteral("rerunSearch"); }
    void startLargeFilesListing(const std::optional<QUrl> &scope, const QUrl &from) override
    {
        calls << QStringLiteral("startLargeFilesListing");
        largeFilesListings.append({scope, from});
    }
    void cancelLargeFilesProbe() override { calls << QStringLiteral("cancelLargeFilesProbe"); }
    void updateServerCompanion(const QUrl &) override { calls << QStringLiteral("updateServerCompanion"); }
    void rememberServerSpot() override { calls << QStringLiteral("rememberServerSpot"); }
    void loadMissingOutlineChildren() override { calls << QStringLiteral("loadMissingOutlineChildren"); }
    void folderMoved(const QString &oldPath, const QString &oldPrefix, const QString &newPath) override
    {
        calls << QStringLiteral("folderMoved");
        folderMoves.append({oldPath, oldPrefix, newPath});
    }
};

/// A window that records what a pane asks of it: the tabs it opens, the batch rename sheets it
/// presents and its raises. It holds some panes as its tabs and has its own undo manager,
/// handed out while it is the key window.
class RecordingHost : public PaneHost
{
public:
    QList<BrowserState *> panes;
    QList<QUrl> addedTabs;
    QList<BatchRenameRequest> batchRenames;
    int raises = 0;
    /// Whether this window has the keyboard focus (else there is no undo manager to hand out).
    bool hasKeyWindow = true;

    void addTab(const QUrl &url) override { addedTabs << url; }
    void requestBatchRename(const BatchRenameRequest &request) override { batchRenames << request; }
    QList<BrowserState *> tabs() const override { return panes; }
    void raiseWindow() override { ++raises; }
    platform::UndoManager *keyWindowUndoManager() const override { return hasKeyWindow ? &m_undo : nullptr; }
    platform::UndoManager &undo() const { return m_undo; }

private:
    mutable platform::UndoManager m_undo;
};

/// Lets every queued call of the GUI thread run (pane tasks start at the next turn).
inline void runQueuedCalls()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

/// Each test gets fresh in-memory settings, put back afterwards.
class PaneTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        drainPools();
        runQueuedCalls();
        platform::DefaultsStore::setShared(nullptr);
    }

    platform::MemoryDefaultsStore defaults;
};

} // namespace wf::test
