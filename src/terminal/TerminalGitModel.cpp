/*
 * Runs two git queries for one folder off the calling thread and publishes their results through
 * setters that signal only real changes. A refresh copies what it needs, hands the queries to the
 * utility pool and comes back through apply(). The running and again flags tie the two together:
 * the first keeps runs from overlapping, the second remembers that another is owed.
 */
#include "terminal/TerminalGitModel.h"

#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"

namespace wf {

TerminalGitModel::TerminalGitModel(QObject *parent)
    : QObject(parent),
      m_queries{[](const QUrl &folder) { return GitWorkingTree::summary(folder); },
                [](const GitWorkingTree::Summary &summary) { return GitWorkingTree::changes(summary); }}
{
}

TerminalGitModel::~TerminalGitModel() = default;

void TerminalGitModel::setFolder(const QUrl &folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    Q_EMIT folderChanged();
    refresh();
}

void TerminalGitModel::refresh()
{
    if (!m_folder)
        return;
    // Three requests during one run set the same flag, so a single follow-up run serves them all.
    if (m_running) {
        setAgain(true);
        return;
    }
    setRunning(true);
    const QUrl folder = *m_folder;
    // Taken at the start and passed on to apply(), which must know what this run loaded, not
    // whether the pane is open when it ends.
    const bool loadChanges = m_showsChanges;
    // The run owns copies of its inputs and queries; the model's watcher, its child, hears the
    // end, so a model that is gone (the panel closed) drops the result.
    const Queries queries = m_queries;
    QFuture<Result> running = platform::ThreadPools::run(platform::ThreadPools::utility(), [folder, loadChanges, queries] {
        Result result;
        result.summary = queries.summary(folder);
        if (loadChanges && result.summary)
            result.changes = queries.changes(*result.summary);
        return result;
    });
    platform::whenFinished(running, this, [this, loadChanges](const Result &result) { apply(result, loadChanges); });
}

void TerminalGitModel::apply(const Result &result, bool loadedChanges)
{
    setSummary(result.summary);
    // Without a summary there is nothing to list, so the pane closes and the old list goes.
    if (!m_summary) {
        hideChanges();
        setChanges(std::nullopt);
    } else if (loadedChanges) {
        // A run started with the pane closed skips this and leaves the earlier list in place.
        setChanges(result.changes);
    }
    // Has to come before the refresh() below, which would otherwise see a run in progress, set the
    // again flag and start nothing.
    setRunning(false);
    if (m_again) {
        setAgain(false);
        refresh();
    }
}

void TerminalGitModel::toggleChanges()
{
    setShowsChanges(!m_showsChanges);
    if (m_showsChanges)
        refresh();
    else
        setFillsPanel(false);
}

void TerminalGitModel::hideChanges()
{
    setShowsChanges(false);
    setFillsPanel(false);
}

void TerminalGitModel::setFillsPanel(bool fills)
{
    if (m_fillsPanel == fills)
        return;
    m_fillsPanel = fills;
    Q_EMIT fillsPanelChanged();
}

void TerminalGitModel::setSummary(std::optional<GitWorkingTree::Summary> summary)
{
    if (m_summary == summary)
        return;
    m_summary = std::move(summary);
    Q_EMIT summaryChanged();
}

void TerminalGitModel::setChanges(std::optional<QList<GitWorkingTree::FileChange>> changes)
{
    if (m_changes == changes)
        return;
    m_changes = std::move(changes);
    Q_EMIT changesChanged();
}

void TerminalGitModel::setShowsChanges(bool shows)
{
    if (m_showsChanges == shows)
        return;
    m_showsChanges = shows;
    Q_EMIT showsChangesChanged();
}

void TerminalGitModel::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

void TerminalGitModel::setAgain(bool again)
{
    if (m_again == again)
        return;
    m_again = again;
    Q_EMIT againChanged();
}

} // namespace wf
