#include "sidebar/SmartFoldersService.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"

#include <algorithm>

namespace wf {

namespace {

QStringList idsOf(const QList<SmartFolder> &folders)
{
    QStringList ids;
    for (const SmartFolder &folder : folders)
        ids << folder.id;
    return ids;
}

} // namespace

SmartFoldersService::SmartFoldersService(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_usesSharedDefaults(defaults == nullptr)
{
    m_folders = storedRecord::load<QList<SmartFolder>>(this->defaults(), QLatin1String(kDefaultsKey)).value_or(QList<SmartFolder>());
}

SmartFoldersService &SmartFoldersService::shared()
{
    static SmartFoldersService *service = new SmartFoldersService(nullptr);
    return *service;
}

platform::DefaultsStore &SmartFoldersService::defaults() const
{
    return m_usesSharedDefaults || !m_defaults ? platform::DefaultsStore::shared() : *m_defaults;
}

void SmartFoldersService::setFolders(const QList<SmartFolder> &folders)
{
    const bool idsChanged = idsOf(folders) != idsOf(m_folders);
    m_folders = folders;
    if (idsChanged)
        Q_EMIT foldersChanged();
}

void SmartFoldersService::append(const SmartFolder &folder)
{
    m_folders.append(folder);
    Q_EMIT foldersChanged();
}

std::optional<SmartFolder> SmartFoldersService::folder(const QUrl &url) const
{
    if (url.scheme() != QLatin1String(SmartFolder::kScheme) || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host();
    const auto found = std::find_if(m_folders.begin(), m_folders.end(),
                                    [&host](const SmartFolder &folder) { return folder.locationURL().host() == host; });
    if (found == m_folders.end())
        return std::nullopt;
    return *found;
}

void SmartFoldersService::remove(const QString &id)
{
    m_folders.removeIf([&id](const SmartFolder &folder) { return folder.id == id; });
    Q_EMIT foldersChanged();
    save();
}

void SmartFoldersService::save()
{
    storedRecord::save(defaults(), QLatin1String(kDefaultsKey), m_folders);
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
}

} // namespace wf
