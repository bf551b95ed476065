#pragma once

// Collects the log lines of one category while it lives, from any thread (a store's writer
// thread logs too).

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStringList>

#include <algorithm>
#include <mutex>

namespace wf::test {

class LogCapture
{
public:
    /// `category` is the full name, "com.fenwickery.wrenfold.<area>"; none: every category.
    explicit LogCapture(const char *category = nullptr) : m_category(category)
    {
        s_capture = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_capture = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    /// How many lines hold `text`.
    int count(const char *text) const
    {
        std::lock_guard lock(m_mutex);
        return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
                                 [&](const QString &line) { return line.contains(QLatin1String(text)); }));
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (!s_capture || (!s_capture->m_category.isEmpty() && qstrcmp(context.category, s_capture->m_category.constData()) != 0))
            return;
        std::lock_guard lock(s_capture->m_mutex);
        s_capture->m_lines.append(message);
    }

    static inline LogCapture *s_capture = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace wf::test
