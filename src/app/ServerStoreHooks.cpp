#include "app/ServerStoreHooks.h"

#include "platform/NotificationCenter.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerDefaults.h"
#include "remote/ServerPasswordStore.h"
#include "remote/ServerViewMemory.h"
#include "remote/TrustStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "workspaces/WorkspacesService.h"

namespace wf {

ServerStore::Hooks serverStoreHooks()
{
    ServerStore::Hooks hooks;
    hooks.workspaceExists = [](const QString &id) { return WorkspacesService::shared().workspace(id).has_value(); };
    hooks.idChanged = [](const QString &oldID, const QString &newID) {
        WorkspacesService::shared().replaceHiddenServer(oldID, newID);
    };
    hooks.readPassword = [](const QString &id) { return ServerPasswordStore::shared().password(id); };
    // Not awaited: the password store tells the person itself when the keyring refused.
    hooks.savePassword = [](const QString &id, const QString &password) { ServerPasswordStore::shared().save(password, id); };
    hooks.removePassword = [](const QString &id) { ServerPasswordStore::shared().remove(id); };
    hooks.storePasswords = [] { return ServerDefaults::shared().storePasswords(); };
    hooks.disconnect = [](const QString &key) { RemoteSessionRegistry::shared().disconnect(key); };
    hooks.forgetTrust = [](const QString &host) {
        TrustStore::forgetHostKeys(host);
        TrustStore::forgetCertificates(host);
    };
    hooks.forgetFolders = [](const QUrl &server) { ServerViewMemory::shared().forget(server); };
    hooks.sidebarChanged = [] {
        SidebarSectionsCache::shared().setSections(buildSidebarSections());
        platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
    };
    return hooks;
}

void installServerStoreHooks()
{
    ServerStore::setSharedHooks(serverStoreHooks());
}

} // namespace wf
