#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <mutex>
#include <utility>

namespace wf {

/// The items one operation moved to the Trash, each as (where it was, where it is in the
/// Trash), so that the operation's undo can put them back. Shared by the jobs of the operation
/// (ActivityContext::currentTrashJournal); the pairs are touched only under the mutex.
struct TrashJournal {
    std::mutex mutex;
    QList<std::pair<QUrl, QUrl>> moves; ///< guarded by mutex

    void record(const QUrl &before, const QUrl &inTrash)
    {
        const std::lock_guard lock(mutex);
        moves.append({before, inTrash});
    }
    QList<std::pair<QUrl, QUrl>> snapshot()
    {
        const std::lock_guard lock(mutex);
        return moves;
    }
};

} // namespace wf
