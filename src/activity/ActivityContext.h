#pragma once

#include "activity/ActivityActor.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>

namespace wf {

class ActivityGroup;
class RulesPassJournal;
struct TrashJournal;

/// What the activity history reads from the work in progress when it builds an entry: who
/// acts, why, and which entry the work undoes.
///
/// current() is per thread. A Scope installs a context for the synchronous extent of a call;
/// scopes nest. Work that crosses threads or suspends carries it by hand: a coroutine takes
/// current() before its first co_await and opens a Scope around what it calls after one, and
/// work handed to a pool thread opens a Scope there with the context its starter took.
struct ActivityContext {
    ActivityActor actor{};
    std::optional<QString> reason{};
    std::optional<qint64> undoes{}; ///< id of the entry being undone
    /// The group of the ActivityLog::grouping() whose body runs; its entries are merged when
    /// it commits.
    std::shared_ptr<ActivityGroup> group{};
    /// Set while the folder-rules pass acts: nobody is asked, and what would need an answer
    /// is passed over.
    bool inRulesPass = false;
    /// Where the operation in progress notes what it moved to the Trash; none outside one.
    std::shared_ptr<TrashJournal> currentTrashJournal{};
    /// Where a folder-rules pass notes each move just before it is tried, so that a pass cut
    /// short still says what it moved; none outside a pass.
    std::shared_ptr<RulesPassJournal> currentPassJournal{};
    /// Set while the assistant's Trash runs: an item whose volume has no Trash stays where it
    /// is instead of being offered for deletion. Locked items are still asked about.
    bool neverDeletes = false;
    /// Set while a view that tells of its own move to the Trash (with its own Undo) trashes or
    /// puts back: the move adds no finished operation to the island, so that one notice says
    /// it once, and the disk-space figures are left to that view.
    bool toldByCaller = false;
    /// What the caller already knows the items it acts on to hold, by path (a folder's whole
    /// length): their entry gives these sizes. None in most contexts.
    std::shared_ptr<const QHash<QString, qint64>> knownSizes{};

    /// The context of the innermost Scope open on the calling thread; the default (the person,
    /// no reason, nothing undone) where none is open. Any thread.
    static const ActivityContext &current();

    class Scope;

    /// Calls `start` with `context` current and answers what it answers: a coroutine started
    /// so reads `context` until its first wait. The step of a loop that waits between steps
    /// starts each step this way, since after the first wait no scope of its caller is open.
    template<typename Start>
    static auto startedIn(const ActivityContext &context, Start &&start);

    friend bool operator==(const ActivityContext &, const ActivityContext &) = default;
};

/// Makes a context current on this thread until the scope ends. Not copyable; scopes end in
/// the reverse order of their making, on the thread that made them.
class ActivityContext::Scope
{
public:
    explicit Scope(ActivityContext context);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    ActivityContext m_context;
    const ActivityContext *m_outer;
};

template<typename Start>
auto ActivityContext::startedIn(const ActivityContext &context, Start &&start)
{
    const Scope scope(context);
    return std::forward<Start>(start)();
}

} // namespace wf
