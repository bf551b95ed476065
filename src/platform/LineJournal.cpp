/*
 * Writes a locked file of JSON lines while some work runs, and finds the files left by owners that
 * are gone. start() creates and locks the file, append() adds to it, and finish() deletes it and
 * releases the lock. The open descriptor carries the lock, so a process that dies drops it without
 * any code running, and left() takes a free lock as the sign of a dead owner. Destroying a journal
 * without finish() closes the descriptor but leaves the file for left() to find.
 */
#include "LineJournal.h"

#include "Log.h"
#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wf::platform {

namespace {

bool writeLine(int fd, const QJsonObject &line)
{
    // Compact JSON escapes line breaks inside strings, so the '\n' added here is the only one and
    // left() can split on it.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // One write per line with O_APPEND: a line is whole or absent.
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

} // namespace

LineJournal::LineJournal(QString file, int fd) : m_file(std::move(file)), m_fd(fd) { }

LineJournal::~LineJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<LineJournal> LineJournal::start(const QString &folder, const QString &name, const QJsonObject &head)
{
    QDir().mkpath(folder);
    const QString file = folder + u'/' + name;
    const std::optional<QByteArray> native = nativePath(file);
    // O_EXCL makes an existing name fail, so another owner's journal is not taken over.
    const int fd = native ? ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    if (fd < 0) {
        qCWarning(lcPlatform) << "no journal" << file << ":" << std::strerror(errno);
        return nullptr;
    }
    // From here the journal owns the descriptor, so the error return below closes it too. The
    // constructor is private, which rules out std::make_unique.
    std::unique_ptr<LineJournal> journal(new LineJournal(file, fd));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeLine(fd, head)) {
        qCWarning(lcPlatform) << "cannot start the journal" << file;
        ::unlink(native->constData());
        return nullptr;
    }
    return journal;
}

bool LineJournal::append(const QJsonObject &line)
{
    std::lock_guard guard(m_lock);
    // After finish() the descriptor is -1 and a late append() reports false.
    if (m_fd < 0)
        return false;
    if (writeLine(m_fd, line))
        return true;
    qCWarning(lcPlatform) << "could not add a line to" << m_file;
    return false;
}

void LineJournal::finish()
{
    std::lock_guard guard(m_lock);
    if (m_fd < 0)
        return;
    // Unlinked while the lock is still held: closing first would let another process see an
    // unlocked journal and report finished work as left over.
    remove(m_file);
    ::close(m_fd);
    m_fd = -1;
}

QList<LineJournal::Left> LineJournal::left(const QString &folder, const QString &suffix)
{
    QList<Left> found;
    const QStringList names = QDir(folder).entryList({u'*' + suffix}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        const QString file = folder + u'/' + name;
        const std::optional<QByteArray> native = nativePath(file);
        // An flock belongs to the open file description, so this fresh open conflicts even with a
        // journal held by this same process.
        const int fd = native ? ::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
        if (fd < 0)
            continue;
        // Still locked: its owner lives (here or in another process).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray bytes;
        char buffer[65536];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        ::close(fd);
        Left journal{file, {}};
        // The piece after the last '\n' is empty, and a torn line does not parse; both give an
        // empty object and are skipped. So `{"a":1}\n{"b"` yields one line.
        for (const QByteArray &line : bytes.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                journal.lines.append(object);
        }
        // A file with no readable line is not reported, and stays on the disk. Reported files stay
        // as well until the caller passes them to remove().
        if (!journal.lines.isEmpty())
            found.append(journal);
    }
    return found;
}

void LineJournal::remove(const QString &file)
{
    if (const std::optional<QByteArray> native = nativePath(file))
        ::unlink(native->constData());
}

} // namespace wf::platform
