#pragma once

#include "model/FileItem.h"
#include "model/locations/RemoteConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What an SFTP server says of one name: its attributes, each present only when the server
/// sent it. Plain data, any thread.
struct SFTPAttributes {
    QString name;        ///< pathFromNative() of the name's bytes (cut at a NUL by libssh)
    QByteArray longName; ///< the server's `ls -l` line, when a listing gave one
    std::optional<quint64> size;
    std::optional<quint32> uid;
    std::optional<quint32> gid;
    std::optional<quint32> permissions; ///< with the file-type bits
    std::optional<quint32> mtime;       ///< seconds since 1970

    bool isFolder() const { return permissions && (*permissions & 0xF000) == 0x4000; }
    bool isSymlink() const { return permissions && (*permissions & 0xF000) == 0xA000; }
};

/// Owner and group of a listing entry: the third and fourth words of its long name, else the
/// decimal uid and gid, else none. Pure.
std::pair<std::optional<QString>, std::optional<QString>> sftpOwnerAndGroup(const SFTPAttributes &attributes);

/// Turns the entries of one SFTP folder listing into items. Names that could leave the folder
/// ("..", "a/b", "") are skipped and counted; "." and ".." are skipped without counting. Items
/// of one listing share their type, mode, owner and group boxes. Not thread-safe; one listing.
class SFTPItemBuilder
{
public:
    /// `folder` is the listed server path ("/" for the root).
    SFTPItemBuilder(const RemoteConnection &connection, QString folder);

    /// The item of an entry, or none when it is skipped.
    std::optional<FileItem> item(const SFTPAttributes &entry);
    /// The item of a link whose target is a folder: a folder with the link's own size, date
    /// and mode.
    FileItem asFolder(FileItem link) const;
    /// The entries skipped because their names were unsafe.
    int unsafeNames() const { return m_unsafe; }

private:
    template <typename T>
    Boxed<T> shared(QHash<T, Boxed<T>> &boxes, const std::optional<T> &value);

    QUrl m_base;
    QString m_folder;
    int m_unsafe = 0;
    Boxed<QString> m_folderType;
    QHash<QString, Boxed<QString>> m_types;
    QHash<QString, Boxed<QString>> m_names; // owners and groups
    QHash<qint64, Boxed<qint64>> m_modes;
};

} // namespace wf
