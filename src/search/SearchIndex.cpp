#include "search/SearchIndex.h"

#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "network/VolumesService.h"
#include "platform/Delay.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "search/FileIndexFile.h"
#include "ui/OnboardingState.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QThread>

WF_DEFINE_LOG(lcSearchIndex, "index.front")

namespace wf {

namespace {

using namespace std::chrono_literals;

constexpr auto kSnapshotPatience = 120s;
constexpr auto kSnapshotPoll = 30ms;

/// The folders of the application launchers' desktop entries, the person's own first.
QStringList launcherFolders()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = platform::homeFolderPath() + QStringLiteral("/.local/share");
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QStringList folders;
    for (const QString &base : QStringList{dataHome} + dataDirs) {
        const QString folder = platform::canonicalPath(base + QStringLiteral("/applications"));
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    return folders;
}

/// The local disks under the media roots, by the mount table alone: nothing mounted is
/// touched, so a dead network share or a hung FUSE daemon cannot hold the start up.
QStringList volumeFolders()
{
    QStringList folders;
    MountTable &table = MountTable::shared();
    for (const VolumesCache::Volume &volume : VolumesService::mountedVolumes(table.entries())) {
        const QString point = platform::localPathOrEmpty(volume.url);
        if (point.isEmpty() || point == u"/" || !volumeRoot(point))
            continue;
        const std::optional<MountEntry> entry = table.mountEntry(point);
        if (!entry || VolumeTraits::mayBeRemote(entry->fileSystemType))
            continue;
        folders.append(point);
    }
    return folders;
}

} // namespace

SearchIndex::SearchIndex() = default;

SearchIndex &SearchIndex::shared()
{
    static SearchIndex *index = new SearchIndex;
    return *index;
}

IndexScope SearchIndex::currentScope()
{
    QStringList candidates{platform::homeFolderPath()};
    candidates += launcherFolders();
    candidates += volumeFolders();
    IndexScope scope;
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        // A home folder that is a disk's mount point, or two launcher folders reached through
        // links, would otherwise be walked twice and every file in them found twice.
        const QString root = platform::resolvingSymlinks(candidate);
        if (seen.contains(root))
            continue;
        seen.insert(root);
        scope.roots.append(root);
    }
    scope.includesEverything = platform::DefaultsStore::shared().boolValue(QLatin1StringView(kIndexEverythingKey)).value_or(false);
    return scope;
}

void SearchIndex::start()
{
    if (m_store)
        return;
    OnboardingState &onboarding = OnboardingState::shared();
    if (!onboarding.isCompleted()) {
        if (!m_waitingForOnboarding) {
            m_waitingForOnboarding = connect(&onboarding, &OnboardingState::isCompletedChanged, this, [this] {
                if (!OnboardingState::shared().isCompleted())
                    return;
                disconnect(m_waitingForOnboarding);
                m_waitingForOnboarding = {};
                start();
            });
        }
        return;
    }
    const IndexScope scope = currentScope();
    // The store reports on its own thread; the status reaches the views on this one.
    IndexStore::StatusCallback onStatus = [this](IndexStore::State state, qint64 count) {
        QMetaObject::invokeMethod(this, [this, state, count] { noteStatus({state, count}); }, Qt::QueuedConnection);
    };
    if (m_factory) {
        adopt(m_factory(scope, std::move(onStatus)));
    } else {
        MountWatcher::shared(); // the volume notices below come from it
        auto *store = new IndexStore(scope, FileIndexFile::defaultURL(), std::move(onStatus));
        m_storeThread = new QThread(this);
        m_storeThread->setObjectName(QStringLiteral("IndexStore"));
        store->moveToThread(m_storeThread);
        m_storeThread->start(QThread::LowPriority);
        adopt(std::shared_ptr<IndexStore>(store, [](IndexStore *gone) { gone->deleteLater(); }));
    }
    QMetaObject::invokeMethod(m_store.get(), [store = m_store] { store->start(); });
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount})
        m_volumeObservers.append(bus.addObserver(QLatin1String(name), this, [this](const platform::Notification &) { volumesChanged(); }));
}

void SearchIndex::adopt(std::shared_ptr<IndexStore> store)
{
    disconnect(m_publications);
    m_publications = {};
    m_store = std::move(store);
    // Queued even from a store on this thread: the pane's searches look again at a later turn,
    // never inside the store's batch.
    if (m_store)
        m_publications = connect(m_store.get(), &IndexStore::published, this, &SearchIndex::indexChanged, Qt::QueuedConnection);
}

void SearchIndex::setStoreForTesting(std::shared_ptr<IndexStore> store)
{
    adopt(std::move(store));
}

void SearchIndex::volumesChanged()
{
    if (!m_store)
        return;
    const IndexScope scope = currentScope();
    QMetaObject::invokeMethod(m_store.get(), [store = m_store, scope] { store->setScope(scope); });
}

void SearchIndex::noteStatus(IndexStore::Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

QCoro::Task<SearchIndex::Snapshot> SearchIndex::snapshot()
{
    ++m_requests;
    if (m_testSnapshot) {
        // co_return of a member would move it out: the promise takes an lvalue by forwarding
        // reference and moves from it, leaving the index empty for every later search.
        Snapshot current = m_testSnapshot;
        co_return current;
    }
    if (!m_store && m_startAtFirstSnapshot)
        start();
    const std::shared_ptr<IndexStore> store = m_store;
    if (!store)
        co_return Snapshot();
    const std::shared_ptr<platform::TimeSource> time = m_time;
    const std::chrono::nanoseconds deadline = time->now() + kSnapshotPatience;
    for (;;) {
        const IndexStore::Status status = store->status();
        noteStatus(status);
        if (status.state == IndexStore::State::catchingUp || status.state == IndexStore::State::ready) {
            Snapshot current = store->snapshot();
            co_return current;
        }
        if (time->now() >= deadline)
            co_return Snapshot();
        QCoro::Task<> waiting = platform::delay(time, kSnapshotPoll);
        co_await waiting;
    }
}

void SearchIndex::resetForTesting()
{
    adopt(nullptr);
    m_testSnapshot.reset();
    m_startAtFirstSnapshot = false;
    m_factory = {};
    m_time = platform::TimeSource::system();
    disconnect(m_waitingForOnboarding);
    m_waitingForOnboarding = {};
    for (const platform::NotificationCenter::ObserverId id : std::as_const(m_volumeObservers))
        platform::NotificationCenter::shared().removeObserver(id);
    m_volumeObservers.clear();
    m_status = {};
}

} // namespace wf
