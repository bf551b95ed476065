#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "rules/FolderRule.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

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

    /// The items one rule would act on.
    struct Match {
        FolderRule rule;       ///< as it stood when matching ran
        QList<FileItem> items; ///< in the order given
        friend bool operator==(const Match &, const Match &) = default;
    };

    /// Which items each rule would act on, in rule order, one match per rule that takes at
    /// least one item. Rules are taken in order: a paused rule, one without conditions, one
    /// whose action is not available here, a move into a subfolder whose name is no single
    /// child's name, and a move, copy or alias whose folder does not resolve take nothing.
    /// Hidden items and cloud items not downloaded are never taken; a symbolic link is taken
    /// only by a move or the Trash, which act on the link itself; a move into a subfolder
    /// never takes that subfolder. An item taken by a rule is left to later rules only when
    /// that rule continues matching. `tagsRead` as for FolderRule::Condition::matches().
    ///
    /// Conditions are substring and exact tests only: no text a person typed or a rules file
    /// holds is ever compiled as a pattern.
    ///
    /// Pure apart from the probes the conditions need (see Condition::needsProbe()); any
    /// thread.
    static QList<Match> matches(const QList<FolderRule> &rules, const QList<FileItem> &items, const QDateTime &now,
                                bool tagsRead = true);

    /// Deepest level of subfolders a walk lists, and the count of items after which it lists
    /// no further folder (the last folder listed may go beyond it).
    static constexpr int kSubfolderLevels = 6;
    static constexpr qsizetype kMostSubfolderItems = 20'000;

    /// The items of the subfolders below `items` (a folder's listing), breadth first: from the
    /// folders among them that are neither hidden nor links, at most kSubfolderLevels deep,
    /// stopping before a folder once kMostSubfolderItems are found. Excluded folders
    /// (canonical paths) are not entered, nor folders on another file system than the first
    /// one's or on one that may be remote (both by the mount table, without a look at the
    /// disk); a folder that cannot be listed is passed over. Each listing runs on the
    /// user-initiated pool, without hidden items and cloud keys. Cancelled, it returns what it
    /// found. GUI thread between listings.
    static QCoro::Task<QList<FileItem>> subfolderItems(QList<FileItem> items, QSet<QString> excluding,
                                                       platform::CancelToken token = {});

    /// The line a pass reports for one rule: the count and what was done ("3 moved to Photos",
    /// "1 renamed"), translated with plural forms. Folder names come from the stored path,
    /// never a resolved bookmark. Reads the saved servers for an upload: GUI thread.
    static QString summary(qint64 count, const FolderRule::Action &action);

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
