#pragma once

#include "model/MountTable.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace wf {

/// Whether the saved folders of a workspace can open now, and why not.
class WorkspaceAvailability
{
    Q_DECLARE_TR_FUNCTIONS(WorkspaceAvailability)
public:
    /// Why one folder cannot open.
    struct Problem {
        enum class Kind { driveNotConnected, missing };
        Kind kind = Kind::missing;
        QString volume; ///< the volume's folder name, for driveNotConnected

        /// The text shown beside the folder.
        QString message() const;
        friend bool operator==(const Problem &, const Problem &) = default;
    };

    /// What the check asks of the disk, replaceable by tests.
    struct Probe {
        /// Whether the URL lies on a media-root volume that is not mounted (isOnUnmountedVolume()).
        std::function<bool(const QUrl &)> isOnUnmountedVolume;
        /// One status read of a local path, following a link: whether a folder is there.
        std::function<bool(const QString &)> isFolder;
        static Probe system();
    };

    /// The problems of the URLs that cannot open (a URL absent is fine), checked on
    /// ThreadPools::userInitiated(): the mount table is read once, app pages, server folders and
    /// everything on a network or FUSE file system are never read, and every other folder costs
    /// one status read. A URL given twice is one key. Any thread.
    static QFuture<QHash<QUrl, Problem>> problems(const QList<QUrl> &urls);

    /// The pure core: the problem of one URL against a mount table read once by the caller.
    static std::optional<Problem> problem(const QUrl &url, const std::vector<MountEntry> &mounts, const Probe &probe);
    /// The same for many URLs, on the calling thread: it may block on the disk.
    static QHash<QUrl, Problem> problemsNow(const QList<QUrl> &urls, const Probe &probe = Probe::system());
};

} // namespace wf
