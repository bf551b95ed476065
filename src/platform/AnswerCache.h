#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

namespace wf::platform {

/// Answers worked out from a text key, kept so that each is worked out once: MIME database
/// lookups cost microseconds and a listing asks once per entry. Keys come from outside (file
/// names, MIME names), so the cache is emptied when it grows large rather than growing without
/// bound. Any thread; two threads asking for a new key at once may both work it out.
template<typename Value>
class AnswerCache
{
public:
    template<typename Compute>
    Value value(const QString &key, Compute compute)
    {
        {
            QMutexLocker lock(&m_mutex);
            const auto found = m_values.constFind(key);
            if (found != m_values.cend())
                return *found;
        }
        Value value = compute();
        QMutexLocker lock(&m_mutex);
        if (m_values.size() >= kLimit)
            m_values.clear();
        m_values.insert(key, value);
        return value;
    }

private:
    static constexpr qsizetype kLimit = 4096;
    QMutex m_mutex;
    QHash<QString, Value> m_values;
};

} // namespace wf::platform
