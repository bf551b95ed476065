#include "activity/ActivityPendingUndo.h"

#include "activity/ActivityOnce.h"

#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

namespace wf {

namespace {

/// Where the answer goes: the first answer finishes the future; a question dropped unanswered
/// (its last copy gone) answers cancel, so that the waiting undo never waits for ever.
struct AnswerState {
    QPromise<ActivityPendingUndo::Answer> promise;
    ActivityOnce once;

    AnswerState() { promise.start(); }
    ~AnswerState() { deliver(std::nullopt); }
    void deliver(ActivityPendingUndo::Answer answer)
    {
        if (!once.claim())
            return;
        promise.addResult(std::move(answer));
        promise.finish();
    }
};

} // namespace

std::pair<ActivityPendingUndo, QFuture<ActivityPendingUndo::Answer>> ActivityPendingUndo::ask(const ActivityEntry &entry,
                                                                                             const ActivityUndoCheck &check)
{
    auto state = std::make_shared<AnswerState>();
    QFuture<Answer> future = state->promise.future();
    ActivityPendingUndo pending;
    pending.id = QUuid::createUuid();
    pending.entry = entry;
    pending.check = check;
    pending.answer = [state](Answer answer) { state->deliver(std::move(answer)); };
    return {pending, future};
}

QCoro::Task<ActivityPendingUndo::Answer> ActivityPendingUndo::answered(QFuture<Answer> future)
{
    const Answer answer = co_await future;
    co_return answer;
}

} // namespace wf
