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

    /// The form of a location that path rules can compare: an entry URL (scheme
    /// "wrenfold-archive") becomes the file URL of the same decoded path, the archive's path
    /// followed by the path inside it; any other URL comes back as it is. Pure; any thread.
    static QUrl pathURL(const QUrl &url);
};

} // namespace wf
