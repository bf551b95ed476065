#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace wf::platform {

class UndoManager;

/// The undo of work that waits (a folder-rules pass, the organize sheet) without holding a
/// group open on the window's manager: whatever the person does in that window meanwhile stays
/// a step of its own. The work registers on manager(), a private manager; at the end commit()
/// puts everything it registered on the window's manager as one step. GUI thread only.
class DeferredUndoStep
{
public:
    DeferredUndoStep();
    ~DeferredUndoStep();
    DeferredUndoStep(const DeferredUndoStep &) = delete;
    DeferredUndoStep &operator=(const DeferredUndoStep &) = delete;

    /// Runs first on every undo (true) and redo (false) of the step. On an undo, the work goes
    /// back once the future finishes (a redo asked meanwhile waits for it); the window's step
    /// is there at once.
    using Before = std::function<QFuture<void>(bool undoing)>;

    /// Where the work registers its undo while it runs.
    UndoManager *manager() const { return m_private.get(); }

    /// Registers one step named `name` on `window`. Undoing it undoes every step of the
    /// private manager, newest first, and registers the redo that redoes them; redoing makes
    /// the undo again. Answers the step's topUndoStepID(); 0, with nothing registered, when
    /// the work registered nothing or there is no window manager. `before`, when given, runs
    /// first on every undo and redo of the step (Before). Commit once.
    quint64 commit(UndoManager *window, const QString &name, Before before = {});

private:
    std::shared_ptr<UndoManager> m_private;
};

} // namespace wf::platform
