#include "UndoManager.h"

#include "Beep.h"
#include "Log.h"

#include <QtCore/QTimer>

#include <algorithm>

namespace wf::platform {

WF_DEFINE_LOG(lcUndo, "undo")

namespace {

/// The step of `stack` with id `id`, or null.
template<typename Steps>
auto *stepWithId(Steps &stack, quint64 id)
{
    const auto found = std::find_if(stack.begin(), stack.end(), [id](const auto &step) { return step.id == id; });
    return found == stack.end() ? nullptr : &*found;
}

} // namespace

UndoManager::~UndoManager() = default;

UndoManager::Context UndoManager::currentContext() const
{
    return m_context;
}

void UndoManager::registerUndo(QObject *target, std::function<void()> handler)
{
    registerUndo(target, std::move(handler), m_context);
}

void UndoManager::registerUndo(QObject *target, std::function<void()> handler, Context context)
{
    Action action{target, std::move(handler)};
    if (context != Context::normal) {
        if (m_context == context)
            m_running.actions.append(std::move(action));
        else
            registerLate(std::move(action), context);
        return;
    }
    // A new change makes what was undone unreachable, at once: redo must not replay it over
    // this change even before the step closes.
    clearRedo();
    if (m_level == 0) {
        ++m_level;
        m_turnGroupOpen = true;
        QTimer::singleShot(0, this, &UndoManager::closeTurnGroup);
    }
    if (m_open.id == 0)
        m_open.id = m_nextStepId++;
    m_open.actions.append(std::move(action));
}

quint64 UndoManager::registerStep(QObject *target, std::function<void()> handler, const QString &name)
{
    if (m_context != Context::normal) {
        registerUndo(target, std::move(handler));
        return 0;
    }
    if (m_turnGroupOpen && m_level == 1)
        closeTurnGroup();
    if (m_level > 0) {
        registerUndo(target, std::move(handler));
        m_open.name = name;
        return m_open.id;
    }
    clearRedo();
    Step step{name, {Action{target, std::move(handler)}}, m_nextStepId++};
    const quint64 id = step.id;
    m_undo.append(std::move(step));
    Q_EMIT changed();
    return id;
}

quint64 UndoManager::topUndoStepID() const
{
    if (m_turnGroupOpen && m_level == 1 && !m_open.actions.isEmpty())
        return m_open.id;
    return m_undo.isEmpty() ? 0 : m_undo.last().id;
}

void UndoManager::registerLate(Action action, Context context)
{
    // The undo or redo that asked for it has finished: the handler joins the step that run
    // made, or becomes it when the run made none.
    const bool undoing = context == Context::undoing;
    LastRun &last = undoing ? m_lastUndo : m_lastRedo;
    QList<Step> &stack = undoing ? m_redo : m_undo;
    if (!last.valid || (undoing && last.epoch != m_epoch)) {
        qCInfo(lcUndo) << "dropping a late registration: its stack was cleared since";
        return;
    }
    if (last.reinstatedId != 0) {
        // The run did something of its step after all: the step put back for a part that did
        // nothing goes, so the outcome is the same whichever part finished first.
        QList<Step> &origin = undoing ? m_undo : m_redo;
        origin.removeIf([&](const Step &step) { return step.id == last.reinstatedId; });
        last.reinstatedId = 0;
    }
    if (last.stepId != 0) {
        if (Step *step = stepWithId(stack, last.stepId))
            step->actions.append(std::move(action));
        else
            qCInfo(lcUndo) << "dropping a late registration: its step was undone or redone since";
        return;
    }
    last.stepId = m_nextStepId++;
    stack.append(Step{last.name, {std::move(action)}, last.stepId});
    Q_EMIT changed();
}

void UndoManager::clearRedo()
{
    ++m_epoch;
    if (m_redo.isEmpty())
        return;
    m_redo.clear();
    Q_EMIT changed();
}

void UndoManager::beginUndoGrouping()
{
    ++m_level;
}

void UndoManager::endUndoGrouping()
{
    // The group of this turn is not one a caller began: only the loop ends it.
    if (m_level == 0 || (m_turnGroupOpen && m_level == 1)) {
        qCWarning(lcUndo) << "endUndoGrouping without an open group";
        return;
    }
    --m_level;
    if (m_level == 1 && m_turnGroupOpen && m_closeTurnGroupWhenOuter)
        closeTurnGroup();
    else if (m_level == 0)
        closeStep();
}

void UndoManager::closeTurnGroup()
{
    if (!m_turnGroupOpen)
        return;
    if (m_level > 1) {
        // A group begun in this turn is still open: the step ends with it.
        m_closeTurnGroupWhenOuter = true;
        return;
    }
    m_turnGroupOpen = false;
    m_closeTurnGroupWhenOuter = false;
    m_level = 0;
    closeStep();
}

void UndoManager::closeStep()
{
    if (m_turnGroupOpen) {
        m_turnGroupOpen = false;
        m_closeTurnGroupWhenOuter = false;
    }
    Step step = std::exchange(m_open, Step{});
    if (step.actions.isEmpty())
        return;
    if (step.id == 0)
        step.id = m_nextStepId++;
    m_undo.append(std::move(step));
    Q_EMIT changed();
}

void UndoManager::setActionName(const QString &name)
{
    setActionName(name, m_context);
}

void UndoManager::setActionName(const QString &name, Context context)
{
    if (context != Context::normal && context == m_context) {
        m_running.name = name;
        return;
    }
    if (context == Context::normal) {
        if (m_level > 0) {
            m_open.name = name;
        } else if (!m_undo.isEmpty()) {
            m_undo.last().name = name;
            Q_EMIT changed();
        }
        return;
    }
    // The run has ended: the step its late registrations joined, or the one the next makes.
    const bool undoing = context == Context::undoing;
    LastRun &last = undoing ? m_lastUndo : m_lastRedo;
    if (!last.valid || (undoing && last.epoch != m_epoch))
        return;
    if (last.stepId == 0) {
        last.name = name;
        return;
    }
    if (Step *step = stepWithId(undoing ? m_redo : m_undo, last.stepId)) {
        step->name = name;
        Q_EMIT changed();
    }
}

bool UndoManager::canUndo() const
{
    return !m_undo.isEmpty() || (m_turnGroupOpen && m_level == 1 && !m_open.actions.isEmpty());
}

QString UndoManager::undoActionName() const
{
    if (m_turnGroupOpen && m_level == 1 && !m_open.actions.isEmpty())
        return m_open.name;
    return m_undo.isEmpty() ? QString() : m_undo.last().name;
}

QString UndoManager::redoActionName() const
{
    return m_redo.isEmpty() ? QString() : m_redo.last().name;
}

void UndoManager::undo()
{
    if (m_context != Context::normal)
        return;
    if (m_turnGroupOpen && m_level == 1)
        closeTurnGroup();
    if (m_level > 0) {
        qCWarning(lcUndo) << "undo while a group is open";
        return;
    }
    if (m_undo.isEmpty())
        return;
    const qsizetype takenAt = m_undo.size() - 1;
    run(m_undo.takeLast(), Context::undoing, takenAt);
}

void UndoManager::undoNextInstead()
{
    // Not now: the run that found nothing may still be going, and takes no undo meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (canUndo())
            undo();
        else
            beep();
    });
}

