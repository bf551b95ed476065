// Makes, once under the build tree, a camera roll of 10,000 small photos in 40 album folders,
// then in the same run times a pane's load of it through the session registry and a phone's
// photo session over libgphoto2's "Directory Browse" camera (a fresh camera and session each
// run, so that every run opens the camera and reads its whole catalog), against
// `gphoto2 --camera "Directory Browse" --port disk:<dir> -L` on the same folder; median of 3
// (target: at most 1.2× gphoto2).
//
//   bench/bench_device_listing [files]

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "devices/DevicePhotosSession.h"
#include "platform/CameraDevice.h"
#include "platform/DefaultsStore.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr int kFolders = 40;
const QString kSerial = QStringLiteral("00008030001A35E23C38802E");

bool makeRoll(const QString &root, int files)
{
    const QString done = root + QStringLiteral("/.complete");
    if (QFileInfo::exists(done))
        return true;
    QDir(root).removeRecursively();
    // A small but real JPEG, copied: the camera reads each file's facts.
    const QString sample = root + QStringLiteral("-sample.jpg");
    if (!QFileInfo::exists(sample)) {
        QProcess convert;
        convert.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:gray"), sample});
        if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
            return false;
    }
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/DCIM/%1APPLE").arg(100 + i % kFolders);
        QDir().mkpath(folder);
        if (!QFile::copy(sample, folder + QStringLiteral("/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'))))
            return false;
    }
    QFile mark(done);
    return mark.open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10'000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/device-listing-roll-%1").arg(files);
    std::printf("making the roll (once) …\n");
    if (!makeRoll(root, files)) {
        std::printf("  could not make the roll (ImageMagick's convert is needed)\n");
        return 1;
    }
    const wf::platform::CameraInfo info {QStringLiteral("disk:") + root, QStringLiteral("Directory Browse"), kSerial};
    const std::shared_ptr<wf::platform::CameraBrowser> browser = wf::platform::CameraBrowser::gphoto();
    const QUrl url(QStringLiteral("wrenfold-device://") + kSerial.toLower() + QStringLiteral("/photos"));

    std::vector<double> pane;
    std::vector<double> peer;
    wf::bench::GuiStalls stalls;
    qsizetype shown = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto session = std::make_shared<wf::DevicePhotosSession>(kSerial);
        session->attach(browser->device(info));
        wf::RemoteSessionRegistry::shared().adopt(session, QStringLiteral("wrenfold-device://") + kSerial.toLower());
        wf::BrowserState state(QUrl::fromLocalFile(QDir::homePath()));
        wf::bench::runEventsUntil([&] { return !state.isLoading(); }, stalls);
        QElapsedTimer timer;
        timer.start();
        state.navigate(url);
        wf::bench::runEventsUntil([&] { return !state.isLoading() && state.listedURL() == url; }, stalls);
        pane.push_back(wf::bench::msSince(timer));
        shown = state.items().size();
        wf::RemoteSessionRegistry::shared().closeSessionsForTesting();

        peer.push_back(wf::bench::timeShell(QStringLiteral("gphoto2 --camera 'Directory Browse' --port %1 -L >/dev/null")
                                                .arg(wf::bench::shellQuoted(QStringLiteral("disk:") + root))));
    }
    const double ours = wf::bench::median(pane);
    const double theirs = wf::bench::median(peer);
    std::printf("device listing of %d files in %d folders (%lld shown)\n", files, kFolders, static_cast<long long>(shown));
    std::printf("  pane through the session: %.0f ms\n", ours);
    std::printf("  gphoto2 -L:               %.0f ms\n", theirs);
    std::printf("  ratio: %.2f×\n", ours / theirs);
    std::printf("  longest GUI turn: %.1f ms\n", stalls.longestMs);
    wf::bench::verdict("at most 1.2× gphoto2", ours <= 1.2 * theirs);
    return 0;
}
