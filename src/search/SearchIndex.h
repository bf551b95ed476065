#pragma once

#include "search/FileIndex.h"
#include "search/IndexStore.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace wf {

/// The app's file-name index, as searches reach it. GUI thread.
// TODO(stand-in): the index itself (crawler, store, start-up and updates); until it exists
// there is no index unless a test supplies a snapshot.
class SearchIndex
{
public:
    /// An immutable snapshot, shared with searches on other threads; null: no index.
    using Snapshot = std::shared_ptr<const FileIndex>;

    static SearchIndex &shared();

    /// Starts the app's own index once; later calls do nothing.
    // TODO(stand-in): the index; until it exists the call is only recorded.
    void start();

    /// The index to query, once it has started; null when there is none.
    QCoro::Task<Snapshot> snapshot();

    /// Makes snapshot() answer `snapshot` (null: no index again).
    void setSnapshotForTesting(Snapshot snapshot) { m_snapshot = std::move(snapshot); }
    /// The index's store once the index has started; null before, and while there is no index.
    const std::shared_ptr<IndexStore> &store() const { return m_store; }
    void setStoreForTesting(std::shared_ptr<IndexStore> store) { m_store = std::move(store); }

    /// How many times snapshot() was asked for (tests).
    int snapshotRequests() const { return m_requests; }

private:
    Snapshot m_snapshot;
    std::shared_ptr<IndexStore> m_store;
    int m_requests = 0;
};

} // namespace wf
