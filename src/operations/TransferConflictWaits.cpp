#include "operations/TransferConflictWaits.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace wf {

namespace {

void resume(const std::shared_ptr<TransferConflictWaits::Wait> &wait)
{
    wait->settled = true;
    // Not yet suspended (it settled while publishing): its await finds it ready.
    if (std::coroutine_handle<> continuation = std::exchange(wait->continuation, {}))
        continuation.resume();
}

} // namespace

TransferConflictWaits::~TransferConflictWaits()
{
    QList<std::shared_ptr<Wait>> waiting = std::exchange(m_turns, {});
    if (m_question)
        waiting.prepend(std::exchange(m_question, nullptr));
    // A caller that nobody will answer any more must not wait forever; it goes on once its
    // owner is gone, finds it gone and touches nothing of it.
    for (const std::shared_ptr<Wait> &wait : waiting) {
        wait->settled = true;
        if (!wait->continuation || !QCoreApplication::instance())
            continue;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [wait] { resume(wait); }, Qt::QueuedConnection);
    }
}

TransferConflictWaits::Awaiter TransferConflictWaits::takeTurn()
{
    auto wait = std::make_shared<Wait>();
    if (!m_turnHeld) {
        m_turnHeld = true;
        wait->settled = true;
    } else {
        m_turns.append(wait);
    }
    return Awaiter{std::move(wait)};
}

void TransferConflictWaits::passTurn()
{
    if (m_turns.isEmpty()) {
        m_turnHeld = false;
        return;
    }
    resume(m_turns.takeFirst());
}

TransferConflictWaits::Awaiter TransferConflictWaits::awaitAnswer()
{
    Q_ASSERT(!m_question);
    m_question = std::make_shared<Wait>();
    return Awaiter{m_question};
}

bool TransferConflictWaits::answer(Answer answer)
{
    // Taken before resuming: the caller may publish its next question from inside resume(),
    // and a second answer to this one must find nothing.
    const std::shared_ptr<Wait> wait = std::exchange(m_question, nullptr);
    if (!wait)
        return false;
    wait->answer = answer;
    resume(wait);
    return true;
}

} // namespace wf
