#include "DeferredUndoStep.h"

#include "UndoManager.h"

#include <QtCore/QPointer>

namespace wf::platform {

namespace {

void undoAll(const std::shared_ptr<UndoManager> &work, const QPointer<UndoManager> &window);

// The counts are taken first: a step that a task puts back while it runs must not be run again
// in the same go.
void redoAll(const std::shared_ptr<UndoManager> &work, const QPointer<UndoManager> &window)
{
    for (int steps = work->redoCount(); steps > 0 && work->canRedo(); --steps)
        work->redo();
    if (window)
        window->registerUndo(work.get(), [work, window] { undoAll(work, window); });
}

void undoAll(const std::shared_ptr<UndoManager> &work, const QPointer<UndoManager> &window)
{
    work->closeTurnGroup();
    for (int steps = work->undoCount(); steps > 0 && work->canUndo(); --steps)
        work->undo();
    if (window)
        window->registerUndo(work.get(), [work, window] { redoAll(work, window); });
}

} // namespace

DeferredUndoStep::DeferredUndoStep() : m_private(std::make_shared<UndoManager>()) { }

DeferredUndoStep::~DeferredUndoStep() = default;

quint64 DeferredUndoStep::commit(UndoManager *window, const QString &name)
{
    m_private->closeTurnGroup();
    if (!window || !m_private->canUndo())
        return 0;
    const std::shared_ptr<UndoManager> work = m_private;
    const QPointer<UndoManager> target(window);
    return window->registerStep(work.get(), [work, target] { undoAll(work, target); }, name);
}

} // namespace wf::platform
