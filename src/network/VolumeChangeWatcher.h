#pragma once

#include "platform/TimeSource.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace wf {

/// Tells its owner, at most about once a second, that something changed inside a folder tree
/// (normally a volume's root), ignoring the bookkeeping other systems keep on volumes: a path
/// one of whose components isVolumeHousekeeping() names.
///
/// The tree is watched through the process's inotify instance (platform::FolderEventSource),
/// one watch per folder: the walk that sets them up runs on the utility pool and never follows
/// a link or enters a network mount; a folder made later is watched once its creation is
/// heard, and the watches of a folder removed end with it. An overflow of the kernel's queue
/// counts as a change, and so does any event of the root itself.
///
/// The first change after a quiet second calls onChange at once; the changes within that
/// second make one more call when it ends. A root that the mount table does not call local
/// (a network share, sshfs, a GVfs share: inotify never hears what other machines change, and
/// the walk could hang there), or that cannot be opened, is not watched: the watcher then
/// never calls and reports nothing. At the user's inotify watch limit the watcher keeps the
/// watches it made and logs once; the folders left over report nothing.
///
/// Made, stopped and destroyed on the GUI thread; onChange runs there, never after stop().
class VolumeChangeWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kQuietTime{1};

    enum class State {
        settingUp, ///< the walk is out
        watching,  ///< every folder it could reach is watched
        notWatched, ///< not a local folder, or it cannot be opened
        stopped,
    };

    VolumeChangeWatcher(const QUrl &url, std::function<void()> onChange,
                        std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system(),
                        QObject *parent = nullptr);
    ~VolumeChangeWatcher() override;

    /// Ends every watch; no call follows. Safe to call again.
    void stop();

    State state() const { return m_state; }
    /// How many folders are watched now. Any thread.
    int watchedFolderCount() const;

Q_SIGNALS:
    /// The walk is done: state() is watching or notWatched.
    void setUpFinished();

private:
    struct Core;
    void noteChange();
    void finishSetUp(bool watching);
    void endWindow();

    std::shared_ptr<Core> m_core;
    std::function<void()> m_onChange;
    std::shared_ptr<platform::TimeSource> m_time;
    std::unique_ptr<platform::Timer> m_window;
    bool m_pending = false; ///< a change heard inside the running window
    State m_state = State::settingUp;
};

} // namespace wf
