// libssh readied for the app: what it prints reaches the log only as warnings, whatever
// verbosity a session asks for.

#include "remote/ssh/LibSsh.h"

#include "support/LogCapture.h"

#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include <libssh/libssh.h>

namespace wf {
namespace {

TEST(LibSsh, ASessionsVerbosityNeverPutsProtocolDataInTheLog)
{
    libssh::ready();
    libssh::ready(); // once is enough; again is harmless
    quint16 port = 0;
    {
        QTcpServer server; // a loopback port that nothing listens on once it closes
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    test::LogCapture log("com.fenwickery.wrenfold.ssh");
    {
        libssh::Session session(ssh_new());
        ASSERT_TRUE(session);
        const int functions = SSH_LOG_FUNCTIONS;
        const unsigned int portNumber = port;
        ssh_options_set(session.get(), SSH_OPTIONS_LOG_VERBOSITY, &functions);
        ssh_options_set(session.get(), SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(session.get(), SSH_OPTIONS_PORT, &portNumber);
        EXPECT_NE(ssh_connect(session.get()), SSH_OK);
    }
    ssh_set_log_level(SSH_LOG_WARN);
    // At protocol level libssh names itself as it connects, and at function level it traces
    // every call: neither passes.
    EXPECT_EQ(log.count("libssh 0."), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("ssh_socket_connect"), 0) << log.lines().join('\n').toStdString();
}

} // namespace
} // namespace wf
