#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The folder rules: conditions and actions that tidy a folder, run when a pane has listed it.
// TODO(stand-in): the rules, their passes and their timer come with the folder rules engine;
// until then schedulePass() only records that it was asked.
class FolderRulesService
{
public:
    /// The shared service, made on first use. GUI thread.
    static FolderRulesService &shared();

    /// Asks for a pass of the rules of the folder `pane` lists, 1.5 s from now, replacing a
    /// pass already waiting for that pane. Returns at once; never fails.
    void schedulePass(BrowserState *pane);

    /// The panes schedulePass() was called with, oldest first (a pane freed since reads null).
    const QList<QPointer<QObject>> &scheduledPasses() const { return m_scheduled; }
    void clearScheduledPasses() { m_scheduled.clear(); }

private:
    FolderRulesService() = default;

    QList<QPointer<QObject>> m_scheduled;
};

} // namespace wf
