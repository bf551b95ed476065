#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The folder rules: conditions and actions that tidy a folder, run when a pane has listed it.
// TODO(stand-in): the rules, their passes and their timer come with the folder rules engine;
// until then schedulePass() only records which panes have a pass waiting, and the
// other calls are only recorded.
class FolderRulesService
{
public:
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

private:
    FolderRulesService() = default;

    QList<QPointer<QObject>> m_scheduled;
    int m_requests = 0;
};

} // namespace wf
