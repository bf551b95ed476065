#pragma once

// Every stand-in service a selection action calls, scripted to record its calls, and a fixture
// that puts them all back.

#include "PaneTestSupport.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveService.h"
#include "browser/InspectorBridge.h"
#include "operations/DevicePhotos.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/MailStore.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QMetaMethod>
#include <QtTest/QSignalSpy>

#include <QtCore/QThread>

#include <memory>
#include <mutex>
#include <vector>

namespace wf::test {

/// The names of the signals an object emitted since this was made.
class EmittedSignals
{
public:
    explicit EmittedSignals(const QObject *source)
    {
        const QMetaObject *meta = source->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                m_spies.push_back({QString::fromLatin1(meta->method(i).name()),
                                   std::make_unique<QSignalSpy>(source, meta->method(i))});
        }
    }
    QStringList names() const
    {
        QStringList emitted;
        for (const auto &[name, spy] : m_spies) {
            if (spy->count() > 0)
                emitted << name;
        }
        return emitted;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

/// One call a stand-in service received.
struct ServiceCall {
    QString op{};
    QList<QUrl> urls{};
    QUrl target{};
    QString name{};             ///< an undo action name
    bool flag = false;          ///< confirmed (server deletion), selectResult (extraction)
    std::optional<FileTransferKind> kind{};
    bool insideGrouping = false; ///< an activity grouping was running
    platform::UndoManager *undo = nullptr;
    BrowserState *pane = nullptr;
    bool onGuiThread = true;
};

/// Lets every task a selection action started finish: work on the pools, the queued starts of
/// tasks and what they queue in turn.
inline void finishTasks()
{
    for (int i = 0; i < 4; ++i) {
        drainPools();
        runQueuedCalls();
    }
}

class SelectionTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        platform::resetBeepCount();
        installRecorders();
    }

    void TearDown() override
    {
        finishTasks();
        FileOperations::setWorkspaceOpenerForTesting({});
        FileOperations::setDuplicateForTesting({});
        FileOperations::setMoveToTrashForTesting({});
        FileOperations::setTransferForTesting({});
        FileOperations::setCopyForTesting({});
        FileOperations::setConfirmDeletionForTesting({});
        FileOperations::setDeleteImmediatelyForTesting({});
        FileOperations::setEjectForTesting({});
        ArchiveService::setExtractForTesting({});
        ArchiveBrowser::setOpenForTesting({});
        setCopyArchiveEntriesForTesting({});
        RemoteOperations::setScriptForTesting({});
        setDeleteDevicePhotosForTesting({});
        RecentsCache::setRemoveForTesting({});
        InspectorBridge::setQuickLookPresenter({});
        InspectorBridge::setPropertiesPresenter({});
        BrowserState::setSysRootForTesting({});
        MountTable::setShared(nullptr);
        platform::MailStore::setShared(nullptr);
        PaneTest::TearDown();
    }

    /// A pane at `at` listing `items`, with `selected` selected and the listing computed once,
    /// so that reading the selection later announces nothing.
    std::unique_ptr<RecordingPane> paneAt(const QUrl &at, const QList<FileItem> &items, const QList<QUrl> &selected = {},
                                          PaneHost *host = nullptr)
    {
        auto pane = std::make_unique<RecordingPane>(at);
        pane->setHost(host);
        pane->setItems(items);
        pane->bumpItemsRevision();
        pane->setSelection(QSet<QUrl>(selected.begin(), selected.end()));
        pane->visibleItems();
        return pane;
    }

    QStringList ops() const
    {
        QStringList names;
        for (const ServiceCall &call : calls)
            names << call.op;
        return names;
    }
    const ServiceCall *find(const QString &op) const
    {
        for (const ServiceCall &call : calls) {
            if (call.op == op)
                return &call;
        }
        return nullptr;
    }

    QList<ServiceCall> calls;

    // What the scripted services answer, and what they do while they run.
    std::optional<bool> remoteOpenAnswer; ///< openIfRemote's answer (none: the stand-in's own)
    bool confirmAnswer = true;
    QSet<QUrl> duplicateFailures;
    std::expected<void, QString> ejectAnswer;
    std::function<void()> whileTrashing;
    std::function<void(const QList<QUrl> &, const QUrl &, platform::UndoManager *)> whileTransferring;

private:
    std::mutex m_callsLock; // services that run on the pools record from there

