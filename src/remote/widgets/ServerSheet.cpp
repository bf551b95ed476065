#include "remote/widgets/ServerSheet.h"

#include "platform/DefaultsStore.h"

namespace wf {

namespace {
const QString kLastSchemeKey = QStringLiteral("Wrenfold.settings.servers.lastScheme");
} // namespace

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
