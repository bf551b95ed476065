// Uploading a sealed share payload: a sealed 1 GiB file PUT to the loopback storage (TLS, as a
// share link's storage is, on a thread of its own) with ShareLinkUploader, against `curl -T` of
// the same file to the same route in the same run, three runs each; before them, one multipart
// run of ShareLinkService::upload() with 64 MiB parts. Targets: at least 0.8 of curl's throughput; a
// single PUT whose resident size does not grow with the file (under 16 MiB above its start),
// and a multipart run under the part size + 16 MiB above its start.
//
//   bench_share_upload [folder for the temp files]   (default: the current folder)

#include "BenchTiming.h"
#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "platform/CancelToken.h"
#include "platform/SecretStore.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkService.h"
#include "share/ShareLinkUploader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <cstdio>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr qint64 kPlainSize = qint64(1) << 30;
constexpr qint64 kPartSize = qint64(64) << 20;
const int kRuns = qEnvironmentVariableIsSet("WF_BENCH_RUNS") ? qEnvironmentVariableIntValue("WF_BENCH_RUNS") : 3;

void report(const char *name, const RunTimes &timing, qint64 bytes)
{
    std::printf("  %-24s min %8.0f  median %8.0f  max %8.0f ms   %7.0f MiB/s\n", name, timing.minMs, timing.medianMs, timing.maxMs,
                double(bytes) / double(1 << 20) / (timing.medianMs / 1000.0));
}

/// Runs `task` to its end while the event loop turns (the storage answers in this process).
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto drive = [&result](QCoro::Task<T> running) -> QCoro::Task<> { result = co_await std::move(running); };
    QCoro::Task<> driving = drive(std::move(task));
    // Woken at least every 20 ms: some work ends on a pool without posting an event here.
    QTimer tick;
    tick.start(20);
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}

/// Runs `program` while the event loop turns; its exit code.
int runPeer(const QString &program, const QStringList &arguments)
{
    QProcess peer;
    peer.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&peer, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&peer, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    peer.start(program, arguments);
    loop.exec();
    return peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
}

/// The loopback storage on a thread of its own, as the storage is another machine's.
class ServiceThread : public QThread
{
public:
    ServiceThread() = default;
    ~ServiceThread() override { stopServing(); }
    void stopServing()
    {
        quit();
        wait();
    }
    /// Starts the thread and waits until the service listens; its storage's address.
    QString startServing()
    {
        start();
        m_ready.acquire();
        return m_storageBase;
    }

protected:
    void run() override
    {
        test::FakeMakerService service;
        service.startStorage();
        m_storageBase = service.storageBase();
        m_ready.release();
        exec();
    }

private:
    QString m_storageBase;
    QSemaphore m_ready;
};

struct MultipartRun {
    bool done = false;
    double ms = 0;
    qint64 peakAboveKiB = 0;
};

