#include "remote/widgets/ServerRowMenu.h"

#include "model/locations/RemoteConnection.h"
#include "platform/StandInCalls.h"

namespace wf::ServerRowMenu {

void disconnect(const RemoteConnection &connection, AppState &)
{
    platform::StandInCalls::record(QStringLiteral("ServerRowMenu::disconnect(%1)").arg(connection.id()));
}

} // namespace wf::ServerRowMenu
