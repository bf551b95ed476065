/*
 * Reads an item's type, mode bits and ids with one statx call, asks libacl whether it has an
 * extended list, and hands back a value or an errno. The URL form resolves to a path and goes
 * through the path form. permissionsString() stands apart and only formats bits.
 */
#include "inspect/FileSystemAttributes.h"

#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>

namespace wf {

std::expected<FileSystemAttributes, int> fileSystemAttributes(const QUrl &url)
{
    const std::optional<QString> path = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
    if (!path)
        return std::unexpected(EINVAL);
    return fileSystemAttributesAtPath(*path);
}

std::expected<FileSystemAttributes, int> fileSystemAttributesAtPath(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(EINVAL);
    constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID;
    const std::expected<struct statx, int> st =
        platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, kWanted);
    if (!st)
        return std::unexpected(st.error());
    // statx can succeed without filling each requested field. A partial answer is refused, so that
    // an unfilled zero is not taken for root's id or an empty mode.
    if ((st->stx_mask & kWanted) != kWanted)
        return std::unexpected(EIO);
    FileSystemAttributes attributes;
    attributes.isDirectory = S_ISDIR(st->stx_mode);
    attributes.specialBits = st->stx_mode & 07000;
    attributes.permissionBits = st->stx_mode & 0777;
    attributes.isSymlink = S_ISLNK(st->stx_mode);
    attributes.uid = st->stx_uid;
    attributes.gid = st->stx_gid;
    // A link carries no list of its own; a file system without lists answers ENOTSUP, which
    // is "none" here as well.
    attributes.hasExtendedACL = !attributes.isSymlink && ::acl_extended_file_nofollow(native->constData()) == 1;
    return attributes;
}

QString permissionsString(quint32 mode, bool isDirectory)
{
    static constexpr char kLetters[] = "rwx";
    QString text(10, QLatin1Char('-'));
    if (isDirectory)
        text[0] = QLatin1Char('d');
    for (int bit = 0; bit < 9; ++bit) {
        // Bit 0 is the owner's r and bit 8 the others' x: 0750 on a directory gives "drwxr-x---".
        if (mode & (0400u >> bit))
            text[1 + bit] = QLatin1Char(kLetters[bit % 3]);
    }
    return text;
}

} // namespace wf
