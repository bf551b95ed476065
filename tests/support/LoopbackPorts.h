#pragma once

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wf::test {

/// A TCP port on 127.0.0.1 that nothing listens on at this moment, for a server a fixture starts.
inline int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

/// A port on 127.0.0.1 that refuses every connection for as long as this lives: bound but never
/// listening, so that no test running beside can start a server on it, as one may on a port
/// that was merely free a moment ago.
class RefusingLoopbackPort
{
public:
    RefusingLoopbackPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingLoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusingLoopbackPort(const RefusingLoopbackPort &) = delete;
    RefusingLoopbackPort &operator=(const RefusingLoopbackPort &) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

/// Whether something accepts connections on 127.0.0.1 at `port` (within 200 ms).
inline bool acceptsOnLoopback(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

} // namespace wf::test
