// Makes, once under the build tree, a camera roll of 300 files (2 GiB in all: photos of 3 to
// 8 MiB and a few videos of 100 MiB), then in the same run times Import New's copy step from a
// phone's photo session over libgphoto2's "Directory Browse" camera into an empty folder (each
// photo fetched into its temporary copy, copied, read back and dated), against
// `gphoto2 --camera "Directory Browse" --port disk:<dir> --get-all-files` in an empty folder
// followed by `sync`; median of 3 (target: at most 2× gphoto2, which neither keeps a
// temporary copy nor reads its copies back).
//
//   bench/bench_device_import [files]

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "devices/DevicePhotosSession.h"
#include "model/MobileDeviceService.h"
#include "operations/DeviceImportRun.h"
#include "operations/FileTransferService.h"
#include "platform/CameraDevice.h"
#include "platform/DefaultsStore.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr qint64 kMiB = 1024 * 1024;
const QString kSerial = QStringLiteral("00008030001A35E23C38802E");

/// Every 30th file a video of 100 MiB, the others photos of 3 to 8 MiB, in four albums.
bool makeRoll(const QString &root, int files)
{
    const QString done = root + QStringLiteral("/.complete");
    if (QFileInfo::exists(done))
        return true;
    QDir(root).removeRecursively();
    QRandomGenerator random(42);
    QByteArray chunk(kMiB, '\0');
    for (int i = 0; i < files; ++i) {
        const bool video = i % 30 == 29;
        const QString folder = root + QStringLiteral("/DCIM/%1APPLE").arg(100 + i % 4);
        QDir().mkpath(folder);
        QFile out(folder + QStringLiteral("/IMG_%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(video ? "MOV" : "JPG"));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        const qint64 size = video ? 100 * kMiB : (3 + (i % 6)) * kMiB + (i * 4099) % kMiB;
        for (qint64 written = 0; written < size; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            if (out.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written)) < 0)
                return false;
        }
    }
    QFile mark(done);
    return mark.open(QIODevice::WriteOnly);
}

qint64 bytesBelow(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        total += info.isDir() ? bytesBelow(info.filePath()) : info.size();
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    const int files = argc > 1 ? std::atoi(argv[1]) : 300;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/device-import-roll-%1").arg(files);
    std::printf("making the roll (once) …\n");
    if (!makeRoll(root, files)) {
        std::printf("  could not make the roll\n");
        return 1;
    }
    const QString work = QCoreApplication::applicationDirPath() + QStringLiteral("/device-import-work");
    const wf::platform::CameraInfo info {QStringLiteral("disk:") + root, QStringLiteral("Directory Browse"), kSerial};
    const std::shared_ptr<wf::platform::CameraBrowser> browser = wf::platform::CameraBrowser::gphoto();
    const QUrl url(QStringLiteral("wrenfold-device://") + kSerial.toLower() + QStringLiteral("/photos"));
    wf::MobileDevice phone;
    phone.id = kSerial;
    phone.name = QStringLiteral("Bench Phone");
    wf::MobileDeviceService::shared().update(phone);

    std::vector<double> ours;
    std::vector<double> peer;
    wf::bench::GuiStalls stalls;
    qint64 copied = 0;
    for (int run = 0; run < kRuns; ++run) {
        QDir(work).removeRecursively();
        const QString into = work + QStringLiteral("/ours");
        QDir().mkpath(into);
        auto session = std::make_shared<wf::DevicePhotosSession>(kSerial);
        session->attach(browser->device(info));
        wf::RemoteSessionRegistry::shared().adopt(session, QStringLiteral("wrenfold-device://") + kSerial.toLower());
        wf::BrowserState pane(url);
        pane.load();
        wf::bench::runEventsUntil([&] { return !pane.isLoading() && pane.listedURL() == url; }, stalls);

        QElapsedTimer timer;
        timer.start();
        bool done = false;
        auto drive = [&]() -> QCoro::Task<> {
            QCoro::Task<QList<wf::DeviceImport::ImportedCopy>> copying = wf::DeviceImport::copyNew(
                pane.items(), session, QUrl::fromLocalFile(into), {}, phone, &pane, 0);
            co_await std::move(copying);
            done = true;
        };
        QCoro::Task<> driving = drive();
        wf::bench::runEventsUntil([&] { return done; }, stalls);
        ours.push_back(wf::bench::msSince(timer));
        copied = bytesBelow(into);
        session->close();
        wf::RemoteSessionRegistry::shared().closeSessionsForTesting();
        for (const wf::FileTransferOperation &operation : QList<wf::FileTransferOperation>(wf::FileTransferService::shared().operations()))
            wf::FileTransferService::shared().dismiss(operation.id);
        QDir(into).removeRecursively();

        const QString theirs = work + QStringLiteral("/gphoto2");
        QDir().mkpath(theirs);
        peer.push_back(wf::bench::timeShell(
            QStringLiteral("cd %1 && gphoto2 --camera 'Directory Browse' --port %2 --get-all-files >/dev/null && sync")
                .arg(wf::bench::shellQuoted(theirs), wf::bench::shellQuoted(QStringLiteral("disk:") + root))));
        std::printf("  run %d: copy step %.0f ms, gphoto2 %.0f ms (%.2f×)\n", run + 1, ours.back(), peer.back(),
                    ours.back() / peer.back());
    }
    QDir(work).removeRecursively();
    const double mine = wf::bench::median(ours);
    const double theirs = wf::bench::median(peer);
    std::printf("Import New of %d files, %.0f MiB copied\n", files, double(copied) / double(kMiB));
    std::printf("  copy step through the session: %.0f ms\n", mine);
    std::printf("  gphoto2 --get-all-files + sync: %.0f ms\n", theirs);
    std::printf("  ratio: %.2f×\n", mine / theirs);
    std::printf("  longest GUI turn: %.1f ms\n", stalls.longestMs);
    wf::bench::verdict("at most 2× gphoto2", mine <= 2.0 * theirs);
    return 0;
}
