// One file of 1 GiB each way over loopback vsftpd, plain and FTPS (explicit TLS, one TLS session
// for control and data, a clean TLS end of every upload), through FTPProvider and through curl
// (`curl -o` into the same folder, `curl -T`) in the same run. Median of 3, each run ending with
// `sync`. Target: at most 1.2 x curl's time in each case, and the provider's peak memory no more
// than 64 MiB above where it started (the file is never held).
//
//   bench_ftp_transfer [MiB]      (1024 unless given)

#include "BenchHome.h"
#include "BenchTiming.h"
#include "FTPBenchServers.h"

#include "remote/TrustStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <cstdio>

namespace {

using namespace wf::bench;

// Writes the file in blocks of 1 MiB and gives false if it cannot be opened or a block is not
// written whole. The generator's fixed seed makes the content the same in every run, and
// pseudo-random bytes leave nothing for compression to gain.
bool writeBigFile(const QString &path, qint64 mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Left uninitialized because the whole block is filled before each write.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qint64 i = 0; i < mebibytes; ++i) {
        // 1,048,576 bytes / 4 = 262,144 numbers of 32 bits, which cover the block exactly.
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

struct Direction {
    const char *name;
    bool isUpload;
};

// Measures both directions over one protocol with a server of its own. False means that the setup
// or a transfer failed; a missed target is only printed, and the result is still true.
bool run(bool tls, const QString &home, qint64 mebibytes)
{
    BenchVsftpd vsftpd;
    if (!vsftpd.start(tls))
        return false;
    const QString source = vsftpd.root() + QStringLiteral("/big.bin");
    if (!writeBigFile(source, mebibytes)) {
        std::fprintf(stderr, "cannot write the file\n");
        return false;
    }
    const QString local = home + QStringLiteral("/local");
    QDir().mkpath(local);
    const wf::RemoteConnection connection = loopbackServer(tls ? wf::RemoteScheme::ftps : wf::RemoteScheme::ftp, vsftpd.port);
    // Comes before the sign-in, so that the fingerprint is on record when the provider first meets
    // the server's certificate.
    if (tls)
        wf::TrustStore::trustCertificate(QStringLiteral("127.0.0.1"), vsftpd.fingerprint);
    // One provider serves every round and both directions, so its sign-in is outside the timed
    // part, while each curl run connects anew within its time.
    std::shared_ptr<wf::FTPProvider> provider = signedInProvider(connection, QString());
    if (!provider)
        return false;
    // The switch to one TLS session happens on the first data connection: settled before timing.
    QFile::remove(local + QStringLiteral("/warm"));
    // Creates an empty file for the server to send; the temporary QFile closes it at the end of
    // the statement.
    QFile(vsftpd.root() + QStringLiteral("/upload/warm")).open(QIODevice::WriteOnly);
    if (!awaited(provider->download(QStringLiteral("/upload/warm"), QUrl::fromLocalFile(local + QStringLiteral("/warm")), 0, {}))) {
        std::fprintf(stderr, "the first download failed\n");
        return false;
    }

    const qint64 size = mebibytes * 1024 * 1024;
    // FTPS gives "curl -s -S --ssl-reqd -k -T …", plain FTP the same without the two TLS options.
    // --ssl-reqd makes curl fail rather than fall back to plain FTP, and -k accepts the server's
    // own certificate.
    const QString curlBase = QStringLiteral("curl -s -S %1").arg(tls ? QStringLiteral("--ssl-reqd -k ") : QString());
    const QString address = QStringLiteral("ftp://127.0.0.1:%1").arg(vsftpd.port);
    for (const Direction direction : {Direction{"download", false}, Direction{"upload", true}}) {
        std::vector<double> ours;
        std::vector<double> theirs;
        qint64 peakAbove = 0;
        for (int round = 0; round < 3; ++round) {
            // An upload's target is named by its path on disk inside the server's root, so its
            // size can be read without asking the server.
            const QString ourTarget = direction.isUpload ? vsftpd.root() + QStringLiteral("/upload/wf.bin") : local + QStringLiteral("/wf.bin");
            const QString theirTarget = direction.isUpload ? vsftpd.root() + QStringLiteral("/upload/curl.bin") : local + QStringLiteral("/curl.bin");
            // Without the removal, a file left by the round before could pass the size check. The
            // sync then writes out what is pending, so that it is not charged to the run being
            // timed.
            QFile::remove(ourTarget);
            QFile::remove(theirTarget);
            ::sync();

            // Read before the peak is reset, so that the difference taken after the transfer is
            // the growth during this transfer alone.
            const qint64 before = currentMemoryKiB();
            resetPeakMemory();
            QElapsedTimer timer;
            timer.start();
            std::expected<void, wf::RemoteError> moved;
            if (direction.isUpload)
                moved = awaited(provider->upload(QUrl::fromLocalFile(source), QStringLiteral("/upload/wf.bin"), {}));
            else
                moved = awaited(provider->download(QStringLiteral("/big.bin"), QUrl::fromLocalFile(ourTarget), 0, {}));
            ::sync();
            // Taken after the sync, to match the "&& sync" inside curl's time.
            ours.push_back(msSince(timer));
            // Keeps the worst of the three rounds, unlike the times, which are compared by median.
            peakAbove = std::max(peakAbove, peakMemoryKiB() - before);
            // A file of the wrong size fails the run even when the provider reports success. The
            // message asks for error() only when there is one.
            if (!moved || QFileInfo(ourTarget).size() != size) {
                std::fprintf(stderr, "the provider's %s failed: %s\n", direction.name,
                             moved ? "wrong size" : qPrintable(moved.error().debugDescription()));
                return false;
            }

            const QString curl = direction.isUpload
                ? curlBase + QStringLiteral("-T %1 %2/upload/curl.bin").arg(shellQuoted(source), address)
                : curlBase + QStringLiteral("-o %1 %2/big.bin").arg(shellQuoted(theirTarget), address);
            theirs.push_back(timeShell(curl + QStringLiteral(" && sync")));
            // Stands in for curl's exit status: a missing file has size 0, which never equals the
            // size of at least 1 MiB.
            if (QFileInfo(theirTarget).size() != size) {
                std::fprintf(stderr, "curl's %s failed\n", direction.name);
                return false;
            }
        }
        const double provided = median(ours);
        const double peer = median(theirs);
        std::printf("%s %s, %lld MiB\n  provider: %.0f ms (%.0f MiB/s)\n  curl: %.0f ms (%.0f MiB/s)\n  ratio: %.2f\n"
                    "  provider's peak memory above its start: %.1f MiB\n",
                    tls ? "FTPS" : "FTP", direction.name, static_cast<long long>(mebibytes), provided, double(mebibytes) * 1000 / provided,
                    peer, double(mebibytes) * 1000 / peer, provided / peer, double(peakAbove) / 1024);
        verdict("at most 1.2 x curl", provided <= 1.2 * peer);
        // The memory figures are in KiB, so the limit is 64 × 1024 = 65,536.
        verdict("at most 64 MiB above the start", peakAbove <= 64 * 1024);
    }
    // The continuation gives awaited a value to return. Waiting here ends the session while the
    // server is still running.
    awaited(provider->close().then([] { return true; }));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    const std::optional<QString> homePath = useTemporaryHome(home);
    if (!homePath)
        return 1;
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0, so "abc", "0" and "-5" all end at the usage message.
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    if (mebibytes <= 0) {
        std::fprintf(stderr, "usage: bench_ftp_transfer [MiB]\n");
        return 2;
    }
    for (const bool tls : {false, true}) {
        if (!run(tls, *homePath, mebibytes))
            return 1;
    }
    return 0;
}
