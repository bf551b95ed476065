#include "remote/FileSaveWatcher.h"

#include "platform/FolderEventSource.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

#include <atomic>

namespace wf {

WF_DEFINE_LOG(lcSaveWatcher, "remote.savewatcher")

struct FileSaveWatcher::State {
    std::function<void()> onSave;
    platform::FolderWatch watch;
    std::atomic<bool> active = true;
    std::atomic<bool> queued = false; // a call is on its way to the GUI thread
};

FileSaveWatcher::FileSaveWatcher(const QUrl &file, std::function<void()> onSave) : m_file(file), m_state(std::make_shared<State>())
{
    m_state->onSave = std::move(onSave);
    const std::optional<QString> path = platform::localPath(file);
    if (!path) {
        m_state->active = false;
        return;
    }
    const QString folder = platform::deletingLastPathComponent(*path);
    // Heard on the source's thread: only a call is queued, and one at a time.
    std::weak_ptr<State> weak = m_state;
    auto listener = [weak](platform::FolderEventSource::Event) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || !state->active || state->queued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                const std::shared_ptr<State> state = weak.lock();
                if (!state)
                    return;
                state->queued = false;
                if (state->active && state->onSave)
                    state->onSave();
            },
            Qt::QueuedConnection);
    };
    std::expected<platform::FolderWatch, platform::PosixError> watch =
        platform::FolderEventSource::shared().addContentsWatch(folder, std::move(listener));
    if (watch) {
        m_state->watch = std::move(*watch);
    } else {
        m_state->active = false;
        qCWarning(lcSaveWatcher) << "saves of" << *path << "cannot be watched:" << watch.error().code;
    }
}

FileSaveWatcher::~FileSaveWatcher()
{
    stop();
}

void FileSaveWatcher::stop()
{
    m_state->active = false;
    m_state->watch.reset();
}

bool FileSaveWatcher::isWatching() const
{
    return m_state->active && m_state->watch.isActive();
}

} // namespace wf
