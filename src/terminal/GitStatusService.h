#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace wf {

/// The git status of the entries of listed folders, for the badges of the file views. GUI
/// thread only.
// TODO(stand-in): no git status is computed: refresh() only records what it was asked, and
// there is no byDirectory map nor version to observe.
class GitStatusService
{
public:
    static GitStatusService &shared();

    /// With "Wrenfold.settings.devtools.gitBadges" on and a file URL, computes the status of
    /// the folder's entries off the GUI thread and stores it for that folder; otherwise
    /// returns at once. Never fails.
    QCoro::Task<> refresh(QUrl folder);

    /// Every folder refresh() was called with, oldest first, whether it acted or not.
    const QList<QUrl> &refreshCalls() const { return m_refreshCalls; }
    void clearRefreshCallsForTesting() { m_refreshCalls.clear(); }

private:
    QList<QUrl> m_refreshCalls;
};

} // namespace wf
