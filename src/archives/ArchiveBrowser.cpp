#include "archives/ArchiveBrowser.h"

namespace wf {

QList<QUrl> ArchiveBrowser::breadcrumbTrail(const QUrl &)
{
    // TODO(stand-in): archive trails.
    return {};
}

} // namespace wf
