#include "model/icons/IconImage.h"

#include <QtGui/QPixmap>

namespace wf {

QIcon IconImage::toIcon() const
{
    if (isFile())
        return QIcon(file);
    if (!image.isNull())
        return QIcon(QPixmap::fromImage(image));
    return {};
}

} // namespace wf
