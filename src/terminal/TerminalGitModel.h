#pragma once

#include "terminal/GitWorkingTree.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The git working tree behind one terminal panel: a summary that is always kept (the
/// panel's branch and changes chips) and the changed files, loaded only while the changes
/// pane is open. It runs no process itself: GitWorkingTree's queries run on the utility pool.
/// One refresh runs at a time; any number asked for meanwhile collapse into one more run,
/// which reads `folder` and `showsChanges` afresh. A run's result is always applied, also
/// when the folder changed meanwhile, and dropped once the model is gone.
///
/// Each field has one change signal, emitted only on a real change. GUI thread only.
class TerminalGitModel : public QObject
{
    Q_OBJECT
public:
    /// The two queries a refresh runs, off the GUI thread. Tests replace them.
    struct Queries {
        std::function<std::optional<GitWorkingTree::Summary>(const QUrl &folder)> summary;
        std::function<QList<GitWorkingTree::FileChange>(const GitWorkingTree::Summary &)> changes;
    };

    explicit TerminalGitModel(QObject *parent = nullptr);
    ~TerminalGitModel() override;

    /// None outside a working tree, for a folder that is not local, when git fails, and before
    /// the first refresh ends.
    const std::optional<GitWorkingTree::Summary> &summary() const { return m_summary; }
    /// Loaded only by refreshes that start while the pane is open; kept when it closes.
    const std::optional<QList<GitWorkingTree::FileChange>> &changes() const { return m_changes; }
    bool showsChanges() const { return m_showsChanges; }
    /// The open pane takes the whole panel instead of standing beside the terminal.
    bool fillsPanel() const { return m_fillsPanel; }
    const std::optional<QUrl> &folder() const { return m_folder; }
    bool running() const { return m_running; }
    /// A refresh was asked for while one ran.
    bool again() const { return m_again; }

    /// Nothing when equal; otherwise stores it and refreshes.
    void setFolder(const QUrl &folder);
    void refresh();
    /// Opens the pane (and refreshes) or closes it (and ends filling).
    void toggleChanges();
    void hideChanges();
    /// The pane's size button.
    void setFillsPanel(bool fills);

    void setQueriesForTesting(Queries queries) { m_queries = std::move(queries); }

Q_SIGNALS:
    void summaryChanged();
    void changesChanged();
    void showsChangesChanged();
    void fillsPanelChanged();
    void folderChanged();
    void runningChanged();
    void againChanged();

private:
    struct Result {
        std::optional<GitWorkingTree::Summary> summary;
        std::optional<QList<GitWorkingTree::FileChange>> changes;
    };
    void apply(const Result &result, bool loadedChanges);
    void setSummary(std::optional<GitWorkingTree::Summary> summary);
    void setChanges(std::optional<QList<GitWorkingTree::FileChange>> changes);
    void setShowsChanges(bool shows);
    void setRunning(bool running);
    void setAgain(bool again);

    Queries m_queries;
    std::optional<GitWorkingTree::Summary> m_summary;
    std::optional<QList<GitWorkingTree::FileChange>> m_changes;
    bool m_showsChanges = false;
    bool m_fillsPanel = false;
    std::optional<QUrl> m_folder;
    bool m_running = false;
    bool m_again = false;
};

} // namespace wf
