/*
 * Tells a click from a drag by one optional press point, and paints the stacked icons that a drag
 * shows. move() and release() clear that point as soon as they report an outcome, so one press
 * ends in a drag or a click, not both.
 */
#include "drawer/DrawerDrag.h"

#include "model/icons/FileIcons.h"

#include <QtGui/QPainter>

#include <cmath>

namespace wf {

DrawerDragGesture::Outcome DrawerDragGesture::move(QPointF at, bool hasSomethingToDrag)
{
    if (!m_downAt || !hasSomethingToDrag)
        return Outcome::nothing;
    const QPointF delta = at - *m_downAt;
    if (std::hypot(delta.x(), delta.y()) <= kClickSlop)
        return Outcome::nothing;
    m_downAt.reset();
    return Outcome::startDrag;
}

DrawerDragGesture::Outcome DrawerDragGesture::release()
{
    if (!m_downAt)
        return Outcome::nothing;
    m_downAt.reset();
    return Outcome::click;
}

IconImage drawerFileIcon(const QUrl &url)
{
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(url))
        return *cached;
    const FileIcons::MadeIcon made = FileIcons::makeIcon(url, false, std::nullopt);
    if (made.cacheable)
        FileIcons::storeIcon(made.icon, url);
    return made.icon;
}

QPixmap DrawerDrag::picture(const QList<QUrl> &urls, double ratio)
{
    // Three URLs give 4 × 2 = 8, so a picture of 40 × 40; an empty list is held at 0 and leaves a
    // clear one of 32 × 32.
    const int extra = kFanStep * int(std::max<qsizetype>(0, urls.size() - 1));
    QPixmap pixmap(QSize(kIconSize + extra, kIconSize + extra) * ratio);
    // Set before the painter starts, so that it works in logical pixels: at ratio 2 an icon's 32 ×
    // 32 rectangle covers 64 × 64 real ones.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const IconImage icon = drawerFileIcon(urls.at(i).adjusted(QUrl::NormalizePathSegments));
        const int offset = kFanStep * int(i);
        painter.drawPixmap(QRect(offset, offset, kIconSize, kIconSize),
                           icon.toIcon().pixmap(QSize(kIconSize, kIconSize), ratio));
    }
    return pixmap;
}

} // namespace wf
