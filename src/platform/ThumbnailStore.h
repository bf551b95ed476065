#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace wf::platform {

/// What the shared thumbnail folder knows a file by.
struct ThumbnailSubject {
    QString path;      ///< absolute, as pathFromNative() keeps it
    QByteArray uri;    ///< glibFileUri(path)
    qint64 mtime = 0;  ///< modification time in whole seconds
    qint64 size = -1;  ///< bytes; -1 unknown
    QString mimeType;  ///< written into new thumbnails; may be empty
    /// The file's inode; 0 unknown. A thumbnail of ours keeps it, so that another file given
    /// the name with the same time and size (a swap of names) does not pass for the one before.
    quint64 inode = 0;
};

/// The desktop's shared thumbnail folder (freedesktop Thumbnail Managing Standard), so that
/// other programs of the account reuse what Wrenfold made and the other way round:
/// "normal" (128 px), "large" (256), "x-large" (512) and "xx-large" (1024) under
/// "$XDG_CACHE_HOME/thumbnails", each file named after the MD5 of the file's URI and valid only
/// while its URI, modification time and (when written) size match the file, and, in those
/// Wrenfold wrote, its inode ("X-Wrenfold::Inode": the device number is left out, as it may
/// change from one mount to the next). Failures are
/// remembered under "fail/wrenfold-<version>". Folders are made 0700 and files 0600.
/// Every call reads or writes the disk: call off the GUI thread. Any thread.
class ThumbnailStore
{
public:
    struct Folder {
        const char *name;
        int box;
    };

    /// "$XDG_CACHE_HOME/thumbnails", or "~/.cache/thumbnails" without it (read at each call,
    /// so that a test's environment counts).
    static QString defaultRoot();
    explicit ThumbnailStore(QString root = defaultRoot());

    const QString &root() const { return m_root; }

    /// The smallest folder whose box holds `pixels`; none beyond 1024 (such thumbnails are
    /// kept in memory only). Pure.
    static std::optional<Folder> folderFor(int pixels);
    /// The MD5 of the URI in lower-case hex, then ".png". Pure.
    static QString fileName(const QByteArray &uri);
    /// Whether `path` lies inside the folder (such files are never thumbnailed: a thumbnail of
    /// a thumbnail would be written next to it, for ever). Pure.
    bool holds(const QString &path) const;

    /// A valid stored thumbnail no smaller than `pixels` allows: the folder for `pixels` first,
    /// then the larger ones, scaled down to fit `pixels`. Stale or unreadable files are passed
    /// over. None beyond 1024.
    std::optional<QImage> read(const ThumbnailSubject &subject, int pixels) const;
    /// Stores `image` in the folder for `pixels`, scaled to fit its box (never enlarged), through
    /// a new private file renamed over the old one. False (and logged) when it could not.
    bool write(const ThumbnailSubject &subject, const QImage &image, int pixels) const;

    /// Whether Wrenfold's failure entry of this file version exists.
    bool hasFailure(const ThumbnailSubject &subject) const;
    /// Records that no thumbnail can be made of this file version.
    bool recordFailure(const ThumbnailSubject &subject) const;

    /// The full path of a thumbnail file in `folder` ("normal", "fail/wrenfold-1.0", …).
    QString filePath(const QString &folder, const QByteArray &uri) const;
    /// "fail/wrenfold-<version>".
    static QString failureFolder();

private:
    bool writePng(const QString &folder, const ThumbnailSubject &subject, const QImage &image, bool full) const;

    QString m_root;
};

} // namespace wf::platform
