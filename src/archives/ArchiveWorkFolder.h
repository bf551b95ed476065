#pragma once

#include "platform/PosixError.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <expected>

namespace wf {

/// Removes `name` of the open folder `fd`: a folder with all it holds, a link as a link, never
/// following one. Errors are ignored. Blocks on the disk; any thread.
void removeTreeAt(int fd, const QByteArray &name);
/// The names inside the open folder `fd` ("." and ".." left out), as bytes; none when it
/// cannot be listed. Blocks on the disk; any thread.
QList<QByteArray> namesInFolderAt(int fd);

/// The private work folder of one archive job: a hidden folder made with mkdir (mode 0700,
/// never replacing anything) in the folder where the result will land, locked with flock and
/// marked with a ".wf-job" file while the job runs. A job killed midway leaves only this hidden
/// folder, which the next job in that folder removes. Removed, without following links, when
/// the object goes. Blocks on the disk; any thread.
class ArchiveWorkFolder
{
public:
    enum class Kind { compress, extract };

    /// Removes the stale work folders in `folder` (both kinds, this user's, marked, and locked
    /// by no live job), then makes a new one: ".wf-compress-" plus six random characters, or
    /// ".wf-extract-" plus `baseName` (then "-1", "-2", … while the name is taken).
    static std::expected<ArchiveWorkFolder, platform::PosixError> make(const QString &folder, Kind kind,
                                                                       const QString &baseName = {});

    ArchiveWorkFolder(ArchiveWorkFolder &&other) noexcept;
    ArchiveWorkFolder &operator=(ArchiveWorkFolder &&) = delete;
    ~ArchiveWorkFolder();

    QString path() const { return m_path; }
    /// The open folder, for *at() calls inside it.
    int fd() const { return m_fd; }
    /// Removes the marker: from now on the folder holds content being moved into place.
    void dropMarker();
    /// Removes everything inside but the marker (what an attempt that failed wrote).
    void clear();
    /// The names directly inside, the marker left out, as bytes.
    QList<QByteArray> names() const;
    /// Removes `name` inside, a folder with all it holds, never following a link.
    void remove(const QByteArray &name);
    /// The folder moved away under another name: it is closed and left as it is.
    void release();

    /// Removes every stale work folder in `folder` (see make()). Any thread.
    static void removeStale(const QString &folder);

private:
    ArchiveWorkFolder(QString path, int parentFd, QByteArray name, int fd) : m_path(std::move(path)), m_parentFd(parentFd), m_name(std::move(name)), m_fd(fd) { }

    QString m_path;
    int m_parentFd = -1;
    QByteArray m_name;
    int m_fd = -1;
};

} // namespace wf