void UndoManager::redo()
{
    if (m_context != Context::normal || m_level > 0 || m_redo.isEmpty())
        return;
    const qsizetype takenAt = m_redo.size() - 1;
    run(m_redo.takeLast(), Context::redoing, takenAt);
}

void UndoManager::reinstate(QObject *target, std::function<void()> handler, Context context)
{
    if (context == Context::normal)
        return;
    Action action{target, std::move(handler)};
    if (m_context == context) {
        // The task's wait was over before it began, so it found out inside its own run: what
        // the run's other handlers do decides, once they all have run.
        m_reinstating.append(std::move(action));
        return;
    }
    const bool undoing = context == Context::undoing;
    LastRun &last = undoing ? m_lastUndo : m_lastRedo;
    // A redo step put back after a new change would replay an old change over it; an undo
    // step stays valid whatever came since.
    if (!last.valid || last.stepId != 0 || (!undoing && last.epoch != m_epoch)) {
        qCInfo(lcUndo) << "not reinstating a step: its run made its opposite or its stack was cleared";
        return;
    }
    putBack(last, undoing, std::move(action));
}

void UndoManager::putBack(LastRun &last, bool undoing, Action action)
{
    QList<Step> &stack = undoing ? m_undo : m_redo;
    if (last.reinstatedId != 0) {
        if (Step *step = stepWithId(stack, last.reinstatedId))
            step->actions.append(std::move(action));
        else
            qCInfo(lcUndo) << "not reinstating a step: the step put back for its run is gone";
        return;
    }
    last.reinstatedId = m_nextStepId++;
    Step step{last.runName, {std::move(action)}, last.reinstatedId};
    stack.insert(std::clamp<qsizetype>(last.takenAt, 0, stack.size()), std::move(step));
    Q_EMIT changed();
}

void UndoManager::run(Step step, Context context, qsizetype takenAt)
{
    m_context = context;
    m_running = Step{step.name, {}, 0};
    m_reinstating.clear();
    for (qsizetype i = step.actions.size() - 1; i >= 0; --i) {
        const Action &action = step.actions.at(i);
        if (action.target && action.handler)
            action.handler();
    }
    m_context = Context::normal;
    Step made = std::exchange(m_running, Step{});
    const QList<Action> reinstating = std::exchange(m_reinstating, {});
    const bool undoing = context == Context::undoing;
    LastRun &last = undoing ? m_lastUndo : m_lastRedo;
    last = LastRun{true, made.name, 0, m_epoch, takenAt, step.name, 0};
    if (!made.actions.isEmpty()) {
        if (!reinstating.isEmpty())
            qCInfo(lcUndo) << "not reinstating a step: its run made its opposite";
        made.id = m_nextStepId++;
        last.stepId = made.id;
        (undoing ? m_redo : m_undo).append(std::move(made));
    } else {
        for (const Action &action : reinstating)
            putBack(last, undoing, action);
    }
    Q_EMIT changed();
}

void UndoManager::removeAllActions()
{
    m_undo.clear();
    m_redo.clear();
    ++m_epoch;
    m_lastUndo = {};
    m_lastRedo = {};
    Q_EMIT changed();
}

} // namespace wf::platform
