#include "SidebarSections.h"

#include "model/mail/MailAttachmentsService.h"

#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>

#include <algorithm>

namespace wf {

QList<SidebarSection> buildSidebarSections()
{
    SidebarSection places;
    places.id = QStringLiteral("places");
    places.title = QCoreApplication::translate("Sidebar", "Places", "Sidebar section: places on this computer");
    // Where the platform has no mail store the feature is left out, whatever the switch says.
    if (MailAttachmentsService::isEnabled() && platform::MailStore::shared().exists()) {
        places.items.append({QStringLiteral("mailAttachments"),
                             QCoreApplication::translate("Sidebar", "Mail Attachments",
                                                         "Page title: files received by email"),
                             MailAttachmentsService::pageURL()});
    }
    return {places};
}

QList<SidebarItem> placeItems()
{
    struct Place {
        const char *id;
        const char *xdgKey;
        const char *defaultFolder; ///< what xdg-user-dirs makes when nothing else is said
        QStandardPaths::StandardLocation location;
    };
    static constexpr Place kPlaces[] = {
        {"desktop", "DESKTOP", "Desktop", QStandardPaths::DesktopLocation},
        {"documents", "DOCUMENTS", "Documents", QStandardPaths::DocumentsLocation},
        {"downloads", "DOWNLOAD", "Downloads", QStandardPaths::DownloadLocation},
        {"music", "MUSIC", "Music", QStandardPaths::MusicLocation},
        {"pictures", "PICTURES", "Pictures", QStandardPaths::PicturesLocation},
        {"videos", "VIDEOS", "Videos", QStandardPaths::MoviesLocation},
        {"templates", "TEMPLATES", "Templates", QStandardPaths::TemplatesLocation},
        {"public", "PUBLICSHARE", "Public", QStandardPaths::PublicShareLocation},
    };
    const QList<platform::UserFolder> folders = platform::userFolders();
    const QString home = platform::homeFolderPath();
    QList<SidebarItem> items;
    items.append({QStringLiteral("home"), platform::loginName(), platform::fileUrl(home)});
    for (const Place &place : kPlaces) {
        const auto found = std::find_if(folders.begin(), folders.end(), [&](const platform::UserFolder &folder) {
            return folder.key == QLatin1String(place.xdgKey);
        });
        // A folder user-dirs.dirs does not name (or names as the home folder) is where the
        // system would make it; the row stays, so that the sidebar's width never depends on it.
        const QString path = found != folders.end()
            ? found->path
            : platform::appendingPathComponent(home, QLatin1String(place.defaultFolder));
        items.append({QLatin1String(place.id), QStandardPaths::displayName(place.location), platform::fileUrl(path)});
    }
    return items;
}

QStringList placeNamesExceptHome()
{
    QStringList names;
    for (const SidebarItem &item : placeItems()) {
        if (item.id != QLatin1String("home"))
            names << item.name;
    }
    return names;
}

} // namespace wf
