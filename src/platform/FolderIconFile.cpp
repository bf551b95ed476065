#include "FolderIconFile.h"

#include "FileSystemCalls.h"
#include "ImageFile.h"
#include "KeyFile.h"
#include "Paths.h"

namespace wf::platform {

namespace {

std::optional<QByteArray> nativeChild(const QString &folderPath)
{
    if (!folderPath.startsWith(u'/'))
        return std::nullopt;
    const QString path = folderPath.endsWith(u'/') ? folderPath + FolderIconFile::kFileName
                                                   : folderPath + u'/' + FolderIconFile::kFileName;
    return nativePath(path);
}

} // namespace

bool FolderIconFile::exists(const QString &folderPath)
{
    const std::optional<QByteArray> native = nativeChild(folderPath);
    return native && FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE).has_value();
}

std::optional<FolderIcon> FolderIconFile::customIcon(const QString &folderPath)
{
    const std::optional<QByteArray> native = nativeChild(folderPath);
    if (!native)
        return std::nullopt;
    const std::optional<QByteArray> text = readRegularFile(*native, kMaxFileBytes);
    if (!text)
        return std::nullopt;
    const std::optional<QString> value = KeyFile::parse(*text).value(QStringLiteral("Desktop Entry"), QStringLiteral("Icon"));
    return value ? iconFromValue(*value) : std::nullopt;
}

std::optional<FolderIcon> FolderIconFile::iconFromValue(const QString &value)
{
    if (value.isEmpty() || value.contains(QChar(0)))
        return std::nullopt;
    if (!value.contains(u'/'))
        return FolderIcon{value, {}};
    if (!value.startsWith(u'/'))
        return std::nullopt;
    std::optional<QImage> image = readImageFile(value);
    if (!image)
        return std::nullopt;
    return FolderIcon{{}, std::move(*image)};
}

} // namespace wf::platform
