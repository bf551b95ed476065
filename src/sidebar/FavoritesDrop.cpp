#include "sidebar/FavoritesDrop.h"

#include "platform/Paths.h"
#include "sidebar/PinnedItemsService.h"

namespace wf {

QList<QUrl> newPinCandidates(const QList<QUrl> &urls)
{
    const PinnedItemsService &pinned = PinnedItemsService::shared();
    QList<QUrl> candidates;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QUrl target = PinnedItemsService::pinTarget(url);
        if (!candidates.contains(target) && !pinned.isPinned(target))
            candidates << target;
    }
    return candidates;
}

void pinDroppedURLs(const QList<QUrl> &urls)
{
    for (auto url = urls.crbegin(); url != urls.crend(); ++url)
        PinnedItemsService::shared().pin(*url);
}

void placeDroppedPins(const QList<QUrl> &urls, SidebarRowDrop::Edge edge, const std::optional<QUrl> &next, const QUrl &target)
{
    PinnedItemsService &pinned = PinnedItemsService::shared();
    // Each URL in turn goes just before one fixed anchor, or to the end, so that the dropped
    // ones keep their order.
    std::optional<QUrl> anchor;
    bool toEnd = false;
    if (edge == SidebarRowDrop::Edge::top) {
        anchor = target;
    } else if (!next) {
        toEnd = true;
    } else if (pinned.isPinned(*next)) {
        anchor = next;
    } else if (pinned.isPinned(target)) {
        // The row below a pin need not be a pin ("See All Favorites…" after the seventh): the
        // pins go just after the target itself, before the pin that follows it in the list.
        const QList<QUrl> &items = pinned.items();
        const QList<QUrl> dropped = [&urls] {
            QList<QUrl> canonical;
            for (const QUrl &url : urls)
                canonical << platform::canonicalUrl(url);
            return canonical;
        }();
        const qsizetype at = items.indexOf(platform::canonicalUrl(target));
        for (qsizetype i = at + 1; i < items.size() && !anchor; ++i) {
            if (!dropped.contains(items.at(i)))
                anchor = items.at(i);
        }
        toEnd = !anchor;
    } else {
        return; // a target that is no pin (Recents, Activity): the new pins stay at the top
    }
    for (const QUrl &url : urls) {
        if (!pinned.isPinned(url))
            continue;
        if (anchor) {
            pinned.move(url, *anchor);
        } else if (toEnd) {
            const qsizetype from = pinned.items().indexOf(platform::canonicalUrl(url));
            pinned.move(int(from), int(pinned.items().size()));
        }
    }
}

} // namespace wf
