#include "remote/widgets/ServerSheet.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"

namespace wf {

namespace {
const QString kLastSchemeKey = QStringLiteral("Wrenfold.settings.servers.lastScheme");
QString titleFor(ServerSheetMode mode)
{
    switch (mode) {
    case ServerSheetMode::connect: return ServerSheet::tr("Connect to Server");
    case ServerSheetMode::add: return ServerSheet::tr("Add Server");
    case ServerSheetMode::edit: return ServerSheet::tr("Edit Server");
    case ServerSheetMode::reconnect: return ServerSheet::tr("Reconnect to Server");
    }
    return ServerSheet::tr("Connect to Server");
}

} // namespace

ServerSheet::ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent)
    : WindowSheet(titleFor(request.mode), parent)
    , m_request(request)
    , m_activeBrowser(activeBrowser)
{
    setObjectName(QStringLiteral("serverSheet"));
}

BrowserState *ServerSheet::activeBrowser() const
{
    return m_activeBrowser;
}

RemoteScheme ServerSheet::lastUsedScheme()
{
    const std::optional<QString> stored = platform::DefaultsStore::shared().stringValue(kLastSchemeKey);
    if (!stored)
        return RemoteScheme::smb;
    return remoteSchemeFromRawValue(*stored).value_or(RemoteScheme::smb);
}

void ServerSheet::rememberScheme(RemoteScheme scheme)
{
    platform::DefaultsStore::shared().setString(kLastSchemeKey, rawValue(scheme));
}

} // namespace wf