/// ShareLinkService::upload() of the sealed file in parts, through the share client's part
/// addresses; none when the link could not be made.
std::optional<MultipartRun> runMultipart(ShareLinkUploader &uploader, const QString &sealedPath, qint64 sealedSize, qint64 partCount)
{
    test::FakeMakerService service;
    service.answer("PATCH /me/client-info", {204});
    service.offerShare(QStringLiteral("parts"), std::pair<qint64, qint64>(kPartSize, partCount));
    AuthClient auth;
    AuthBridge bridge(auth);
    const QJsonObject session{{QStringLiteral("accessToken"), QStringLiteral("a")}, {QStringLiteral("refreshToken"), QStringLiteral("r")},
                              {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u")}, {QStringLiteral("email"), QStringLiteral("b@example.org")}}}};
    if (!await(auth.save(*AuthClient::Session::fromJson(session))))
        return std::nullopt;
    ShareLinkClient shares(auth, bridge);
    const ShareLinkClient::Result<CreatedShare> created = await(shares.create(CreateShareRequest{}));
    if (!created)
        return std::nullopt;
    SharePayload payload;
    payload.file = QUrl::fromLocalFile(sealedPath);
    payload.sizeBytes = sealedSize;
    payload.sealedMeta = QStringLiteral("sealed");
    resetPeakMemory();
    const qint64 startKiB = currentMemoryKiB();
    QElapsedTimer timer;
    timer.start();
    MultipartRun run;
    run.done = await(ShareLinkService::upload(payload, *created, uploader, shares)).has_value() && payload.uploadedParts
               && payload.uploadedParts->size() == partCount;
    run.ms = msSince(timer);
    run.peakAboveKiB = peakMemoryKiB() - startKiB;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir((argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")) + QStringLiteral("/share-upload-XXXXXX"));
    if (!dir.isValid())
        return 1;
    // A home of the benchmark's own: its settings, keyring and stored bytes stay in the folder.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"})
        qputenv(name, QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    platform::MemorySecretStore keyring;
    platform::SecretStore::setSharedForTesting(&keyring);

    const QString source = dir.filePath(QStringLiteral("payload.bin"));
    const QString sealedPath = dir.filePath(QStringLiteral("payload.wrenfold"));
    timeShell(QStringLiteral("head -c %1 /dev/urandom > %2").arg(kPlainSize).arg(shellQuoted(source)));
    const auto key = ShareLinkKey::generate();
    if (QFile(source).size() != kPlainSize || !key || !ShareLinkCrypto::encryptFile(source, sealedPath, *key, platform::CancelToken())) {
        std::fprintf(stderr, "cannot make the sealed file in %s\n", qPrintable(dir.path()));
        return 1;
    }
    QFile::remove(source);
    const qint64 sealedSize = QFile(sealedPath).size();
    timeShell(QStringLiteral("cat %1 > /dev/null").arg(shellQuoted(sealedPath))); // warm the cache

    // First the multipart run, with the service on this thread: its memory is the point here,
    // not its speed.
    qint64 sent = 0;
    ShareLinkUploader uploader([&sent](qint64 bytes) { sent += bytes; });
    const qint64 partCount = (sealedSize + kPartSize - 1) / kPartSize;
    const std::optional<MultipartRun> multipart = runMultipart(uploader, sealedPath, sealedSize, partCount);
    if (!multipart) {
        std::fprintf(stderr, "cannot sign in to or create a link on the loopback service\n");
        return 1;
    }
    sent = 0;

    ServiceThread storage;
    const QString storageBase = storage.startServing();
    const QString certificate = dir.filePath(QStringLiteral("storage.pem"));
    QFile pem(certificate);
    pem.open(QIODevice::WriteOnly);
    pem.write(test::FakeMakerService::storageCertificatePem());
    pem.close();

    bool failed = false;
    int round = 0;
    qint64 singlePeakAboveKiB = 0;
    const RunTimes ours = timedRuns(kRuns, [&] {
        const QUrl url(storageBase + QStringLiteral("/__storage/ours-%1").arg(++round));
        resetPeakMemory();
        const qint64 startKiB = currentMemoryKiB();
        QElapsedTimer timer;
        timer.start();
        failed |= !await(uploader.put(QUrl::fromLocalFile(sealedPath), url, QStringLiteral("application/octet-stream")));
        const double ms = msSince(timer);
        singlePeakAboveKiB = std::max(singlePeakAboveKiB, peakMemoryKiB() - startKiB);
        return ms;
    });
    const RunTimes curl = timedRuns(kRuns, [&] {
        const QString url = storageBase + QStringLiteral("/__storage/curl-%1").arg(++round);
        QElapsedTimer timer;
        timer.start();
        failed |= runPeer(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--cacert"), certificate,
                                                   QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream"),
                                                   QStringLiteral("-T"), sealedPath, url})
                  != 0;
        return msSince(timer);
    });
    if (failed || sent != qint64(kRuns) * sealedSize) {
        std::fprintf(stderr, "an upload failed (progress counted %lld bytes)\n", qlonglong(sent));
        return 1;
    }
    platform::SecretStore::setSharedForTesting(nullptr);

    std::printf("Uploading a sealed 1 GiB payload over TLS to the loopback storage (%d runs each)\n", kRuns);
    report("ShareLinkUploader put", ours, sealedSize);
    report("curl -T", curl, sealedSize);
    const double ratio = curl.medianMs / ours.medianMs;
    std::printf("  throughput against curl: %.2f\n", ratio);
    std::printf("  single PUT peak resident size above its start: %.1f MiB\n", double(singlePeakAboveKiB) / 1024.0);
    std::printf("  multipart (%lld parts of 64 MiB): %.0f ms, %.0f MiB/s, peak resident size above its start %.1f MiB\n",
                qlonglong(partCount), multipart->ms, double(sealedSize) / double(1 << 20) / (multipart->ms / 1000.0),
                double(multipart->peakAboveKiB) / 1024.0);
    verdict("at least 0.8 of curl's throughput", ratio >= 0.8);
    verdict("a single PUT under 16 MiB above its start", singlePeakAboveKiB < 16 * 1024);
    verdict("the multipart upload finished", multipart->done);
    verdict("a multipart run under the part size + 16 MiB above its start", multipart->peakAboveKiB < (kPartSize >> 10) + 16 * 1024);
    return 0;
}
