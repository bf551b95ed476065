/*
 * Picks where panes' notices go and withdraws those that no longer fit. An installed receiver
 * wins; otherwise an adapter copies each notice into the service's own type. The adapter lasts
 * until exit but holds the service weakly, so it can outlive it.
 */
#include "browser/IslandNotices.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "ui/IslandNoticeService.h"

namespace wf {

namespace {

// Not owned: whoever installs one must reset this before destroying it.
IslandNotices *g_notices = nullptr;

/// The panes' notices as the island's notice service holds them; they carry no actions.
class ServiceNotices final : public IslandNotices
{
public:
    explicit ServiceNotices(IslandNoticeService *service) : m_service(service) { }

    bool isAlive() const { return !m_service.isNull(); }

    void show(const Notice &notice) override
    {
        // A caller may have kept the adapter from before the service went away.
        if (!m_service)
            return;
        IslandNoticeService::Notice shown;
        shown.id = notice.id;
        shown.tone = notice.tone;
        shown.symbol = notice.symbol;
        shown.title = notice.title;
        shown.subtitle = notice.subtitle;
        shown.autoDismiss = notice.autoDismiss;
        shown.state = notice.state;
        shown.folder = notice.folder;
        m_service->show(shown);
    }

private:
    QPointer<IslandNoticeService> m_service;
};

} // namespace

IslandNotices *IslandNotices::shared()
{
    if (g_notices)
        return g_notices;
    // Made with the service, which the application destroys at quit: from then on nothing is shown.
    static ServiceNotices island(&IslandNoticeService::shared());
    return island.isAlive() ? &island : nullptr;
}

void IslandNotices::setShared(IslandNotices *notices)
{
    g_notices = notices;
}

void dismissFolderNotice(IslandNoticeService &service, const BrowserState *owner, const QUrl &currentFolder)
{
    const std::optional<IslandNoticeService::Notice> &notice = service.notice();
    if (!notice)
        return;
    const BrowserState *noticeOwner = notice->state.data();
    // The null test matters when owner is null too: a notice whose pane is gone would otherwise
    // match it.
    if (!noticeOwner || noticeOwner != owner)
        return;
    // A notice tied to no folder stays wherever the pane goes.
    if (!notice->folder)
        return;
    if (platform::canonicalUrl(*notice->folder) == platform::canonicalUrl(currentFolder))
        return;
    service.dismissNotice();
}

} // namespace wf
