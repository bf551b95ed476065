#include "SettingsPages.h"

#include "account/widgets/AccountSettings.h"
#include "model/mail/widgets/MailAttachmentsSettings.h"
#include "platform/MailStore.h"
#include "remote/widgets/ServersSettings.h"
#include "search/SearchIndex.h"
#include "search/widgets/SearchSettings.h"
#include "app/UpdaterController.h"
#include "settings/widgets/AboutSettings.h"
#include "settings/widgets/BehaviorSettings.h"
#include "settings/widgets/AppearanceSettings.h"
#include "settings/widgets/CloudDrivesSettings.h"
#include "settings/widgets/CustomizationsSettings.h"
#include "settings/widgets/GeneralSettings.h"
#include "settings/widgets/KeyboardSettings.h"
#include "share/ShareTerms.h"
#include "share/widgets/ShareSettings.h"
#include "terminal/widgets/DevToolsSettings.h"
#include "workspaces/widgets/WorkspacesSettings.h"

#include <QtWidgets/QWidget>

namespace wf::SettingsPages {

bool exists(SettingsSection section)
{
    switch (section) {
    case SettingsSection::general: return true;
    case SettingsSection::appearance: return true;
    case SettingsSection::customizations: return true;
    case SettingsSection::workspaces: return true;
    case SettingsSection::behavior: return true;
    case SettingsSection::search: return true;
    case SettingsSection::mailAttachments: return platform::MailStore::shared().exists();
    case SettingsSection::keyboard: return true;
    case SettingsSection::servers: return true;
    case SettingsSection::clouds: return true;
    case SettingsSection::share: return true;
    case SettingsSection::devTools: return true;
    case SettingsSection::account: return true;
    case SettingsSection::about: return false;
    }
    return false;
}

QList<SettingsSection> listedSections()
{
    QList<SettingsSection> listed;
    for (SettingsSection section : SettingsSections::sidebarSections()) {
        if (exists(section))
            listed.append(section);
    }
    return listed;
}

QWidget *make(SettingsSection section)
{
    QWidget *page = nullptr;
    switch (section) {
    case SettingsSection::general: page = new GeneralSettings; break;
    case SettingsSection::appearance: page = new AppearanceSettings; break;
    case SettingsSection::workspaces: page = new WorkspacesSettings; break;
    case SettingsSection::search: page = new SearchSettings(SearchIndex::shared()); break;
    case SettingsSection::mailAttachments: page = new MailAttachmentsSettings; break;
    case SettingsSection::devTools: page = new DevToolsSettings; break;
    case SettingsSection::keyboard: page = new KeyboardSettings; break;
    case SettingsSection::servers: page = new ServersSettings; break;
    case SettingsSection::customizations: page = new CustomizationsSettings; break;
    case SettingsSection::clouds: page = new CloudSettings; break;
    case SettingsSection::behavior: page = new BehaviorSettings; break;
    case SettingsSection::about: page = new AboutSettings(UpdaterController::shared()); break;
    case SettingsSection::account: page = new AccountSettings; break;
    case SettingsSection::share: page = new ShareSettings; break;
    }
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("settings.page.") + rawValue(section));
    page->setProperty(kSectionProperty, rawValue(section));
    return page;
}

bool needsAttention(SettingsSection section)
{
    // Links asks to be seen until the current share terms are accepted.
    return section == SettingsSection::share && !ShareTerms::shared().isAccepted();
}

void onAttentionChanged(QObject *context, std::function<void()> changed)
{
    QObject::connect(&ShareTerms::shared(), &ShareTerms::acceptedVersionChanged, context, std::move(changed));
}

} // namespace wf::SettingsPages
