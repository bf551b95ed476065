#include "SidebarSectionsCache.h"

namespace wf {

SidebarSectionsCache &SidebarSectionsCache::shared()
{
    // Made on first use, from the current settings.
    static SidebarSectionsCache *cache = [] {
        auto *c = new SidebarSectionsCache;
        c->m_sections = buildSidebarSections();
        return c;
    }();
    return *cache;
}

SidebarSectionsCache::SidebarSectionsCache(QObject *parent) : QObject(parent)
{
}

void SidebarSectionsCache::setSections(const QList<SidebarSection> &sections)
{
    m_sections = sections;
    Q_EMIT sectionsChanged();
}

} // namespace wf
