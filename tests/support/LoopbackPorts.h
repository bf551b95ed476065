#pragma once

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace wf::test {

/// A TCP port on 127.0.0.1 that nothing listens on at this moment, for a server a fixture starts.
inline int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

/// Whether something accepts connections on 127.0.0.1 at `port` (within 200 ms).
inline bool acceptsOnLoopback(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

} // namespace wf::test
