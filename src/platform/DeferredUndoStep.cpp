#include "DeferredUndoStep.h"

#include "UndoManager.h"

#include <QtCore/QPointer>

namespace wf::platform {

namespace {

using Before = std::function<void(bool undoing)>;

void undoAll(const std::shared_ptr<UndoManager> &work, const QPointer<UndoManager> &window, const Before &before);

// The counts are taken first: a step that a task puts back while it runs must not be run again
// in the same go.
void redoAll(const std::shared_ptr<UndoManager> &work, const QPointer<UndoManager> &window, const Before &before)
{
    if (before)
        before(false);
    for (int steps = work->redoCount(); steps > 0 && work->canRedo(); --steps)
        work->redo();
    if (window)
        window->registerUndo(work.get(), [work, window, before] { undoAll(work, window, before); });
}

void undoAll(const std::shared_ptr<UndoManager> &work, const QPointer<UndoManager> &window, const Before &before)
{
    if (before)
        before(true);
    work->closeTurnGroup();
    for (int steps = work->undoCount(); steps > 0 && work->canUndo(); --steps)
        work->undo();
    if (window)
        window->registerUndo(work.get(), [work, window, before] { redoAll(work, window, before); });
}

} // namespace

DeferredUndoStep::DeferredUndoStep() : m_private(std::make_shared<UndoManager>()) { }

DeferredUndoStep::~DeferredUndoStep() = default;

quint64 DeferredUndoStep::commit(UndoManager *window, const QString &name, std::function<void(bool undoing)> before)
{
    m_private->closeTurnGroup();
    if (!window || !m_private->canUndo())
        return 0;
    const std::shared_ptr<UndoManager> work = m_private;
    const QPointer<UndoManager> target(window);
    return window->registerStep(work.get(), [work, target, before] { undoAll(work, target, before); }, name);
}

} // namespace wf::platform
