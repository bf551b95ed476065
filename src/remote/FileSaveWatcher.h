#pragma once

#include <QtCore/QUrl>

#include <functional>
#include <memory>

namespace wf {

/// Tells its owner that one local file may have been saved. It watches the file's own folder,
/// which holds nothing else (an edited copy's private folder): entries made, removed or moved
/// there, and writes, closes after writing and status changes of its files. That covers a save
/// in place, a new file renamed over the old one, a delete and a new file, and a file that does
/// not exist yet, with nothing to re-aim. Every batch of events the kernel gives is one `onSave`
/// on the GUI thread, at most one queued at a time; the owner decides whether anything changed.
/// A folder that cannot be watched is simply not watched. GUI thread.
class FileSaveWatcher
{
public:
    FileSaveWatcher(const QUrl &file, std::function<void()> onSave);
    ~FileSaveWatcher();
    FileSaveWatcher(const FileSaveWatcher &) = delete;
    FileSaveWatcher &operator=(const FileSaveWatcher &) = delete;

    /// Ends the watch; a call already queued finds it ended and does nothing.
    void stop();
    /// Whether the folder is being watched.
    bool isWatching() const;
    const QUrl &file() const { return m_file; }

private:
    struct State;
    QUrl m_file;
    std::shared_ptr<State> m_state;
};

} // namespace wf
