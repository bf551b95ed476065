#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityUndoCheck.h"

#include <QtCore/QFuture>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

/// An undo from the history that waits for the person's answer about its edited or missing
/// files. `answer` takes the `to` paths to leave as they are (empty: undo everything), or
/// nothing to cancel; only its first call counts, so the sheet may answer from a button and
/// again, with a cancel, when it goes. A value; a fresh id per question.
struct ActivityPendingUndo {
    using Answer = std::optional<QSet<QString>>;

    QUuid id;
    ActivityEntry entry;
    ActivityUndoCheck check;
    std::function<void(Answer)> answer;

    /// A question with a fresh id whose answer, guarded by an ActivityOnce, finishes the
    /// future once. GUI thread.
    static std::pair<ActivityPendingUndo, QFuture<Answer>> ask(const ActivityEntry &entry, const ActivityUndoCheck &check);
    /// The answer the future of ask() brings; a cancel when the question went unanswered.
    static QCoro::Task<Answer> answered(QFuture<Answer> future);
};

} // namespace wf
