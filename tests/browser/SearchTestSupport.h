#pragma once

// A pane whose loads are only counted, search runs scripted to hand their updates to the test,
// a recorder of island notices, and a fixture with a network share in its mount table.

#include "PaneTestSupport.h"

#include "browser/IslandNotices.h"
#include "model/MountTable.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"
#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>

#include <memory>

namespace wf::test {

/// Loads are counted, not run: search mode never waits on the disk here.
class SearchPane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    using BrowserState::probeLargeFiles;

    int loads = 0;

protected:
    void performLoad(const PaneTask &, const QUrl &) override { ++loads; }
};

class NoticeRecorder : public IslandNotices
{
public:
    void show(const Notice &notice) override { shown.append(notice); }
    QList<Notice> shown;
};

/// Lets timers and queued calls run for `ms`.
inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (timer.elapsed() < ms);
}

inline FileItem foundItem(const QString &path, std::optional<qint64> size = 1, bool isDirectory = false)
{
    FileItem item;
    item.url = local(path);
    item.name = item.url.fileName();
    item.isDirectory = isDirectory;
    item.size = isDirectory ? std::nullopt : size;
    item.utType = isDirectory ? QStringLiteral("inode/directory") : QStringLiteral("application/octet-stream");
    return item;
}

inline SearchRun::Update searchUpdate(const QList<FileItem> &items, bool finished = true, bool hasMore = false,
                                      bool ranked = true)
{
    SearchRun::Update update;
    update.items = items;
    update.total = int(items.size());
    update.isFinished = finished;
    update.hasMore = hasMore;
    update.isRanked = ranked;
    return update;
}

class SearchTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        SearchRun::setScriptForTesting([this](SearchRun &run) {
            starts.append(run.shared_from_this());
            if (!runs.contains(starts.last()))
                runs.append(starts.last());
        });
        IslandNotices::setShared(&notices);
        mountInfo = tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                           "60 28 0:50 / " + tree("share").toUtf8()
                                                               + " rw - cifs //nas/share rw\n");
        table = std::make_unique<MountTable>(mountInfo);
        MountTable::setShared(table.get());
    }
    void TearDown() override
    {
        drainPools();
        SearchRun::setScriptForTesting({});
        SearchIndex::shared().setSnapshotForTesting(nullptr);
        IslandNotices::setShared(nullptr);
        MountTable::setShared(nullptr);
        PaneTest::TearDown();
    }

    /// The runs started so far that were not cancelled.
    QList<std::shared_ptr<SearchRun>> liveRuns() const
    {
        QList<std::shared_ptr<SearchRun>> live;
        for (const std::shared_ptr<SearchRun> &run : runs) {
            if (!run->cancelFlag->isSet())
                live.append(run);
        }
        return live;
    }
    QStringList runTexts() const
    {
        QStringList texts;
        for (const std::shared_ptr<SearchRun> &run : runs)
            texts << run->text;
        return texts;
    }
    /// Hands `update` to the newest run, as the run would, and lets it arrive.
    void deliver(const SearchRun::Update &update)
    {
        ASSERT_FALSE(runs.isEmpty());
        runs.last()->deliverLater(update);
        runQueuedCalls();
    }

    TempTree tree;
    QString mountInfo;
    std::unique_ptr<MountTable> table;
    NoticeRecorder notices;
    QList<std::shared_ptr<SearchRun>> runs;   ///< each run once, in the order started
    QList<std::shared_ptr<SearchRun>> starts; ///< every start(), loadMore's restarts included
};

} // namespace wf::test
