#include "remote/ServerConnectRequest.h"

namespace wf {

ServerConnectRequest ServerConnectRequest::forNewServer(RemoteScheme scheme)
{
    ServerConnectRequest request;
    request.id = QUuid::createUuid();
    request.connection.scheme = scheme;
    request.connection.path = QStringLiteral("/");
    return request;
}

} // namespace wf
