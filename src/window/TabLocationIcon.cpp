#include "window/TabLocationIcon.h"

#include "activity/ActivityLog.h"
#include "model/locations/VirtualLocations.h"
#include "model/locations/RemoteUrl.h"
#include "model/TagsService.h"

namespace wf {

TabLocationIcon TabLocationIcon::forUrl(const QUrl &url)
{
    const QString path = standardizedPath(url);
    const auto page = [&](const char *symbol) {
        return TabLocationIcon{QString::fromLatin1(symbol), std::nullopt, 11, true};
    };
    if (path == u"/__wrenfold__/Home")
        return page("house.fill");
    if (path == u"/__wrenfold__/Recents")
        return page("clock.fill");
    if (path == u"/__wrenfold__/Free Up Space")
        return page("internaldrive");
    if (url.isLocalFile() && path == u"/__wrenfold__/Mail Attachments")
        return page("paperclip");
    if (ActivityLog::isActivityURL(url))
        return page("clock.arrow.circlepath");
    if (path == u"/__wrenfold__/Shared")
        return page("link");
    if (const auto tag = TagsService::tagName(url))
        return TabLocationIcon{QString(), *tag, 11, false};
    if (url.isLocalFile() && path == QLatin1StringView(kTagsPagePath))
        return page("circlebadge.2");
    if (path == u"/__wrenfold__/Pinned")
        return page("pin.fill");
    if (url.scheme() == u"wrenfold-archive")
        return page("doc.zipper");
    if (isInAppRemote(url))
        return page("folder.fill");
    return TabLocationIcon{QStringLiteral("folder.fill"), std::nullopt, 12, false};
}

} // namespace wf
