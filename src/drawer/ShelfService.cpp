#include "drawer/ShelfService.h"

#include "platform/Beep.h"

namespace wf {

ShelfService &ShelfService::shared()
{
    static ShelfService service;
    return service;
}

void ShelfService::setPosition(Position position)
{
    if (m_position == position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void ShelfService::setItems(const QList<QUrl> &items)
{
    if (m_items == items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

int ShelfService::add(const QList<QUrl> &urls)
{
    QList<QUrl> items = m_items;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !items.contains(url))
            items.append(url);
    }
    const int added = int(items.size() - m_items.size());
    setItems(items);
    return added;
}

void ShelfService::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT isExpandedChanged();
}

void ShelfService::airDrop(const QList<QUrl> &urls)
{
    Q_UNUSED(urls);
    platform::beep();
}

} // namespace wf
