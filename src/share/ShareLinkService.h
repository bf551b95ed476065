#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace wf {

/// Share links the person sent, and their page, Links You Sent.
// TODO(stand-in): composing, uploading, listing and revoking links; regionBlocked is never
// learnt from the share service, only set by tests.
class ShareLinkService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool regionBlocked READ regionBlocked NOTIFY regionBlockedChanged)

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

Q_SIGNALS:
    void regionBlockedChanged(bool blocked);

private:
    bool m_regionBlocked = false;
};

} // namespace wf
