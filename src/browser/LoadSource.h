#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// Which source lists a location for a pane's load. The tests are made in this order and the
/// first that holds chooses; "path" is the location's standardized path, compared with the
/// page's path whatever the scheme unless a test says "file URL".
///
///  1 remote      an in-app remote location (server folder or device)
///  2–6 page      Home; Network or a location inside it; Shared links; Free Up Space;
///                Activity or a location under it (the content view draws these)
///  7 archive     an entry inside an archive
///  8 recents     the Recents page
///  9 pinned      the Pinned page
/// 10 mail        the Mail Attachments page (file URL)
/// 11 tags        the Tags page (file URL)
/// 12 tagPage     one tag's page; `tagName` is the tag
/// 13 trash       the Trash of the home folder: every Trash folder together
/// 14 iCloudDriveRoot  the root of the synced drive while the drive is shown
/// 15 folder      anything else, through the folder lister
struct LoadSource {
    enum class Kind { remote, page, archive, recents, pinned, mail, tags, tagPage, trash, iCloudDriveRoot, folder };

    Kind kind = Kind::folder;
    QString tagName = {}; ///< for tagPage only

    friend bool operator==(const LoadSource &, const LoadSource &) = default;

    /// The source for `url`. No file access: string and scheme comparisons of the URL, the
    /// setting "Wrenfold.settings.showICloudDrive" and the cloud probe's container folder.
    static LoadSource choose(const QUrl &url);
};

} // namespace wf
