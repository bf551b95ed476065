#pragma once

// A pane whose load runs for real and records the steps that other parts of the pane own, the
// sources' stand-ins answered by fakes that count their calls, and a fixture that puts every
// replaced service back.

#include "PaneTestSupport.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveJobTracker.h"
#include "model/FileItemReader.h"
#include "model/locations/FolderOpenTracker.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "platform/CloudProbe.h"
#include "platform/MailStore.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteSessionRegistry.h"
#include "rules/FolderRulesService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "model/TagsService.h"
#include "support/TestSupport.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <algorithm>

namespace wf::test {

/// Records, in `calls`, every step of a load that belongs to another part of the pane.
class LoadingPane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    using BrowserState::handleLoadFailure;

    QStringList calls;
    /// What presort() answers (nothing: no presorted order).
    std::optional<QList<qint32>> presorted;
    /// Also records "schedulePass" when the rules service was asked for a pass since the last
    /// step, and "nextTurn" at the first turn of the event loop after presort().
    bool tracesTurns = false;

    void record(const QString &step)
    {
        const int passes = FolderRulesService::shared().passRequests();
        if (tracesTurns && passes > m_passesSeen)
            calls << QStringLiteral("schedulePass");
        m_passesSeen = passes;
        calls << step;
    }
    int count(const QString &step) const { return int(calls.count(step)); }

protected:
    QList<FileItem> carryTagNames(const QList<FileItem> &listing) override
    {
        record(QStringLiteral("carryTagNames"));
        return listing;
    }
    QList<FileItem> carryCloudSyncStates(const QList<FileItem> &listing) override
    {
        record(QStringLiteral("carryCloudSyncStates"));
        return listing;
    }
    QCoro::Task<std::optional<QList<qint32>>> presort(const QList<FileItem> &, const ListingOrder &) override
    {
        record(QStringLiteral("presort"));
        if (tracesTurns)
            QMetaObject::invokeMethod(this, [this] { record(QStringLiteral("nextTurn")); }, Qt::QueuedConnection);
        co_return presorted;
    }
    void adoptSortedListing(const DisplayedListing &, const ListingOrder &) override { record(QStringLiteral("adoptSortedListing")); }
    void applyFolderView() override
    {
        record(QStringLiteral("applyFolderView"));
        BrowserState::applyFolderView();
    }
    void refreshOutline() override { record(QStringLiteral("refreshOutline")); }
    void clearOutline() override { record(QStringLiteral("clearOutline")); }
    void restoreOutline() override { record(QStringLiteral("restoreOutline")); }
    void followRenames(const QList<FileItem> &) override { record(QStringLiteral("followRenames")); }
    void claimPendingReveal(const QList<FileItem> &) override { record(QStringLiteral("claimPendingReveal")); }
    void probeLargeFiles() override { record(QStringLiteral("probeLargeFiles")); }
    void startGitBadgeRefresh(const QUrl &) override { record(QStringLiteral("startGitBadgeRefresh")); }
    QCoro::Task<> refreshTagNames(const QUrl &) override
    {
        record(QStringLiteral("refreshTagNames"));
        co_return;
    }
    QCoro::Task<> refreshCloudSyncStates(const QUrl &) override
    {
        record(QStringLiteral("refreshCloudSyncStates"));
        co_return;
    }

private:
    int m_passesSeen = 0;
};

