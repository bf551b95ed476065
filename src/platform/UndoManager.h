#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

namespace wf::platform {

/// A window's undo and redo stacks. GUI thread only.
///
/// Steps are groups of registrations. Registrations made while no group is open form one group
/// that closes at the next turn of the event loop, so everything one command registers in one
/// turn undoes as one step; beginUndoGrouping()/endUndoGrouping() (nestable) keep a group open
/// across turns, for a command whose work finishes later. A group that closes empty is dropped.
///
/// Undoing a step runs its handlers newest first; what they register meanwhile becomes the
/// redo step, under the same action name. Redoing runs that step; what it registers becomes
/// the undo step again, and the redo stack stays. Any other registration empties the redo
/// stack at once. A handler whose target is gone is skipped.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~UndoManager() override;

    /// Whether a registration would land on the undo stack as a new step, as the redo of a
    /// step being undone, or as the undo of a step being redone.
    enum class Context { normal, undoing, redoing };

    /// Where registrations land now. A task that registers after it waited captures this
    /// before its first wait and passes it to registerUndo().
    Context currentContext() const;

    /// Adds `handler` to the open group (opening one for this turn when none is). `target` is
    /// the object the step belongs to; the step is skipped when it is gone.
    void registerUndo(QObject *target, std::function<void()> handler);
    /// Registers as if in `context`: undoing/redoing files the handler as the redo/undo of the
    /// latest undo/redo. When that run has ended, the handler joins the step it made (or
    /// makes it, under the run's name); it is dropped when that step was undone or redone
    /// since, or when a new change or removeAllActions() emptied the stack meanwhile.
    void registerUndo(QObject *target, std::function<void()> handler, Context context);

    /// The undo (or redo) that ran in `context` did none of its step, which a task found after
    /// it waited: the step goes back on the stack it came from, at the place it was taken from,
    /// as `handler` under the step's name, so that the person can try it again once the cause is
    /// mended. Several tasks of one run that each did nothing put back one step holding all
    /// their handlers. A task whose wait was over before it began finds out while its run is
    /// still going: the step goes back once the run has ended. The step stays only while its
    /// run did nothing: nothing is put back when the run made its opposite step, and a step put
    /// back goes again when a late registration of the run makes one. Nothing for
    /// Context::normal, or when the stack was emptied since (a new change empties the redo
    /// stack).
    void reinstate(QObject *target, std::function<void()> handler, Context context);

    /// The undo that ran found nothing of its step left to undo (what it would take back is
    /// gone already: Put Back brought the item out of the Trash, the new item was removed): the
    /// step stays gone, and at the next turn the step below it is undone in its place, as the
    /// person asked for an undo. With no step left, one refusal beep. Called by a handler of
    /// the step, or by a task it started, once it knows.
    void undoNextInstead();

    /// Registers `handler` as a step of its own named `name`, closed at once: a group of this
    /// turn that others opened is closed first, so nothing registered before joins it. Inside
    /// a group a caller keeps open across turns it joins that group. Answers the id of the
    /// step it landed in (topUndoStepID() then gives it). In an undo or a redo it is an
    /// ordinary registration and answers 0.
    quint64 registerStep(QObject *target, std::function<void()> handler, const QString &name);

    /// An id for the step undo() would run now, 0 when there is none: every step made gets a
    /// new one, so a step undone and redone has another id than before, and a step that
    /// replaced it on top can never be taken for it.
    quint64 topUndoStepID() const;

    /// Closes the group of this turn now, as the next turn of the event loop would.
    void closeTurnGroup();

    void beginUndoGrouping();
    /// Ends the innermost group; ending the outermost closes the step. Ignored (and logged)
    /// when no group is open.
    void endUndoGrouping();
    /// How many groups are open, the one of this turn included.
    int groupingLevel() const { return m_level; }

    /// Names the step being built, else the newest step of the stack it would go on.
    void setActionName(const QString &name);
    /// Names as if in `context`, for a task that registered with a captured context: after
    /// the undo (or redo) it ran in has ended, names the step its late registrations joined,
    /// or the one the next of them will make; nothing when those would be dropped.
    void setActionName(const QString &name, Context context);

    bool canUndo() const;
    bool canRedo() const { return !m_redo.isEmpty(); }
    /// The names of the steps undo() and redo() would run ("" when unnamed or none).
    QString undoActionName() const;
    QString redoActionName() const;
    bool isUndoing() const { return m_context == Context::undoing; }
    bool isRedoing() const { return m_context == Context::redoing; }

    /// Undoes the newest step, closing the group of this turn first. Nothing when there is none.
    void undo();
    void redo();
    /// Forgets both stacks (an open group is kept).
    void removeAllActions();

    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }

Q_SIGNALS:
    /// A step was added, undone, redone or dropped, or a name changed.
    void changed();

private:
    struct Action {
        QPointer<QObject> target;
        std::function<void()> handler;
    };
    struct Step {
        QString name;
        QList<Action> actions;
        quint64 id = 0;
    };
    /// What the last undo (or redo) made, so that a task that registers after it ended still
    /// adds to the same step, under its name.
    struct LastRun {
        bool valid = false;
        QString name;
        quint64 stepId = 0; ///< 0 while it made no step
        quint64 epoch = 0;  ///< m_epoch when it ran
        qsizetype takenAt = 0; ///< where its step stood on its stack
        QString runName;       ///< the name of the step it ran, for putting that step back
        quint64 reinstatedId = 0; ///< the step put back for it, 0 while none is
    };

    void closeStep();
    void run(Step step, Context context, qsizetype takenAt);
    void registerLate(Action action, Context context);
    /// Puts `action` back for the run `last` describes: into the step put back for it already,
    /// else as a new step at the place its step was taken from.
    void putBack(LastRun &last, bool undoing, Action action);
    void clearRedo();

    QList<Step> m_undo;
    QList<Step> m_redo;
    Step m_open;
    int m_level = 0;
    bool m_turnGroupOpen = false;
    bool m_closeTurnGroupWhenOuter = false;
    Context m_context = Context::normal;
    /// The step a running undo or redo is building.
    Step m_running;
    /// What tasks of the running undo or redo asked to put back before it ended.
    QList<Action> m_reinstating;
    LastRun m_lastUndo;
    LastRun m_lastRedo;
    quint64 m_nextStepId = 1;
    /// Counts the times the redo stack was emptied: a redo step made late for an undo from
    /// before that would replay an old change over newer ones.
    quint64 m_epoch = 0;
};

} // namespace wf::platform
