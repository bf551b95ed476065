/*
 * Keeps a list of names as a string array under one settings key and announces each save, for the
 * layout stores built on top.
 */
#include "window/LayoutListStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "sidebar/SidebarSections.h"

namespace wf {

LayoutListStoreBase::LayoutListStoreBase(platform::DefaultsStore *defaults, const QString &key, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_key(key)
{
}

std::optional<QStringList> LayoutListStoreBase::readNames() const
{
    // The pointer is null when no store was given and also once the store has been destroyed.
    if (!m_defaults)
        return std::nullopt;
    return storedRecord::stringArray(m_defaults->value(m_key));
}

void LayoutListStoreBase::writeNames(const QStringList &names)
{
    if (!m_defaults)
        return;
    QVariantList array;
    for (const QString &name : names)
        array.append(name);
    storedRecord::writeValue(*m_defaults, m_key, array,
                             [](const QVariant &present) { return storedRecord::stringArray(present).has_value(); });
}

void LayoutListStoreBase::saveNames(const QStringList &names)
{
    // The number goes up before the signal, so a slot reading version() sees the new one, and the
    // write precedes the notice, so an observer that reads the setting finds the new list.
    ++m_version;
    Q_EMIT versionChanged();
    writeNames(names);
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
}

} // namespace wf
