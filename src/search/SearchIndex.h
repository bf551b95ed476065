#pragma once

#include "platform/NotificationCenter.h"
#include "platform/TimeSource.h"
#include "search/FileIndex.h"
#include "search/IndexScope.h"
#include "search/IndexStore.h"

#include <QCoro/QCoroTask>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QThread;

namespace wf {

/// The app's file-name index, as the app and its searches reach it: started once the first-run
/// onboarding is done, it works out the scope (the home folder, the application launchers'
/// folders and the local disks under the media roots), makes the one IndexStore, on a thread
/// of its own, and starts it; it mirrors the store's state and count for the views, re-scopes
/// the store when disks come and go, and hands searches a snapshot once the index can be used.
/// GUI thread.
class SearchIndex : public QObject
{
    Q_OBJECT
public:
    /// An immutable snapshot, shared with searches on other threads; null: no index.
    using Snapshot = std::shared_ptr<const FileIndex>;
    /// Makes the store (tests make theirs with a time source and a walk of their own).
    using StoreFactory = std::function<std::shared_ptr<IndexStore>(const IndexScope &scope, IndexStore::StatusCallback onStatus)>;

    static constexpr char kIndexEverythingKey[] = "Wrenfold.search.indexEverything";

    static SearchIndex &shared();

    /// Starts the index once the onboarding is completed (at once, or when it becomes so);
    /// later calls, and calls while a store exists, do nothing more.
    void start();
    /// Has the first snapshot() start the index should it be asked for before start() is
    /// called (the launch starts the index once its first frame is out).
    void startAtFirstSnapshot() { m_startAtFirstSnapshot = true; }

    /// The scope to index now: the home folder; the "applications" folders of XDG_DATA_HOME
    /// and of each XDG_DATA_DIRS entry that exists; the local disks under the media roots, in
    /// the mount table's order ("/", network and FUSE mounts left out, decided from the table
    /// alone). Each is resolved with realpath and a root equal to an earlier one is dropped.
    /// The everything switch is the setting kIndexEverythingKey (missing: off). Reads the disk
    /// for the resolution only.
    static IndexScope currentScope();

    /// The index to query once it can be used: at once when the store is catching up or
    /// ready; while it builds, the wait goes on for at most 120 s of the time source. Null
    /// when there is no store or the time ran out.
    QCoro::Task<Snapshot> snapshot();

    /// The store's last reported state and live count; statusChanged() when either changes.
    IndexStore::Status status() const { return m_status; }

    /// Re-scopes the store after a mount or an unmount (the store ignores an equal scope).
    void volumesChanged();

    /// The index's store once the index has started; null before.
    const std::shared_ptr<IndexStore> &store() const { return m_store; }

    /// Makes snapshot() answer `snapshot` (null: back to the store's).
    void setSnapshotForTesting(Snapshot snapshot) { m_testSnapshot = std::move(snapshot); }
    void setStoreForTesting(std::shared_ptr<IndexStore> store);
    /// How the next start() makes its store, and the clock of the snapshot's wait.
    void setStoreFactoryForTesting(StoreFactory factory) { m_factory = std::move(factory); }
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time) { m_time = std::move(time); }
    /// Forgets the store, the waiting for onboarding and the observers (tests).
    void resetForTesting();

    /// How many times snapshot() was asked for (tests).
    int snapshotRequests() const { return m_requests; }

Q_SIGNALS:
    void statusChanged();
    /// The store published a new index (IndexStore::published()): the folders a batch of
    /// live changes listed again, or none when anything may have changed. Tests that hand
    /// searches a snapshot of their own emit it themselves.
    void indexChanged(const QStringList &folders);

private:
    SearchIndex();
    /// Takes a status the store reported, on the GUI thread.
    void noteStatus(IndexStore::Status status);
    QCoro::Task<> startStore(std::shared_ptr<IndexStore> store);
    /// Makes `store` the index's store and passes its publications on.
    void adopt(std::shared_ptr<IndexStore> store);

    IndexStore::Status m_status;
    std::shared_ptr<IndexStore> m_store;
    Snapshot m_testSnapshot;
    StoreFactory m_factory;
    std::shared_ptr<platform::TimeSource> m_time = platform::TimeSource::system();
    QMetaObject::Connection m_waitingForOnboarding;
    bool m_startAtFirstSnapshot = false;
    QMetaObject::Connection m_publications;
    QList<platform::NotificationCenter::ObserverId> m_volumeObservers;
    QThread *m_storeThread = nullptr;
    int m_requests = 0;
};

} // namespace wf