/// A source's answer that the test gives later.
template<typename T>
class Pending
{
public:
    Pending() : m_promise(std::make_shared<QPromise<T>>()) { m_promise->start(); }
    QFuture<T> future() const { return m_promise->future(); }
    void answer(const T &value)
    {
        m_promise->addResult(value);
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<T>> m_promise;
};

/// A record for a path that need not exist, as the sources' fakes answer.
inline FileItem itemAt(const QString &path)
{
    return FileItem::placeholderFor(platform::fileUrl(path));
}

/// The names of a listing, sorted.
inline QStringList namesOf(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names << item.name;
    names.sort();
    return names;
}

/// The names `ls` prints for a folder (with -A: hidden ones too), sorted.
inline QStringList lsNames(const QString &folder, bool all)
{
    QStringList args{QStringLiteral("-1")};
    if (all)
        args << QStringLiteral("-A");
    const ProcessResult result = run(QStringLiteral("ls"), args << folder);
    QStringList names = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

/// A cloud probe whose synced containers live in a fixture folder.
class ContainerProbe : public platform::CloudProbe
{
public:
    explicit ContainerProbe(QString path) : m_path(std::move(path)) { }
    QString mobileDocumentsPath() const override { return m_path; }

private:
    QString m_path;
};

/// Fakes for every source that is a stand-in: each counts its calls with what it was given and
/// answers one item named after itself (or what a test put in `answer…`).
struct SourceFakes {
    QList<QUrl> remote;
    QList<std::pair<QUrl, bool>> archive;
    QList<std::pair<int, int>> recents;
    int pinned = 0;
    QList<std::pair<std::optional<QString>, int>> tags;

    std::function<QFuture<RemoteSessionRegistry::Listing>(const QUrl &)> answerRemote;
    QList<FileItem> answerRecents{itemAt(QStringLiteral("/srv/from-recents"))};

    void install()
    {
        RemoteSessionRegistry::shared().setListSourceForTesting([this](const QUrl &url) {
            remote << url;
            if (answerRemote)
                return answerRemote(url);
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(QList<FileItem>{itemAt(QStringLiteral("/srv/from-remote"))}));
        });
        ArchiveBrowser::shared().setItemsSourceForTesting([this](const QUrl &url, bool showHidden) {
            archive << std::pair(url, showHidden);
            return QtFuture::makeReadyFuture(ArchiveBrowser::Listing(QList<FileItem>{itemAt(QStringLiteral("/srv/from-archive"))}));
        });
        RecentsCache::setFetchSourceForTesting([this](int days, int limit) {
            recents << std::pair(days, limit);
            return QtFuture::makeReadyFuture(answerRecents);
        });
        PinnedItemsService::shared().setFileItemsSourceForTesting([this] {
            ++pinned;
            return QtFuture::makeReadyFuture(QList<FileItem>{itemAt(QStringLiteral("/srv/from-pinned"))});
        });
        TagsService::setItemsSourceForTesting([this](const std::optional<QString> &name, int limit) {
            tags << std::pair(name, limit);
            return QtFuture::makeReadyFuture(QList<FileItem>{itemAt(QStringLiteral("/srv/from-tags"))});
        });
    }

    static void uninstall()
    {
        RemoteSessionRegistry::shared().setListSourceForTesting({});
        ArchiveBrowser::shared().setItemsSourceForTesting({});
        RecentsCache::setFetchSourceForTesting({});
        PinnedItemsService::shared().setFileItemsSourceForTesting({});
        TagsService::setItemsSourceForTesting({});
    }

    int calls() const { return int(remote.size() + archive.size() + recents.size() + pinned + tags.size()); }
};

/// Settings of their own, fakes installed, and every replaced service put back afterwards.
class LoadTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        fakes.install();
        FolderRulesService::shared().clearScheduledPasses();
        MailAttachmentsService::Cache::shared().clear();
    }
    void TearDown() override
    {
        // Loads still waiting on the pool must not outlive the services they were given.
        drainPools();
        PaneTest::TearDown();
        SourceFakes::uninstall();
        FileItemReader::setListingFaultForTesting({});
        MountTable::setShared(nullptr);
        platform::CloudProbe::setShared(nullptr);
        platform::MailStore::setShared(nullptr);
    }

    /// Starts a load and waits until it has ended.
    static bool loadAndWait(BrowserState &pane)
    {
        pane.load();
        return waitUntil([&] { return !pane.isLoading(); });
    }
    /// Goes to `url` and waits until its load has ended.
    static bool navigateAndWait(BrowserState &pane, const QUrl &url)
    {
        pane.navigate(url);
        return waitUntil([&] { return !pane.isLoading(); });
    }

    SourceFakes fakes;
};

} // namespace wf::test
