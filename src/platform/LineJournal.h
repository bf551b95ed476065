#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <mutex>

namespace wf::platform {

/// A journal of work that must be told about even when the process dies doing it: a file of
/// JSON lines, mode 0600, made with O_EXCL and held under an exclusive flock while its owner
/// lives, so that another process (or the next start) can tell a dead owner's journal from a
/// live one. Each line is appended in one write: a killed process leaves whole lines. Lines
/// are written, not synced: they survive a killed process, not a power cut. Any thread.
class LineJournal
{
public:
    /// A journal whose owner is gone: its lock was free.
    struct Left {
        QString file;
        QList<QJsonObject> lines; ///< in order; the first is the head
    };

    ~LineJournal();
    LineJournal(const LineJournal &) = delete;
    LineJournal &operator=(const LineJournal &) = delete;

    /// Makes `name` in `folder` (made when missing), locks it and writes `head` as its first
    /// line; none when any of that fails (the work then goes on without a journal).
    static std::unique_ptr<LineJournal> start(const QString &folder, const QString &name, const QJsonObject &head);
    /// Appends one line; false when it could not be written whole.
    bool append(const QJsonObject &line);
    /// Removes the journal (its work is recorded elsewhere) and lets go of its lock.
    void finish();

    /// The journals of `folder` ending in `suffix` whose lock this process can take, each read
    /// whole. Blocks on the disk.
    static QList<Left> left(const QString &folder, const QString &suffix);
    static void remove(const QString &file);

private:
    LineJournal(QString file, int fd);

    const QString m_file;
    int m_fd = -1;
    std::mutex m_lock;
};

} // namespace wf::platform
