// Many small files each way with loopback servers: 2,000 files of 4 KiB in two folders, through
// the transfer queue (RemoteOperations::transfer over a signed-in session, as a drop does) and
// through a peer in the same run: over sshd (the same user and Ed25519 key) against `scp -r`,
// over anonymous vsftpd against `lftp mirror` (and `mirror -R`). Each round goes into a fresh
// folder and ends with `sync`; 3 rounds, min/median/max printed. Targets: the queue's median at
// most 1.5 x scp's and 1.2 x lftp's, each way.
//
// With --window, a browser window is open (offscreen) as for a person, its pane showing the
// folder each copy goes into and handed to the transfer as a drop onto it does: the island, the
// activity list and the sidebar follow the queue, and the pane is refreshed as the files land.
//
//   bench_remote_small_files [files] [--window]     (2000 unless given)

#include "BenchHome.h"
#include "BenchSshd.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "FTPBenchServers.h"
#include "QueueTransfers.h"

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "ui/OnboardingState.h"
#include "window/PaneSlot.h"

#include "browser/BrowserState.h"
#include "model/locations/RemoteConnection.h"
#include "operations/FileTransferService.h"
#include "operations/RemoteOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/SFTPProvider.h"
#include "remote/FTPProvider.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

using namespace wf;
using namespace wf::bench;

/// The pane of the window that --window opens, none without it.
QPointer<BrowserState> g_pane;

struct Rounds {
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> guiCpu; ///< the GUI thread's CPU time in each of our rounds
    std::vector<double> repaints; ///< the window's repaints in each of our rounds
    std::vector<double> paintMs;  ///< and the time they took
};

bool printRounds(const char *way, const char *peer, int files, const Rounds &rounds, double target)
{
    const auto [oursMin, oursMax] = std::minmax_element(rounds.ours.begin(), rounds.ours.end());
    const auto [peerMin, peerMax] = std::minmax_element(rounds.peer.begin(), rounds.peer.end());
    const double mine = median(rounds.ours);
    const double byScp = median(rounds.peer);
    std::printf("%s of %d files of 4 KiB: queue min %.0f / median %.0f / max %.0f ms; %s min %.0f / median %.0f / max %.0f ms; "
                "ratio %.2f (target: at most %.1f)\n",
                way, files, *oursMin, mine, *oursMax, peer, *peerMin, byScp, *peerMax, mine / byScp, target);
    const RunTimes cpu = spreadOf(rounds.guiCpu);
    std::printf("  the GUI thread's CPU time in the queue's rounds: min %.0f / median %.0f / max %.0f ms\n", cpu.minMs, cpu.medianMs, cpu.maxMs);
    if (g_pane) {
        const RunTimes repaints = spreadOf(rounds.repaints);
        const RunTimes painting = spreadOf(rounds.paintMs);
        std::printf("  the window's repaints in them: min %.0f / median %.0f / max %.0f, taking min %.0f / median %.0f / max %.0f ms\n",
                    repaints.minMs, repaints.medianMs, repaints.maxMs, painting.minMs, painting.medianMs, painting.maxMs);
    }
    verdict(way, mine <= target * byScp);
    return mine <= target * byScp;
}

// One server's side of the runs.
struct Server {
    const char *name;
    const char *peer;
    double target;
    QString base;   ///< the URL prefix that a server path follows
    QString onDisk; ///< the folder the server path "/" is on this computer
    /// The peer's command copying the server folder (a server path) into a local folder, and
    /// a local folder into a server folder.
    std::function<QString(const QString &, const QString &)> down;
    std::function<QString(const QString &, const QString &)> up;
};

/// Times the window's repaints: each repaint of a window is one update request, which paints
/// every widget it covers.
class RepaintTimingApp : public QApplication
{
public:
    using QApplication::QApplication;
    double paintMs = 0;
    int repaints = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        paintMs += msSince(timer);
        ++repaints;
        return handled;
    }
};

/// The pane shows `folder`, listed, before a copy goes into it.
void showInPane(const QUrl &folder)
{
    if (!g_pane)
        return;
    g_pane->navigate(folder);
    GuiStalls ignored;
    runEventsUntil([&] { return !g_pane || (!g_pane->isLoading() && g_pane->currentURL().matches(folder, QUrl::StripTrailingSlash)); },
                   ignored);
}

