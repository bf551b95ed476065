#include "SidebarSections.h"

#include "model/mail/MailAttachmentsService.h"

#include "platform/MailStore.h"

#include <QtCore/QCoreApplication>

namespace wf {

QList<SidebarSection> buildSidebarSections()
{
    SidebarSection places;
    places.id = QStringLiteral("places");
    places.title = QCoreApplication::translate("Sidebar", "Places", "Sidebar section: places on this computer");
    // Where the platform has no mail store the feature is left out, whatever the switch says.
    if (MailAttachmentsService::isEnabled() && platform::MailStore::shared().exists()) {
        places.items.append({QCoreApplication::translate("Sidebar", "Mail Attachments",
                                                         "Page title: files received by email"),
                             MailAttachmentsService::pageURL()});
    }
    return {places};
}

} // namespace wf
