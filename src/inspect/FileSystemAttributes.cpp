#include "inspect/FileSystemAttributes.h"

#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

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
    const std::expected<struct statx, int> st =
        platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE);
    if (!st)
        return std::unexpected(st.error());
    if ((st->stx_mask & (STATX_TYPE | STATX_MODE)) != (STATX_TYPE | STATX_MODE))
        return std::unexpected(EIO);
    FileSystemAttributes attributes;
    attributes.isDirectory = S_ISDIR(st->stx_mode);
    attributes.specialBits = st->stx_mode & 07000;
    attributes.permissionBits = st->stx_mode & 0777;
    return attributes;
}

QString permissionsString(quint32 mode, bool isDirectory)
{
    static constexpr char kLetters[] = "rwx";
    QString text(10, QLatin1Char('-'));
    if (isDirectory)
        text[0] = QLatin1Char('d');
    for (int bit = 0; bit < 9; ++bit) {
        if (mode & (0400u >> bit))
            text[1 + bit] = QLatin1Char(kLetters[bit % 3]);
    }
    return text;
}

} // namespace wf
