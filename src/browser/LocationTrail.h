#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <optional>
#include <utility>

namespace wf {

class BrowserState;

/// The breadcrumb trail of the location a pane shows, never waiting on the disk: at an archive
/// entry the trail the pane's load found (ArchiveTrails), and until it has the trail of the
/// folder that likely holds the archive (likelyArchiveFolder()); elsewhere breadcrumbTrail().
/// GUI thread.
QList<QUrl> locationTrail(const BrowserState &pane);

/// The trails of the archive entries panes show. Finding where an archive ends in an entry's
/// path reads the disk, which may be a network mount, so a pane's load works the trail out on
/// the pool (ArchiveBrowser::breadcrumbTrail()) and leaves it here; the address bar reads it
/// and redraws on trailFound(). One trail per pane, dropped with the pane. GUI thread only.
class ArchiveTrails : public QObject
{
    Q_OBJECT
public:
    static ArchiveTrails &shared();

    /// The trail found for the entry the pane shows now; none until the load has found it,
    /// when the entry names no archive, and at every other location.
    std::optional<QList<QUrl>> trail(const BrowserState &pane) const;
    /// Keeps the trail the pane's load found for the entry `url`; announced only while the
    /// pane shows that entry and the trail is new.
    void setTrail(BrowserState *pane, const QUrl &url, const QList<QUrl> &trail);

Q_SIGNALS:
    void trailFound(BrowserState *pane);

private:
    ArchiveTrails() = default;

    QHash<const BrowserState *, std::pair<QUrl, QList<QUrl>>> m_trails;
};

} // namespace wf
