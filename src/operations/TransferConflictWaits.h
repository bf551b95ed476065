#pragma once

#include "operations/FileOperations.h"

#include <QtCore/QList>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace wf {

/// The callers of FileTransferService::askConflicts() that wait: the one whose question is on
/// the card, and those waiting for their turn to ask, first come first served. One caller holds
/// the turn at a time, so that two calls never take the card (or the answer) from each other.
///
/// GUI thread only. Every waiter is resumed from inside passTurn(), answer() or, when the
/// owner goes, on a later turn of the event loop without an answer.
class TransferConflictWaits
{
public:
    /// The choice and whether it applies to the caller's remaining names.
    using Answer = std::pair<FileOperations::CollisionChoice, bool>;

    struct Wait {
        std::coroutine_handle<> continuation;
        bool settled = false;         ///< handed the turn, answered, or abandoned
        std::optional<Answer> answer; ///< none for a turn, and when the owner went away
    };

    /// Suspends its caller until the wait is settled; ready at once when it already is.
    struct Awaiter {
        std::shared_ptr<Wait> wait;

        bool await_ready() const noexcept { return wait->settled; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wait->continuation = waiter; }
        std::optional<Answer> await_resume() const { return wait->answer; }
    };

    TransferConflictWaits() = default;
    /// Wakes every waiter on a later turn of the event loop, with no answer.
    ~TransferConflictWaits();
    TransferConflictWaits(const TransferConflictWaits &) = delete;
    TransferConflictWaits &operator=(const TransferConflictWaits &) = delete;

    /// The caller's turn: ready at once when nobody holds it, else settled by passTurn() once
    /// every earlier caller has passed it on.
    Awaiter takeTurn();
    /// The holder is done: the first caller waiting gets the turn (resumed from inside this
    /// call), or the turn is free.
    void passTurn();

    /// The answer to the question its holder is about to publish. One question at a time.
    Awaiter awaitAnswer();
    /// Whether a question waits for its answer.
    bool isAsking() const { return m_question != nullptr; }
    /// Settles the waiting question with `answer` and resumes its caller from inside this call;
    /// false, changing nothing, when no question waits.
    bool answer(Answer answer);

private:
    std::shared_ptr<Wait> m_question;
    QList<std::shared_ptr<Wait>> m_turns;
    bool m_turnHeld = false;
};

} // namespace wf
