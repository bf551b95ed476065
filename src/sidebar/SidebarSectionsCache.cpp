#include "SidebarSectionsCache.h"

#include "model/MobileDeviceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "network/MountWatcher.h"
#include "network/VolumesCache.h"

#include <QtCore/QTimer>

namespace wf {

SidebarSectionsCache &SidebarSectionsCache::shared()
{
    static SidebarSectionsCache *cache = new SidebarSectionsCache;
    return *cache;
}

SidebarSectionsCache::SidebarSectionsCache(QObject *parent)
    : QObject(parent)
    , m_sections(buildSidebarSections())
{
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount, kCloudDomainsDidChange,
                             MobileDeviceService::kDevicesDidChange}) {
        m_observers.append(bus.addObserver(QLatin1String(name), this, [this](const platform::Notification &) {
            // The timer belongs to this cache: a rebuild still queued when it goes never runs.
            QTimer::singleShot(0, this, [this] { setSections(buildSidebarSections()); });
        }));
    }
    // The volumes are read on the pool after a mount notice, so the notice's rebuild may not
    // have them yet: their rows follow the list itself, when rows came or went.
    // The list changes when a refresh comes back from the pool, inside nobody's call: at once,
    // and only when a drive's row came or went (network volumes have none).
    connect(&VolumesCache::shared(), &VolumesCache::volumesChanged, this, [this] {
        QStringList shown;
        for (const SidebarSection &section : std::as_const(m_sections)) {
            for (const SidebarItem &item : section.items) {
                if (item.id.startsWith(QLatin1String("vol:")))
                    shown << item.id;
            }
        }
        QStringList wanted;
        for (const SidebarItem &item : volumeItems())
            wanted << item.id;
        if (shown != wanted)
            setSections(buildSidebarSections());
    });
}

SidebarSectionsCache::~SidebarSectionsCache()
{
    for (const platform::NotificationCenter::ObserverId token : std::as_const(m_observers))
        platform::NotificationCenter::shared().removeObserver(token);
}

void SidebarSectionsCache::setSections(const QList<SidebarSection> &sections)
{
    m_sections = sections;
    Q_EMIT sectionsChanged();
}

} // namespace wf