    void record(ServiceCall call)
    {
        call.insideGrouping = ActivityLog::isGrouping();
        call.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        std::lock_guard guard(m_callsLock);
        calls.append(std::move(call));
    }

    void installRecorders()
    {
        FileOperations::setWorkspaceOpenerForTesting([this](const QUrl &url) { record({.op = QStringLiteral("open"), .urls = {url}}); });
        FileOperations::setDuplicateForTesting([this](const QUrl &url, platform::UndoManager *undo) -> std::expected<QUrl, QString> {
            record({.op = QStringLiteral("duplicate"), .urls = {url}, .undo = undo});
            if (duplicateFailures.contains(url))
                return std::unexpected(QStringLiteral("no room"));
            return platform::fileUrl(url.toLocalFile() + QStringLiteral(" copy"));
        });
        FileOperations::setMoveToTrashForTesting([this](const QList<QUrl> &urls, platform::UndoManager *undo, const QString &name) {
            record({.op = QStringLiteral("moveToTrash"), .urls = urls, .name = name, .undo = undo});
            if (whileTrashing)
                whileTrashing();
        });
        FileOperations::setTransferForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *undo,
                                                     FileTransferKind kind) {
            record({.op = QStringLiteral("transfer"), .urls = urls, .target = folder, .kind = kind, .undo = undo});
            if (whileTransferring)
                whileTransferring(urls, folder, undo);
        });
        FileOperations::setCopyForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *undo) {
            record({.op = QStringLiteral("copy"), .urls = urls, .target = folder, .undo = undo});
        });
        FileOperations::setConfirmDeletionForTesting([this](const QList<QUrl> &urls) {
            record({.op = QStringLiteral("confirmDeletion"), .urls = urls});
            return confirmAnswer;
        });
        FileOperations::setDeleteImmediatelyForTesting([this](const QList<QUrl> &urls) {
            record({.op = QStringLiteral("deleteImmediately"), .urls = urls});
        });
        FileOperations::setEjectForTesting([this](const QUrl &volume) {
            record({.op = QStringLiteral("eject"), .target = volume});
            return ejectAnswer;
        });
        ArchiveService::setExtractForTesting([this](const QUrl &archive, const QUrl &destination, platform::UndoManager *undo,
                                                    BrowserState *pane, bool selectResult) {
            record({.op = QStringLiteral("extract"), .urls = {archive}, .target = destination, .flag = selectResult, .undo = undo, .pane = pane});
        });
        ArchiveBrowser::setOpenForTesting([this](const FileItem &entry, BrowserState *pane) {
            record({.op = QStringLiteral("openArchiveEntry"), .urls = {entry.url}, .pane = pane});
        });
        setCopyArchiveEntriesForTesting([this](const QList<QUrl> &entries, const QUrl &folder, platform::UndoManager *undo) {
            record({.op = QStringLiteral("copyArchiveEntries"), .urls = entries, .target = folder, .undo = undo});
        });
        RemoteOperations::setScriptForTesting([this](const RemoteOperations::Call &call) -> std::optional<bool> {
            record({.op = QStringLiteral("remote.") + call.operation, .urls = call.urls, .target = call.target,
                    .flag = call.confirmed, .pane = call.pane});
            return call.operation == QLatin1String("openIfRemote") ? remoteOpenAnswer : std::nullopt;
        });
        setDeleteDevicePhotosForTesting([this](const QList<FileItem> &items, BrowserState *pane) {
            record({.op = QStringLiteral("deleteDevicePhotos"), .urls = FileItem::urls(items), .pane = pane});
        });
        RecentsCache::setRemoveForTesting([this](const QList<QUrl> &urls) { record({.op = QStringLiteral("recentsRemove"), .urls = urls}); });
        InspectorBridge::setQuickLookPresenter([this](const QList<QUrl> &urls, BrowserState *following) {
            record({.op = QStringLiteral("quickLook"), .urls = urls, .pane = following});
        });
        InspectorBridge::setPropertiesPresenter([this](const FileItem &item) { record({.op = QStringLiteral("getInfo"), .urls = {item.url}}); });
    }
};

/// A record for a path that need not exist (a folder when the name has no extension).
inline FileItem entryAt(const QUrl &url)
{
    return FileItem::placeholderFor(url);
}

} // namespace wf::test
