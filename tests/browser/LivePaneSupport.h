#pragma once

// A pane whose steps all run for real, counting its loads and the changes its watcher reports,
// and small helpers for folders changed by child processes.

#include "LoadTestSupport.h"

#include "diskspace/FolderSizeCache.h"
#include "model/DirectoryWatcher.h"
#include "operations/FileTransferService.h"

#include <QtCore/QElapsedTimer>

namespace wf::test {

class LivePane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    using BrowserState::refreshCloudSyncStates;
    using BrowserState::refreshTagNames;
    using BrowserState::watchCurrentFolder;

    int loads = 0;   ///< loads started (performLoad)
    int changes = 0; ///< changes reported to the pane (folderDidChange), delivered or held back
    /// One entry per presort: whether it answered a sorted copy.
    QList<bool> presortsRan;
    /// Called once the presort has its answer, before the load goes on with it.
    std::function<void(LivePane &)> afterPresort;

    /// Whether the watcher has finished setting up and holds `sources` kernel watches.
    bool watcherSettled(int sources)
    {
        return waitUntil([&] {
            const DirectoryWatcher &watcher = directoryWatcher();
            return !watcher.isSettingUp() && watcher.sourceCount() == sources;
        });
    }

    QStringList itemNames() const { return namesOf(items()); }
    const FileItem *item(const QString &name) const
    {
        for (const FileItem &item : items()) {
            if (item.name == name)
                return &item;
        }
        return nullptr;
    }

protected:
    void performLoad(const PaneTask &task, const QUrl &url) override
    {
        ++loads;
        BrowserState::performLoad(task, url);
    }
    void folderDidChange() override
    {
        ++changes;
        BrowserState::folderDidChange();
    }
    QCoro::Task<std::optional<QList<qint32>>> presort(const QList<FileItem> &listing, const ListingOrder &order) override
    {
        // The pane may be gone once the sort is back (a test that ends while a load waits).
        const QPointer<LivePane> self(this);
        QCoro::Task<std::optional<QList<qint32>>> sorting = BrowserState::presort(listing, order);
        std::optional<QList<qint32>> sorted = co_await std::move(sorting);
        if (!self)
            co_return sorted;
        presortsRan.append(sorted.has_value());
        if (afterPresort)
            afterPresort(*this);
        co_return sorted;
    }
};

/// Runs a program that changes a folder, as another application would.
inline void change(const QString &program, const QStringList &arguments)
{
    const ProcessResult result = run(program, arguments);
    ASSERT_EQ(result.exitCode, 0) << program.toStdString() << ": " << result.err.constData();
}

/// Lists a deletion in the shared transfer queue as running, as a permanent deletion does
/// while it works.
inline void listRunningDelete()
{
    FileTransferOperation deletion;
    deletion.id = QUuid::createUuid();
    deletion.kind = FileTransferKind::delete_;
    deletion.status = FileTransferStatus::running;
    deletion.isExternal = true;
    FileTransferService::shared().append(deletion);
}

/// Cancels every unfinished deletion in the shared transfer queue.
inline void endDeletes()
{
    QList<QUuid> running;
    for (const FileTransferOperation &operation : FileTransferService::shared().operations()) {
        if (operation.kind == FileTransferKind::delete_ && !isFinished(operation.status))
            running.append(operation.id);
    }
    for (const QUuid &id : running)
        FileTransferService::shared().cancel(id);
}

/// Lets the event loop run for a while.
inline void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

/// The load fixture with a mount table of the test's own, and the transfer queue's flag and
/// the size cache's record put back.
class LivePaneTest : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        FolderSizeCache::shared().clearInvalidatedForTesting();
    }
    void TearDown() override
    {
        endDeletes();
        LoadTest::TearDown();
    }

    /// Installs a mount table read from a mountinfo text written into `tree`. It lives as long
    /// as the fixture, past the draining of the pools in TearDown(), so that work a pane left
    /// there never reads a freed table.
    void useMountInfo(const TempTree &tree, const QByteArray &mountInfo)
    {
        m_table.emplace(tree.file(QStringLiteral("mountinfo"), mountInfo));
        MountTable::setShared(&*m_table);
    }

private:
    std::optional<MountTable> m_table;
};

} // namespace wf::test
