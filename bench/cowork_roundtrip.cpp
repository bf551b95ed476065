// What wrenfold-mcp adds to a tool call on top of the app's own socket.
//
// The app's connector runs in this process with a person who allows everything and a tool
// answering {"count": 1}. The real wrenfold-mcp is started, initialized, and then sent 2,000
// tools/call requests one after another, each timed from the write of its line to the read of
// its answer. In the same run the same 2,000 request lines go straight on the socket with no
// MCP relay: from a client in this benchmark, and through `socat - UNIX-CONNECT:` for a
// second figure. p50 and p99 of each are printed.
// Targets: p99 through wrenfold-mcp under 20 ms on loopback; at p50 the relay adds at most
// 1 ms over the direct socket.

#include "BenchTiming.h"

#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "connector/CoworkTools.h"
#include "platform/ConnectorPaths.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kCalls = 2000;

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

/// Reads one line (without its newline) from `fd`, keeping what came after it in `pending`.
bool readLineFrom(int fd, std::string &pending, std::string &line)
{
    char buffer[65536];
    while (true) {
        const size_t feed = pending.find('\n');
        if (feed != std::string::npos) {
            line = pending.substr(0, feed);
            pending.erase(0, feed + 1);
            return true;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending.append(buffer, size_t(got));
    }
}

/// A child with its standard input and output on pipes, read and written blocking.
struct Child {
    pid_t pid = -1;
    int in = -1;  ///< we write here
    int out = -1; ///< we read here
    std::string pending;

    bool start(const std::vector<std::string> &command)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&files, fromChild[1], 1);
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        const int failed = ::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return failed == 0;
    }
    bool writeLine(const std::string &line) const
    {
        size_t sent = 0;
        while (sent < line.size()) {
            const ssize_t wrote = ::write(in, line.data() + sent, line.size() - sent);
            if (wrote <= 0)
                return false;
            sent += size_t(wrote);
        }
        return true;
    }
    bool readLine(std::string &line) { return readLineFrom(out, pending, line); }
    void finish()
    {
        ::close(in);
        ::close(out);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

std::string requestLine(int i)
{
    return "{\"id\":\"bench-" + std::to_string(i) + "\",\"tool\":\"list_shelf\",\"arguments\":{}}\n";
}

/// Times each exchange of one line out and one line back.
std::vector<double> timeExchanges(const std::function<std::string(int)> &line, const std::function<bool(const std::string &)> &write,
                                  const std::function<bool(std::string &)> &read)
{
    std::vector<double> times;
    std::string reply;
    for (int i = 0; i < kCalls; ++i) {
        const auto started = Clock::now();
        if (!write(line(i)) || !read(reply)) {
            std::fprintf(stderr, "exchange %d failed\n", i);
            break;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        // Every answer must be the tool's, not a refusal that would be quicker.
        if (reply.find("\"count\":1") == std::string::npos && reply.find("\\\"count\\\":1") == std::string::npos) {
            std::fprintf(stderr, "exchange %d answered %s\n", i, reply.c_str());
            times.pop_back();
            break;
        }
    }
    return times;
}

std::vector<double> throughServer(const std::string &server)
{
    Child child;
    if (!child.start({server}))
        return {};
    std::string reply;
    child.writeLine(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n");
    child.readLine(reply);
    // The first call connects and is approved: not part of the figure.
    child.writeLine(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_shelf"}})" "\n");
    child.readLine(reply);
    std::vector<double> times = timeExchanges(
        [](int i) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 2) + R"(,"method":"tools/call","params":{"name":"list_shelf","arguments":{}}})" "\n"; },
        [&](const std::string &line) { return child.writeLine(line); }, [&](std::string &line) { return child.readLine(line); });
    child.finish();
    return times;
}

std::vector<double> directSocket(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return {};
    std::string pending;
    auto write = [&](const std::string &line) { return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size()); };
    auto read = [&](std::string &line) { return readLineFrom(fd, pending, line); };
    std::string reply;
    write(requestLine(-1));
    read(reply);
    std::vector<double> times = timeExchanges(requestLine, write, read);
    ::close(fd);
    return times;
}

