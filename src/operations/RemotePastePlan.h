#pragma once

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <memory>

namespace wf {

class TransferLedger;

/// The memory of one action that copies or moves items to or from a server or phone (a paste,
/// a drop, a move, a folder rule's upload): its ledger of finished and partial files, and the
/// answers to its collision question, settled once. A handle: every copy of a plan, whoever made
/// it, reads and changes the same answers, so a retry from the transfer queue asks nothing that
/// was answered. A new plan is a new action: a new ledger, no answers, undecided.
///
/// The answers are read and written on the GUI thread; the ledger is safe on any thread.
class RemotePastePlan
{
public:
    struct State {
        /// Partial downloads, started uploads and finished items of this action. Never null.
        std::shared_ptr<TransferLedger> ledger;
        /// Names (last path components) of sources to leave out.
        QSet<QString> skip;
        /// Source name to the name to use at the destination.
        QHash<QString, QString> rename;
        /// True once the collision question of this action was settled.
        bool decided = false;
        /// Names the action's temporary upload files.
        QUuid id;
        /// Names the person answered Replace for.
        QSet<QString> replace;
    };

    RemotePastePlan();

    State *operator->() const { return m_state.get(); }
    State &operator*() const { return *m_state; }

    /// Whether the download of the top-level item `name` may replace what is at its place: only
    /// where the person answered Replace. Everything inside such an item inherits the answer.
    bool mayReplace(const QString &name) const { return m_state->replace.contains(name); }
    /// What names this action's temporary upload files: the first 8 hex digits of `id`, the
    /// same for every retry of the action and different for another action.
    QString uploadToken() const { return m_state->id.toString(QUuid::WithoutBraces).left(8); }

    /// Whether two handles are one plan.
    friend bool operator==(const RemotePastePlan &a, const RemotePastePlan &b) { return a.m_state == b.m_state; }

private:
    std::shared_ptr<State> m_state;
};

} // namespace wf
