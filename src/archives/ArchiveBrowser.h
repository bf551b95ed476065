#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

namespace wf {

/// The scheme of entries inside archives browsed as folders.
inline constexpr char kArchiveEntryScheme[] = "wrenfold-archive";

/// Archives browsed as folders.
// TODO(stand-in): archive trails; the browser itself comes with the archives.
class ArchiveBrowser
{
public:
    /// The breadcrumb of an archive entry: the trail of the folder holding the archive, the
    /// archive's root entry, then one entry per component inside it. Empty when the URL names
    /// no archive, which for now is always.
    static QList<QUrl> breadcrumbTrail(const QUrl &entryUrl);
};

} // namespace wf
