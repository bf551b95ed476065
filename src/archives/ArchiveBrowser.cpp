#include "archives/ArchiveBrowser.h"

namespace wf {

QList<QUrl> ArchiveBrowser::breadcrumbTrail(const QUrl &)
{
    // TODO(stand-in): archive trails.
    return {};
}

QUrl ArchiveBrowser::pathURL(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kArchiveEntryScheme))
        return url;
    return QUrl::fromLocalFile(url.path(QUrl::FullyDecoded));
}

} // namespace wf
