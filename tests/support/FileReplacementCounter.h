#pragma once

// Counts how often a file is put in place in its folder (renamed or linked in, as an atomic
// save does), through inotify. Header-only: the benchmarks use it too.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace wf::test {

class FileReplacementCounter
{
public:
    FileReplacementCounter(const QString &folder, const QString &name) : m_name(QFile::encodeName(name))
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE);
    }
    ~FileReplacementCounter() { ::close(m_fd); }
    FileReplacementCounter(const FileReplacementCounter &) = delete;
    FileReplacementCounter &operator=(const FileReplacementCounter &) = delete;

    /// The replacements seen since the counter was made.
    int count()
    {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len && m_name == event->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};

} // namespace wf::test
