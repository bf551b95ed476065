#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// The git status of the entries of listed folders, for the badges of the file views, and the
/// one lookup of the git executable every git feature uses. GUI thread only, except where a
/// member says otherwise.
class GitStatusService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
public:
    /// The badge of one file, weakest first: a folder shows the strongest of what it holds.
    enum class Status { ignored = 1, untracked, modified, conflicted };
    /// A folder's direct entries (by name, as pathFromNative() keeps it) that git reports.
    using EntryMap = QHash<QString, Status>;

    static GitStatusService &shared();

    /// With "Wrenfold.settings.devtools.gitBadges" on and a file URL, computes the status of
    /// the folder's entries on a utility thread and stores it for that folder (replacing the
    /// old map), then raises version(), also when the map is empty; otherwise returns at once.
    /// One run per folder at a time: requests made while one runs collapse into one queued
    /// run, so a stored map is never older than one stored before it. Never fails.
    QCoro::Task<> refresh(QUrl folder);

    /// The status of the direct entries of a local folder, from git. Empty outside a working
    /// tree, without git, or when git fails. Blocks until git is done: never on the GUI
    /// thread. Any thread.
    static EntryMap statuses(const QString &folder);
    /// The entry map of `git status --porcelain=v2 -z` output, for a folder whose prefix in
    /// the working tree is `prefix` ("" at the top, else ending in "/"). Pure.
    static EntryMap parsePorcelain(const QByteArray &output, const QByteArray &prefix);

    /// The git program every git query runs: the first executable regular file of
    /// /usr/local/bin/git, /usr/bin/git and git on PATH, looked up once per process; none
    /// when there is none (every query then answers empty or none). Any thread.
    static std::optional<QString> gitExecutable();
    /// Replaces the lookup's answer (none: no git) until restoreGitExecutableForTesting().
    static void setGitExecutableForTesting(std::optional<QString> path);
    static void restoreGitExecutableForTesting();

    /// The root of the git repository holding the local folder `folder`: the nearest of the
    /// folder and its ancestors that holds a ".git" entry (a folder, or the file a worktree
    /// has), compared in canonical form, links not followed. None for a URL that is not a
    /// local file and outside every repository. Blocks on disk: callers skip remote and
    /// network locations on the GUI thread. Any thread.
    static std::optional<QUrl> repositoryRoot(const QUrl &folder);

    /// The badge of a file URL, or none; always none with the setting off. Two lookups in
    /// memory; never starts git.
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
    /// Sets (or with none removes) the status of a URL, answered whatever the setting says,
    /// for views' tests.
    void setStatusForTesting(const QUrl &url, std::optional<Status> status);
    /// Forgets every stored map (not the testing statuses).
    void clearForTesting();

Q_SIGNALS:
    void versionChanged();

private:
    struct Run {
        bool queued = false;
    };
    void store(const QString &folder, EntryMap map);

    QList<QUrl> m_refreshCalls;
    QHash<QString, EntryMap> m_byDirectory;
    QHash<QString, Run> m_runs;
    QHash<QUrl, Status> m_testingStatuses;
    int m_version = 0;
};

} // namespace wf
