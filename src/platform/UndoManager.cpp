#include "UndoManager.h"

#include "Log.h"

#include <QtCore/QTimer>

namespace wf::platform {

WF_DEFINE_LOG(lcUndo, "undo")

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
        if (m_context == context) {
            m_running.actions.append(std::move(action));
            return;
        }
        // The undo or redo that asked for it has finished: the handler becomes a step of its
        // own on the stack that undo or redo would have filled.
        QList<Step> &stack = context == Context::undoing ? m_redo : m_undo;
        stack.append(Step{{}, {std::move(action)}});
        Q_EMIT changed();
        return;
    }
    if (m_level == 0) {
        ++m_level;
        m_turnGroupOpen = true;
        QTimer::singleShot(0, this, &UndoManager::closeTurnGroup);
    }
    m_open.actions.append(std::move(action));
}

void UndoManager::beginUndoGrouping()
{
    ++m_level;
}

void UndoManager::endUndoGrouping()
{
    if (m_level == 0) {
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
    m_undo.append(std::move(step));
    m_redo.clear();
    Q_EMIT changed();
}

void UndoManager::setActionName(const QString &name)
{
    if (m_context != Context::normal) {
        m_running.name = name;
        return;
    }
    if (m_level > 0) {
        m_open.name = name;
        return;
    }
    if (!m_undo.isEmpty()) {
        m_undo.last().name = name;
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
    run(m_undo.takeLast(), Context::undoing);
}

void UndoManager::redo()
{
    if (m_context != Context::normal || m_level > 0 || m_redo.isEmpty())
        return;
    run(m_redo.takeLast(), Context::redoing);
}

void UndoManager::run(Step step, Context context)
{
    m_context = context;
    m_running = Step{step.name, {}};
    for (qsizetype i = step.actions.size() - 1; i >= 0; --i) {
        const Action &action = step.actions.at(i);
        if (action.target && action.handler)
            action.handler();
    }
    m_context = Context::normal;
    Step made = std::exchange(m_running, Step{});
    if (!made.actions.isEmpty())
        (context == Context::undoing ? m_redo : m_undo).append(std::move(made));
    Q_EMIT changed();
}

void UndoManager::removeAllActions()
{
    m_undo.clear();
    m_redo.clear();
    Q_EMIT changed();
}

} // namespace wf::platform
