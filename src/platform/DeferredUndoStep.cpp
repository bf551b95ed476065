#include "DeferredUndoStep.h"

#include "UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>

#include <deque>

namespace wf::platform {

namespace {

using Before = DeferredUndoStep::Before;

/// What the window's step holds: the work, and the turns that wait for an undo whose `before`
/// is still storing what it must store first.
struct Step {
    std::shared_ptr<UndoManager> work;
    QPointer<UndoManager> window;
    Before before;
    bool waiting = false;
    std::deque<std::function<void()>> queued;
};

/// Runs `turn` now, or after the turns that wait, in the order asked.
void inTurn(const std::shared_ptr<Step> &step, std::function<void()> turn)
{
    step->queued.push_back(std::move(turn));
    while (!step->waiting && !step->queued.empty()) {
        std::function<void()> next = std::move(step->queued.front());
        step->queued.pop_front();
        next();
    }
}

void undoAll(const std::shared_ptr<Step> &step);

// The counts are taken first: a step that a task puts back while it runs must not be run again
// in the same go.
void redoAll(const std::shared_ptr<Step> &step)
{
    if (step->window)
        step->window->registerUndo(step->work.get(), [step] { undoAll(step); });
    inTurn(step, [step] {
        if (step->before)
            step->before(false);
        for (int steps = step->work->redoCount(); steps > 0 && step->work->canRedo(); --steps)
            step->work->redo();
    });
}

void undoAll(const std::shared_ptr<Step> &step)
{
    // Registered while the window's undo runs, so that it becomes the window's redo.
    if (step->window)
        step->window->registerUndo(step->work.get(), [step] { redoAll(step); });
    inTurn(step, [step] {
        const QFuture<void> ready = step->before ? step->before(true) : QtFuture::makeReadyFuture();
        const auto undoWork = [step] {
            step->work->closeTurnGroup();
            for (int steps = step->work->undoCount(); steps > 0 && step->work->canUndo(); --steps)
                step->work->undo();
        };
        if (ready.isFinished()) {
            undoWork();
            return;
        }
        step->waiting = true;
        // Whatever became of `before`, the work is undone: the person asked for it.
        auto *watcher = new QFutureWatcher<void>(QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, step, undoWork] {
            watcher->deleteLater();
            undoWork();
            step->waiting = false;
            inTurn(step, [] {});
        });
        watcher->setFuture(ready);
    });
}

} // namespace

DeferredUndoStep::DeferredUndoStep() : m_private(std::make_shared<UndoManager>()) { }

DeferredUndoStep::~DeferredUndoStep() = default;

quint64 DeferredUndoStep::commit(UndoManager *window, const QString &name, Before before)
{
    m_private->closeTurnGroup();
    if (!window || !m_private->canUndo())
        return 0;
    auto step = std::make_shared<Step>(Step{m_private, window, std::move(before), false, {}});
    return window->registerStep(m_private.get(), [step] { undoAll(step); }, name);
}

} // namespace wf::platform