// Both ways, 3 rounds each: false when a copy went wrong, else whether the targets were met.
std::optional<bool> runBoth(const Server &server, const QString &home, int files)
{
    const QString source = home + QStringLiteral("/tree");
    const QString local = home + QStringLiteral("/local-") + QLatin1String(server.name);
    QDir().mkpath(local);
    const QString served = QStringLiteral("/small-") + QLatin1String(server.name);
    QDir().mkpath(server.onDisk + served + QStringLiteral("/tree"));
    if (!writeSmallFiles(server.onDisk + served + QStringLiteral("/tree"), files)) {
        std::fprintf(stderr, "cannot write the small files on the server's side\n");
        return std::nullopt;
    }
    ::sync();
    int round = 0;
    // Server paths of fresh folders on the server's side, or fresh local folders.
    const auto fresh = [&](bool onServer) {
        const QString name = QStringLiteral("/round%1").arg(round++);
        const QString folder = onServer ? served + name : local + name;
        const QString made = onServer ? server.onDisk + folder : folder;
        QDir().mkpath(made);
        // An anonymous FTP user writes into it too.
        QFile::setPermissions(made, QFile::Permissions(0x7777));
        ::sync();
        return folder;
    };
    bool met = true;
    for (const bool downloading : {true, false}) {
        Rounds rounds;
        for (int again = 0; again < 3; ++again) {
            const QString into = fresh(!downloading);
            const QUrl destination = downloading ? QUrl::fromLocalFile(into) : QUrl(server.base + into);
            showInPane(destination);
            auto *app = static_cast<RepaintTimingApp *>(QCoreApplication::instance());
            app->paintMs = 0;
            app->repaints = 0;
            const Timed ours = transferred({downloading ? QUrl(server.base + served + QStringLiteral("/tree")) : QUrl::fromLocalFile(source)},
                                           destination, nullptr, g_pane);
            const QString landed = downloading ? into : server.onDisk + into;
            if (!ours.completed || filesUnder(landed) != files) {
                std::fprintf(stderr, "%s: the queue did not copy every file (%d of %d)\n", server.name, filesUnder(landed), files);
                return std::nullopt;
            }
            rounds.ours.push_back(ours.ms);
            rounds.guiCpu.push_back(ours.guiCpuMs);
            rounds.repaints.push_back(app->repaints);
            rounds.paintMs.push_back(app->paintMs);
            const QString peerInto = fresh(!downloading);
            const QString command = downloading ? server.down(served + QStringLiteral("/tree"), peerInto) : server.up(source, peerInto);
            rounds.peer.push_back(timeShell(command + QStringLiteral(" && sync")));
            const QString peerLanded = downloading ? peerInto : server.onDisk + peerInto;
            if (filesUnder(peerLanded) != files) {
                std::fprintf(stderr, "%s: %s did not copy every file (%d of %d)\n", server.name, server.peer, filesUnder(peerLanded), files);
                return std::nullopt;
            }
        }
        const QByteArray way = QByteArray(server.name) + (downloading ? " download" : " upload");
        met = printRounds(way.constData(), server.peer, files, rounds, server.target) && met;
    }
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir homeDir;
    const std::optional<QString> home = useTemporaryHome(homeDir);
    if (!home)
        return 1;
    qputenv("XDG_CACHE_HOME", (*home + QStringLiteral("/.cache")).toLocal8Bit());
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool withWindow = arguments.removeAll(QStringLiteral("--window")) > 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    RepaintTimingApp app(argc, argv);
    qunsetenv("SSH_AUTH_SOCK");
    const int files = arguments.isEmpty() ? 2000 : arguments.first().toInt();
    if (files <= 0) {
        std::fprintf(stderr, "usage: bench_remote_small_files [files] [--window]\n");
        return 2;
    }
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    FileTransferService service(platform::TimeSource::system());
    FileTransferService::setShared(&service);
    // A window meets the run as it meets a person past the onboarding.
    store.setBool(OnboardingState::kCompletedKey, true);
    store.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    OnboardingState onboarded(store);
    OnboardingState::setShared(&onboarded);
    std::unique_ptr<WrenfoldWindow> window;
    if (withWindow) {
        window.reset(WindowOpener::openBrowser(QUrl::fromLocalFile(*home)));
        window->resize(1200, 700);
        window->show();
        g_pane = window->appState()->panes().at(0)->browser();
    }
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    const QString source = *home + QStringLiteral("/tree");
    QDir().mkpath(source);
    if (!writeSmallFiles(source, files)) {
        std::fprintf(stderr, "cannot write the small files under %s\n", qPrintable(*home));
        return 1;
    }
    bool allMet = true;

    {
        BenchSshd sshd;
        if (!sshd.start(*home))
            return 1;
        const RemoteConnection connection = sshd.connection();
        std::shared_ptr<SFTPProvider> provider = signedInSFTPProvider(connection);
        if (!provider)
            return 1;
        registry.adopt(provider, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
        const QString options = QStringLiteral("-q -r -P %1 -i %2 -o IdentitiesOnly=yes -o StrictHostKeyChecking=no "
                                               "-o UserKnownHostsFile=/dev/null -o BatchMode=yes -F /dev/null ")
                                    .arg(sshd.port())
                                    .arg(shellQuoted(sshd.clientKey()));
        const QString account = BenchSshd::user() + QStringLiteral("@127.0.0.1:");
        const Server server{
            .name = "SFTP",
            .peer = "scp -r",
            .target = 1.5,
            .base = QStringLiteral("sftp://%1@127.0.0.1:%2").arg(BenchSshd::user()).arg(sshd.port()) + *home,
            .onDisk = *home,
            .down = [&](const QString &from, const QString &to) {
                return QStringLiteral("scp %1%2%3 %4").arg(options, account, shellQuoted(*home + from), shellQuoted(to));
            },
            .up = [&](const QString &from, const QString &to) {
                return QStringLiteral("scp %1%2 %3%4").arg(options, shellQuoted(from), account, shellQuoted(*home + to));
            },
        };
        const std::optional<bool> met = runBoth(server, *home, files);
        registry.closeSessionsForTesting();
        if (!met)
            return 1;
        allMet = allMet && *met;
    }

    {
        BenchVsftpd vsftpd;
        if (!vsftpd.start(false))
            return 1;
        const RemoteConnection connection = loopbackServer(RemoteScheme::ftp, vsftpd.port);
        std::shared_ptr<FTPProvider> provider = signedInProvider(connection, QString());
        if (!provider)
            return 1;
        registry.adopt(provider, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
        const QString address = QStringLiteral("ftp://127.0.0.1:%1").arg(vsftpd.port);
        const auto lftp = [address](const QString &mirror) {
            return QStringLiteral("lftp -e %1 %2").arg(shellQuoted(QStringLiteral("set cmd:fail-exit yes; %1; bye").arg(mirror)), address);
        };
        // Uploads go into the folder anonymous users may write to.
        const Server server{
            .name = "FTP",
            .peer = "lftp mirror",
            .target = 1.2,
            .base = address + QStringLiteral("/upload"),
            .onDisk = vsftpd.root() + QStringLiteral("/upload"),
            .down = [&](const QString &from, const QString &to) {
                return lftp(QStringLiteral("mirror %1 %2").arg(shellQuoted(QStringLiteral("/upload") + from), shellQuoted(to + QStringLiteral("/tree"))));
            },
            .up = [&](const QString &from, const QString &to) {
                return lftp(QStringLiteral("mirror -R %1 %2").arg(shellQuoted(from), shellQuoted(QStringLiteral("/upload") + to + QStringLiteral("/tree"))));
            },
        };
        const std::optional<bool> met = runBoth(server, *home, files);
        registry.closeSessionsForTesting();
        if (!met)
            return 1;
        allMet = allMet && *met;
    }
    // The window's panes let go of their sessions before the services they use go.
    g_pane = nullptr;
    window.reset();
    OnboardingState::setShared(nullptr);
    FileTransferService::setShared(nullptr);
    platform::DefaultsStore::setShared(nullptr);
    return allMet ? 0 : 2;
}
