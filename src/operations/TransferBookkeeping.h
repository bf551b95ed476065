#pragma once

#include <QtCore/QDateTime>

#include <mutex>

namespace wf {

/// The moment a transfer fed by another application last showed progress, shared by the GUI
/// thread and the threads that copy; each access holds the mutex for that one access.
class TransferTimestamp
{
public:
    TransferTimestamp() : m_date(QDateTime::currentDateTimeUtc()) {}

    QDateTime date() const
    {
        const std::lock_guard lock(m_mutex);
        return m_date;
    }
    void setDate(const QDateTime &date)
    {
        const std::lock_guard lock(m_mutex);
        m_date = date;
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_date; ///< guarded by m_mutex
};

/// A stop signal shared by the threads of one transfer: set once, never unset.
class TransferCancelFlag
{
public:
    bool isCancelled() const
    {
        const std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    void cancel()
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false; ///< guarded by m_mutex
};

} // namespace wf
