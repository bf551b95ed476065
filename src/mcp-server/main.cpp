// wrenfold-mcp: the Model Context Protocol server an assistant starts, relaying its tool calls
// to the running Wrenfold.

#include "mcp-server/AppLink.h"
#include "mcp-server/McpServer.h"
#include "platform/ConnectorPaths.h"

#include <csignal>

#include <sys/prctl.h>

int main()
{
    // No other program of this user may attach to us and act in our name: only the app's look
    // at which program connects lifts this for a moment (AppLink).
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A closed pipe or socket fails the write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The app we may start is never waited for: the system reaps it if it ends first.
    std::signal(SIGCHLD, SIG_IGN);
    wf::AppLink link(wf::platform::connectorSocketPath());
    wf::McpServer server(link);
    return server.run();
}
