#pragma once

// Records the sidebar's tests build by the handful, with only the fields a case names.

#include "model/locations/RemoteConnection.h"
#include "sidebar/SidebarSections.h"

#include <optional>

namespace wf::test {

inline RemoteConnection remoteConnection(RemoteScheme scheme, const QString &host, const QString &path = {},
                                         const QString &name = {}, const std::optional<QString> &user = std::nullopt)
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = host;
    connection.path = path;
    connection.name = name;
    connection.user = user;
    return connection;
}

inline SidebarItem sidebarItem(const QString &id, const QString &name, const QUrl &url)
{
    SidebarItem item;
    item.id = id;
    item.name = name;
    item.url = url;
    return item;
}

} // namespace wf::test
