// Connect, sign in, ask the home folder and close: through SFTPProvider and through
// `sftp -b -` running "pwd", against the same loopback sshd, as the same user with the same
// Ed25519 key, first from the key file, then from an ssh-agent. Median of 5 each.
// Target: the provider takes at most 1.5 x sftp's time in each case. Also prints the share of
// the provider's time that reading the key file takes.
//
//   bench_sftp_connect

#include "BenchHome.h"
#include "BenchSshd.h"
#include "BenchTiming.h"

#include "remote/SFTPProvider.h"
#include "remote/ssh/OpenSSHPrivateKeyFile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>


#include <cstdio>
#include <optional>


namespace {

using wf::bench::median;
using wf::bench::msSince;
using wf::bench::shellQuoted;

// One round through the provider; none when it failed.
std::optional<double> providerRound(const wf::RemoteConnection &connection)
{
    // The clock runs from before the connection to after the provider is destroyed, so the close
    // is paid for here as it is in sftp's process.
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<wf::SFTPProvider> provider = wf::bench::signedInSFTPProvider(connection);
    if (!provider)
        return std::nullopt;
    QFuture<std::optional<QString>> home = provider->homePath();
    // Waiting blocks this thread without running an event loop, so homePath() and close() have to
    // finish without events handled here.
    home.waitForFinished();
    QFuture<void> closed = provider->close();
    closed.waitForFinished();
    provider.reset();
    // Checked only after the close, so a failed home folder request still ends the session.
    if (!home.result())
        return std::nullopt;
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir homeDir;
    const std::optional<QString> home = wf::bench::useTemporaryHome(homeDir);
    if (!home)
        return 1;
    QCoreApplication app(argc, argv);
    // The key file case must not find an agent inherited from the desktop. The child processes
    // inherit this environment too.
    qunsetenv("SSH_AUTH_SOCK");

    wf::bench::BenchSshd sshd;
    if (!sshd.start(*home))
        return 1;
    const QString user = wf::bench::BenchSshd::user();
    const QString key = sshd.clientKey();
    const int port = sshd.port();
    wf::RemoteConnection connection;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = port;
    connection.user = user;

    // The agent of the second case.
    const QString agentSocket = *home + QStringLiteral("/agent.sock");
    QProcess agent;
    // With -D the agent stays in the foreground as this process's direct child, so terminate() at
    // the end reaches it; -a fixes the socket path that the later steps need.
    agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), agentSocket});
    bool agentReady = false;
    // Tries up to 100 times, 50 ms apart. The socket must exist before ssh-add is run, and env
    // hands the agent's address to that one command, leaving this process's own environment unset
    // for the key file case.
    for (int i = 0; i < 100 && !agentReady; ++i) {
        QThread::msleep(50);
        agentReady = QFile::exists(agentSocket)
                     && wf::bench::BenchSshd::runQuiet(QStringLiteral("env"), {QStringLiteral("SSH_AUTH_SOCK=") + agentSocket, QStringLiteral("ssh-add"), key});
    }

    const QString sftpBase = QStringLiteral("echo pwd | sftp -b - -P %1 -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
                                            "-o BatchMode=yes -F /dev/null ")
                                 .arg(port);
    bool allMet = true;
    struct Case {
        const char *name;
        wf::RemoteAuthMethod method;
        QString sftpOptions;
    };
    // The key file case has to come first, because the agent case sets SSH_AUTH_SOCK for the rest
    // of the run. Each option string ends in a space, since the account is appended directly to
    // it.
    const Case cases[] = {
        {"key file", wf::RemoteAuthMethod::key, QStringLiteral("-o IdentitiesOnly=yes -i %1 ").arg(shellQuoted(key))},
        {"agent", wf::RemoteAuthMethod::agent, QStringLiteral("-o IdentityAgent=%1 ").arg(shellQuoted(agentSocket))},
    };
    double providerKeyMedian = 0;
    for (const Case &c : cases) {
        // A skipped case leaves allMet as it was, so the exit status then speaks for the key file
        // alone.
        if (c.method == wf::RemoteAuthMethod::agent && !agentReady) {
            std::printf("agent: skipped (ssh-agent did not start)\n");
            continue;
        }
        connection.authMethod = c.method;
        // The agent case carries no key path, so the connection names no key file to fall back on.
        connection.privateKeyPath = c.method == wf::RemoteAuthMethod::key ? std::optional(key) : std::nullopt;
        if (c.method == wf::RemoteAuthMethod::agent)
            qputenv("SSH_AUTH_SOCK", agentSocket.toUtf8());
        std::vector<double> ours;
        std::vector<double> theirs;
        // The two sides take turns, so a slow spell of the machine falls on both rather than on
        // one median.
        for (int round = 0; round < 5; ++round) {
            const std::optional<double> taken = providerRound(connection);
            if (!taken) {
                std::fprintf(stderr, "%s: the provider did not sign in\n", c.name);
                return 1;
            }
            ours.push_back(*taken);
            theirs.push_back(wf::bench::timeShell(sftpBase + c.sftpOptions + user + QStringLiteral("@127.0.0.1")));
        }
        const double mine = median(ours);
        const double peer = median(theirs);
        // Kept for the key import share printed after the loop.
        if (c.method == wf::RemoteAuthMethod::key)
            providerKeyMedian = mine;
        std::printf("%s: provider %.1f ms, sftp %.1f ms, ratio %.2f (target: at most 1.5)\n", c.name, mine, peer, mine / peer);
        wf::bench::verdict(c.name, mine <= 1.5 * peer);
        // With sftp at 200 ms the provider may take 300 ms. One missed case is enough to make the
        // exit status 2.
        allMet = allMet && mine <= 1.5 * peer;
    }

    QFile keyFile(key);
    keyFile.open(QIODevice::ReadOnly);
    // The bytes are loaded before the timer starts, so the rounds measure the parsing of the key
    // and not the disk.
    const QByteArray bytes = keyFile.readAll();
    std::vector<double> reads;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto read = wf::OpenSSHPrivateKeyFile::read(bytes, QString());
        reads.push_back(msSince(timer));
        if (!read)
            return 1;
    }
    // Guards the division. A 0.5 ms import in a 50 ms round prints as 1.0 %.
    if (providerKeyMedian > 0)
        std::printf("key import: %.2f ms, %.1f %% of the provider's key-file round\n", median(reads),
                    100.0 * median(reads) / providerKeyMedian);

    agent.terminate();
    agent.waitForFinished(5000);
    // 0 means the targets were met and 2 that one was missed; 1 is kept for runs that could not be
    // measured.
    return allMet ? 0 : 2;
}
