#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;

/// The folder rules: conditions and actions that tidy a folder, run when a pane has listed it.
/// One for the process: its requests (the pass waiting for the person, the rule editor to open)
/// are shared by all windows, and each window shows those of its own panes.
// TODO(stand-in): the rules, their passes and their timer come with the folder rules engine;
// until then schedulePass() only records which panes have a pass waiting, the requests are
// set by tests, declining remembers only the pass's id, and the other calls are only recorded.
class FolderRulesService : public QObject
{
    Q_OBJECT
public:
    /// A pass that waits for the person to run or decline it.
    // TODO(stand-in): its matches, trigger and spikes
    struct Pass {
        QUuid id;
        QUrl folder;
        QPointer<BrowserState> state; ///< the pane whose folder it tidies
        friend bool operator==(const Pass &, const Pass &) = default;
    };
    /// A request that a window open the rule editor for a folder.
    // TODO(stand-in): the prefill the editor starts its draft from
    struct EditorRequest {
        QUuid id;
        QUrl folder;
        QPointer<BrowserState> state; ///< the pane that asked
        friend bool operator==(const EditorRequest &, const EditorRequest &) = default;
    };

    /// The shared service, made on first use. GUI thread.
    static FolderRulesService &shared();

    /// Asks for a pass of the rules of the folder `pane` lists, 1.5 s from now, replacing a
    /// pass already waiting for that pane. Returns at once; never fails.
    void schedulePass(BrowserState *pane);

    /// Reads the rules again after another process changed them.
    void reloadRules();
    /// The passes due when the app starts; `activeBrowser` is the pane of the first window, if
    /// any.
    void runLaunchPasses(BrowserState *activeBrowser);

    /// The panes with a pass waiting, one entry per pane, the latest asked last (a pane freed
    /// since reads null until the next request drops it).
    const QList<QPointer<QObject>> &scheduledPasses() const { return m_scheduled; }
    /// How many times a pass was asked for since the last clear.
    int passRequests() const { return m_requests; }
    void clearScheduledPasses()
    {
        m_scheduled.clear();
        m_requests = 0;
    }

    /// The pass waiting for the person; one at a time.
    const std::optional<Pass> &pendingPass() const { return m_pendingPass; }
    void setPendingPass(const std::optional<Pass> &pass);
    const std::optional<EditorRequest> &pendingEditor() const { return m_pendingEditor; }
    void setPendingEditor(const std::optional<EditorRequest> &request);
    /// Sets `pass` aside without running it, so that its unchanged folder does not ask again,
    /// and clears it when it is the pending pass.
    void declinePass(const Pass &pass);
    /// The passes declined since the last clear, oldest first.
    const QList<QUuid> &declinedPasses() const { return m_declined; }
    void clearDeclinedPasses() { m_declined.clear(); }

    /// The rules that apply to `folder`, by id.
    // TODO(stand-in): the rules themselves come with the folder rules engine; until then a
    // folder has the rules a test gave it and no other.
    QList<QUuid> rules(const QUrl &folder) const { return m_rules.value(folder); }
    void setRulesForTesting(const QUrl &folder, const QList<QUuid> &rules);

Q_SIGNALS:
    void pendingPassChanged();
    void pendingEditorChanged();

private:
    FolderRulesService() = default;

    QList<QPointer<QObject>> m_scheduled;
    int m_requests = 0;
    std::optional<Pass> m_pendingPass;
    std::optional<EditorRequest> m_pendingEditor;
    QList<QUuid> m_declined;
    QHash<QUrl, QList<QUuid>> m_rules;
};

} // namespace wf
