#include "window/ToolbarLayoutStore.h"

namespace wf {

ToolbarLayoutStore::ToolbarLayoutStore(QObject *parent)
    : QObject(parent)
    , m_visibleItems(defaultItems())
{
}

ToolbarLayoutStore &ToolbarLayoutStore::shared()
{
    static ToolbarLayoutStore store;
    return store;
}

QList<ToolbarItemID> ToolbarLayoutStore::defaultItems()
{
    return {ToolbarItemID::newFolder, ToolbarItemID::newFile, ToolbarItemID::share, ToolbarItemID::organize,
            ToolbarItemID::preview};
}

QStringList ToolbarLayoutStore::visibleItemNames() const
{
    QStringList names;
    for (const ToolbarItemID item : m_visibleItems)
        names << rawValue(item);
    return names;
}

void ToolbarLayoutStore::setItems(const QList<ToolbarItemID> &items)
{
    QList<ToolbarItemID> unique;
    for (const ToolbarItemID item : items) {
        if (!unique.contains(item))
            unique << item;
    }
    if (unique == m_visibleItems)
        return;
    m_visibleItems = unique;
    Q_EMIT visibleItemsChanged();
}

} // namespace wf
