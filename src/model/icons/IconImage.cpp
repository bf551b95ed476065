/*
 * Finds a theme icon's file by name, and turns an icon value into the QIcon a view draws.
 */
#include "model/icons/IconImage.h"

#include "platform/IconThemeLookup.h"

#include <QtGui/QPixmap>

namespace wf {

std::optional<IconImage> IconImage::fromTheme(const QString &name)
{
    QString path = platform::IconThemeLookup::shared().iconPath(name, kThemeFilePixels);
    if (path.isEmpty())
        return std::nullopt;
    return fromFile(std::move(path));
}

QIcon IconImage::toIcon() const
{
    // The file is tried first, so QIcon can scale it itself.
    if (isFile())
        return QIcon(file);
    if (!image.isNull())
        return QIcon(QPixmap::fromImage(image));
    return {};
}

} // namespace wf
