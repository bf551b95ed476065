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

ServerConnectRequest ServerConnectRequest::afterFailure(const RemoteConnection &connection, const QString &password,
                                                       const RemoteError &error, ServerSheetMode mode)
{
    ServerConnectRequest request;
    request.id = QUuid::createUuid();
    request.connection = connection;
    request.password = password;
    request.mode = mode;
    if (error.kind() == RemoteError::Kind::untrustedHostKey || error.kind() == RemoteError::Kind::untrustedCertificate)
        request.untrusted = error;
    else
        request.failure = RemoteFailure::make(error, connection);
    return request;
}

} // namespace wf
