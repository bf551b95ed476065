#include "network/ServerAutoMount.h"

#include "network/VolumeRoot.h"
#include "platform/Paths.h"
#include "platform/StandInCalls.h"

namespace wf {

ServerAutoMount &ServerAutoMount::shared()
{
    static ServerAutoMount service;
    return service;
}

void ServerAutoMount::remountSavedShare(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<VolumeRoot> volume = path ? volumeRoot(*path) : std::nullopt;
    m_requests.append({url, volume ? volume->name : QString()});
}

void ServerAutoMount::mountSavedServersAtLaunch()
{
    platform::StandInCalls::record(QStringLiteral("ServerAutoMount::mountSavedServersAtLaunch()"));
}

} // namespace wf