std::vector<double> throughSocat(const std::string &path)
{
    Child child;
    if (!child.start({"socat", "-", "UNIX-CONNECT:" + path}))
        return {};
    std::string reply;
    child.writeLine(requestLine(-1));
    child.readLine(reply);
    std::vector<double> times = timeExchanges(requestLine, [&](const std::string &line) { return child.writeLine(line); },
                                              [&](std::string &line) { return child.readLine(line); });
    child.finish();
    return times;
}

/// Runs `work` on a thread while this thread serves the connector; its result.
std::vector<double> whileServing(const std::function<std::vector<double>()> &work)
{
    std::vector<double> result;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        result = work();
        done = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            QCoreApplication::quit();
    });
    poll.start(5);
    QCoreApplication::exec();
    worker.join();
    return result;
}

void report(const char *name, const std::vector<double> &times)
{
    if (times.size() != size_t(kCalls)) {
        std::printf("  %-26s failed after %zu calls\n", name, times.size());
        return;
    }
    std::printf("  %-26s p50 %7.3f ms   p99 %7.3f ms\n", name, percentile(times, 0.5), percentile(times, 0.99));
}

QString realPath(const QString &path)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    const QString result = real ? QFile::decodeName(real) : path;
    std::free(real);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir run;
    ::chmod(QFile::encodeName(run.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    wf::CoworkApproval::setPresenter([](const wf::CoworkPrompt &, std::function<void(wf::CoworkPromptAnswer)> answer) -> QObject * {
        auto *window = new QObject;
        QTimer::singleShot(0, window, [answer] { answer(wf::CoworkPromptAnswer{true, false}); });
        return window;
    });
    wf::CoworkTools::install(QStringLiteral("list_shelf"), [](wf::CoworkArguments, wf::CoworkCall) -> QCoro::Task<wf::CoworkResult> {
        co_return wf::CoworkValue(wf::CoworkValue::Object{{QStringLiteral("count"), wf::CoworkValue(1)}});
    });
    wf::CoworkConnector connector;
    connector.start();
    const std::string socketPath = QFile::encodeName(connector.socketPath()).toStdString();
    std::printf("cowork round trip: %d tool calls one after another, a tool answering {\"count\": 1}\n", kCalls);

    const QString server = QStringLiteral(WF_MCP_PATH);
    wf::platform::setConnectorExecutableForTesting(server);
    const std::vector<double> relayed = whileServing([&] { return throughServer(QFile::encodeName(server).toStdString()); });
    // The direct peers stand where the connector expects its server.
    wf::platform::setConnectorExecutableForTesting(realPath(QCoreApplication::applicationFilePath()));
    const std::vector<double> direct = whileServing([&] { return directSocket(socketPath); });
    std::vector<double> socat;
    const QString socatPath = realPath(QStringLiteral("/usr/bin/socat"));
    if (QFile::exists(socatPath)) {
        wf::platform::setConnectorExecutableForTesting(socatPath);
        socat = whileServing([&] { return throughSocat(socketPath); });
    }

    report("through wrenfold-mcp", relayed);
    report("direct socket (in bench)", direct);
    if (!socat.empty())
        report("socat UNIX-CONNECT", socat);
    else
        std::printf("  socat not installed\n");
    const bool complete = relayed.size() == size_t(kCalls) && direct.size() == size_t(kCalls);
    wf::bench::verdict("p99 through wrenfold-mcp under 20 ms", complete && percentile(relayed, 0.99) < 20.0);
    wf::bench::verdict("the relay adds at most 1 ms at p50",
                       complete && percentile(relayed, 0.5) - percentile(direct, 0.5) <= 1.0);
    connector.stop();
    wf::CoworkApproval::setPresenter({});
    wf::platform::DefaultsStore::setShared(nullptr);
    return complete ? 0 : 1;
}
