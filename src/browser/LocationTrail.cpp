/*
 * Supplies the breadcrumb trail for the location a pane shows. An archive entry's trail comes from
 * a table keyed by pane, which setTrail() fills once a load has found it; until then the trail of
 * the likely folder is used, or an empty one.
 */
#include "browser/LocationTrail.h"

#include "archives/ArchiveTrail.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

namespace wf {

QList<QUrl> locationTrail(const BrowserState &pane)
{
    const QUrl &url = pane.currentURL();
    if (!ArchiveBrowser::isEntryURL(url))
        return breadcrumbTrail(url);
    if (std::optional<QList<QUrl>> found = ArchiveTrails::shared().trail(pane))
        return *found;
    const std::optional<QUrl> folder = likelyArchiveFolder(url);
    return folder ? breadcrumbTrail(*folder) : QList<QUrl>();
}

ArchiveTrails &ArchiveTrails::shared()
{
    // Never deleted, so no destructor runs at exit and a pane destroyed late still finds the
    // table.
    static ArchiveTrails *trails = new ArchiveTrails;
    return *trails;
}

std::optional<QList<QUrl>> ArchiveTrails::trail(const BrowserState &pane) const
{
    const auto found = m_trails.constFind(&pane);
    // An entry stays when its pane moves on. Comparing the URL hides the outdated trail, and makes
    // it available again if the pane returns to that archive entry.
    if (found == m_trails.cend() || found->first != pane.currentURL())
        return std::nullopt;
    return found->second;
}

void ArchiveTrails::setTrail(BrowserState *pane, const QUrl &url, const QList<QUrl> &trail)
{
    const std::pair<QUrl, QList<QUrl>> entry{platform::canonicalUrl(url), trail};
    auto found = m_trails.find(pane);
    if (found == m_trails.end()) {
        // A pane freed later must not leave its trail to another made at the same address.
        connect(pane, &QObject::destroyed, this, [this, pane] { m_trails.remove(pane); });
        found = m_trails.insert(pane, entry);
    } else if (*found == entry) {
        return;
    } else {
        *found = entry;
    }
    if (entry.first == pane->currentURL())
        Q_EMIT trailFound(pane);
}

} // namespace wf
