#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// The git status of the entries of listed folders, for the badges of the file views. GUI
/// thread only.
// TODO(stand-in): no git status is computed: refresh() only records what it was asked, and
// status(for:) answers only what a test set.
class GitStatusService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
public:
    /// The badge of one file.
    enum class Status { ignored, untracked, modified, conflicted };

    static GitStatusService &shared();

    /// With "Wrenfold.settings.devtools.gitBadges" on and a file URL, computes the status of
    /// the folder's entries off the GUI thread and stores it for that folder; otherwise
    /// returns at once. Never fails.
    QCoro::Task<> refresh(QUrl folder);

    /// The root of the git repository holding the local folder `folder`: the nearest of the
    /// folder and its ancestors that holds a ".git" entry (a folder, or the file a worktree
    /// has), compared in canonical form, links not followed. None for a URL that is not a
    /// local file and outside every repository. Blocks on disk: callers skip remote and
    /// network locations on the GUI thread. Any thread.
    static std::optional<QUrl> repositoryRoot(const QUrl &folder);

    /// The badge of a file URL, or none.
    std::optional<Status> status(const QUrl &url) const;

    /// A copy of `image`, the same size, with a status dot in its bottom-right corner: a disc
    /// of max(0.46 × width, 5) in the window colour and, inset 1.2, a disc of the status's
    /// colour. An image 1 pixel wide or less comes back unchanged. Pure drawing; any thread.
    static QImage badgedIcon(const QImage &image, Status status);

    /// Grows by one after every change of the stored statuses.
    int version() const { return m_version; }

    /// Every folder refresh() was called with, oldest first, whether it acted or not.
    const QList<QUrl> &refreshCalls() const { return m_refreshCalls; }
    void clearRefreshCallsForTesting() { m_refreshCalls.clear(); }
    /// Sets (or with none removes) the status of a URL, as a refresh would.
    void setStatusForTesting(const QUrl &url, std::optional<Status> status);

Q_SIGNALS:
    void versionChanged();

private:
    QList<QUrl> m_refreshCalls;
    QHash<QUrl, Status> m_statuses;
    int m_version = 0;
};

} // namespace wf
