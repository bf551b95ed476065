#pragma once

#include "share/ShareRecords.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

class BrowserState;

/// Share links the person sent, and their page, Links You Sent.
// TODO(stand-in): composing, uploading, listing and revoking links; regionBlocked is never
// learnt from the share service, only set by tests.
class ShareLinkService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool regionBlocked READ regionBlocked NOTIFY regionBlockedChanged)
    Q_PROPERTY(bool isSharing READ isSharing NOTIFY isSharingChanged)

public:
    /// The shared service, made on first use. GUI thread.
    static ShareLinkService &shared();

    /// The page's location, the file URL "/__wrenfold__/Shared" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();

    /// Whether the share service refuses the person's region; sending as a link is
    /// unavailable then. GUI thread.
    bool regionBlocked() const { return m_regionBlocked; }
    void setRegionBlockedForTesting(bool blocked);

    /// Starts sending `urls` as a share link, with the service's own notices (nothing while a
    /// share runs, refusal of unsuitable items, the sign-in request). GUI thread.
    // TODO(stand-in): a recorder that tests script; without a script it logs and sends nothing.
    void offerShare(const QList<QUrl> &urls, BrowserState *pane);
    using OfferShareScript = std::function<void(const QList<QUrl> &urls, BrowserState *pane)>;
    void setOfferShareForTesting(OfferShareScript script) { m_offerShareScript = std::move(script); }

    /// The setting that shows the Sharing section in the sidebar: absent or not a boolean
    /// means shown.
    static constexpr char kShowInSidebarKey[] = "Wrenfold.settings.share.showInSidebar";
    /// Whether the sidebar shows the Sharing section, read from the setting each time. GUI
    /// thread.
    static bool showsInSidebar();

    /// Whether a share is being composed or sent now; a second one is refused meanwhile.
    /// GUI thread.
    // TODO(stand-in): no share ever runs, so this is false unless a test sets it.
    bool isSharing() const { return m_sharing; }
    void setSharingForTesting(bool sharing);

    /// The links that are ready and not expired. GUI thread.
    // TODO(stand-in): the listed links; empty until set
    const QList<ShareSummary> &activeLinks() const { return m_activeLinks; }
    void setActiveLinks(const QList<ShareSummary> &links);

Q_SIGNALS:
    void regionBlockedChanged(bool blocked);
    void isSharingChanged(bool sharing);
    void activeLinksChanged();

private:
    bool m_regionBlocked = false;
    bool m_sharing = false;
    QList<ShareSummary> m_activeLinks;
    OfferShareScript m_offerShareScript;
};

} // namespace wf
