#pragma once

#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ThreadPools.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace wf::test {

/// Counts the local folder listings started while it lives, by path, and fails those of the
/// paths given to fail(). While held, a listing waits on its worker until release(): a fast
/// pool could otherwise answer before the test looks, and an answer that is already there
/// when the listing is continued arrives at once.
class ListingCounter
{
public:
    ListingCounter()
    {
        FileItemReader::setListingFaultForTesting([this](const QString &path) -> std::optional<platform::PosixError> {
            std::unique_lock lock(m_mutex);
            m_paths << path;
            m_released.wait(lock, [this] { return !m_held; });
            if (m_failing.contains(path))
                return platform::PosixError::fromErrno(EACCES);
            return std::nullopt;
        });
    }
    ~ListingCounter()
    {
        release();
        platform::ThreadPools::userInitiated()->waitForDone();
        FileItemReader::setListingFaultForTesting({});
    }
    ListingCounter(const ListingCounter &) = delete;
    ListingCounter &operator=(const ListingCounter &) = delete;

    /// Every listing started.
    int count()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_paths.size());
    }
    /// The listings of one folder.
    int count(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        return int(m_paths.count(platform::canonicalPath(path)));
    }
    /// The folder's listings fail as an unreadable folder's do.
    void fail(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_failing.insert(platform::canonicalPath(path));
    }
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    QStringList m_paths;
    QSet<QString> m_failing;
    bool m_held = false;
};

} // namespace wf::test
