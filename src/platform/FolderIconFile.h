#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace wf::platform {

/// The custom icon that a folder's ".directory" file names.
struct FolderIcon {
    QString themeName; ///< an icon name for the theme lookup; empty when `image` is set
    QImage image;      ///< decoded from an absolute path; null when `themeName` is set
};

/// A folder's custom-icon file, the convention Linux desktops use: a ".directory" file inside
/// the folder whose "[Desktop Entry]" group has "Icon=", either an icon-theme name or the
/// absolute path of an image.
///
/// The file and the image it names are outside input (any folder the person browses, shares
/// included): the file is read only when it is a small regular file, and the image only as
/// readImageFile() allows. A FIFO, a device, a broken or a huge image, a relative path and
/// an unreadable file all count as "no custom icon", and none of them blocks. Every disk
/// access goes through FileSystemCalls. Any thread; blocks on disk.
class FolderIconFile
{
public:
    static constexpr QLatin1StringView kFileName{".directory"};
    /// A ".directory" file holds a few lines; a larger one is not read.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    /// Whether the folder holds an entry of that name: one status read, a link not followed.
    static bool exists(const QString &folderPath);

    /// The custom icon the file names, or nothing.
    static std::optional<FolderIcon> customIcon(const QString &folderPath);

    /// The icon an "Icon=" value stands for: a theme name (no "/"), or an image decoded from
    /// an absolute path; nothing for an empty value, a relative path or an image that cannot
    /// be decoded safely.
    static std::optional<FolderIcon> iconFromValue(const QString &value);
};

} // namespace wf::platform
