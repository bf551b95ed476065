// Copies into and out of an SMB share the way the transfer queue's worker does
// (ShareCopier, through GIO on the share's URI), and the same work with `gio copy`, against the
// same loopback smbd and the same gvfsd on a private session bus, in the same run: a 500 MiB
// file each way, and a folder of 2,000 small files (36 MB) each way (`gio copy` of the 2,000
// files into a folder `gio mkdir` made). Rounds alternate which side goes first.
// Targets: at most 1.2x gio copy for the large file, 1.5x for the small files, both ways.
// These copies are not read back (gio copy does not read back). The same four copies with the
// default setting, which reads a share copy back and compares it, are timed beside `gio copy`
// followed by `sync` of what it wrote (a read-back copy is flushed): at most 1.3x for the
// large file, 1.5x for the small files.
//
//   bench_share_copy [rounds]

#include "BenchSmbGvfs.h"
#include "BenchTiming.h"

#include "model/locations/RemoteConnection.h"
#include "network/InFlightMounts.h"
#include "operations/CopyVerification.h"
#include "operations/ShareCopier.h"
#include "platform/Paths.h"

#include <QtCore/QRandomGenerator>

#include <cstdio>
#include <optional>

namespace {

using wf::bench::gio;
using wf::bench::msSince;
using wf::bench::spinUntil;

constexpr qint64 kLargeSize = 500LL * 1024 * 1024;
constexpr int kSmallFiles = 2000;
constexpr qint64 kSmallSize = 18 * 1024; // 36 MB in all

struct Series {
    const char *name;
    std::vector<double> ours;
    std::vector<double> peer;
    double target;
};

void writeRandom(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QRandomGenerator random(seed);
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 part = std::min<qint64>(left, chunk.size());
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk.constData(), part);
        left -= part;
    }
}

void report(const Series &series)
{
    auto line = [](const char *who, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("    %-12s min %8.1f  median %8.1f  max %8.1f ms\n", who, values.front(), wf::bench::median(values), values.back());
    };
    std::printf("  %s\n", series.name);
    line("ours", series.ours);
    line("gio copy", series.peer);
    const double ratio = wf::bench::median(series.ours) / wf::bench::median(series.peer);
    std::printf("    ratio of medians: %.2f (target %.1f)\n", ratio, series.target);
    wf::bench::verdict(series.name, ratio <= series.target);
}

/// Runs a copy of ours; its time, or a negative number when it failed.
double timed(const std::function<bool()> &work)
{
    QElapsedTimer clock;
    clock.start();
    return work() ? msSince(clock) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    wf::bench::SmbGvfs server;
    const std::unique_ptr<QCoreApplication> app = server.start(argc, argv, true);
    if (!app)
        return 1;
    int status = 0;
    const auto fail = [&](const char *what) {
        std::fprintf(stderr, "%s\n", what);
        status = 1;
    };

    wf::RemoteConnection share;
    share.scheme = wf::RemoteScheme::smb;
    share.host = QStringLiteral("127.0.0.1");
    share.port = server.port();
    share.path = QStringLiteral("/public");
    QFuture<wf::InFlightMounts::Mounted> mounting = wf::mountNetworkShare(QUrl(*share.mountURLString()), share, std::nullopt, std::nullopt);
    if (!spinUntil([&] { return mounting.isFinished(); }, 120000) || mounting.resultCount() == 0 || !mounting.result()) {
        fail("the share did not mount");
        server.stop();
        return 1;
    }
    const QString mounted = wf::platform::canonicalPath(mounting.result()->toLocalFile());
    if (!spinUntil([&] { return wf::ShareCopier::uriOf(mounted).has_value(); }, 30000)) {
        fail("the share's mount is not in the table");
        server.stop();
        return 1;
    }
    const QString uri = QStringLiteral("smb://127.0.0.1:%1/public").arg(server.port());

    // The local side: a folder of our own on the same disk as the server's folder.
    const QString local = server.root() + QStringLiteral("/local");
    QDir().mkpath(local + QStringLiteral("/small"));
    writeRandom(local + QStringLiteral("/large.bin"), kLargeSize, 1);
    QStringList smallNames;
    for (int i = 0; i < kSmallFiles; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i, 4, 10, QLatin1Char('0'));
        writeRandom(local + QStringLiteral("/small/") + name, kSmallSize, quint32(i + 2));
        smallNames << name;
    }
    // What is copied out: the same files, put on the server's side directly.
    QFile::copy(local + QStringLiteral("/large.bin"), server.served() + QStringLiteral("/large.bin"));
    QDir().mkpath(server.served() + QStringLiteral("/small"));
    for (const QString &name : smallNames)
        QFile::copy(local + QStringLiteral("/small/") + name, server.served() + QStringLiteral("/small/") + name);

    wf::ChunkedCopier::Hooks hooks;
    qint64 bytes = 0;
    hooks.copyProgress = [&](qint64 chunk) { bytes += chunk; };
    const auto ours = [&](const QString &from, const QString &to, bool folder, bool verify) {
        bytes = 0;
        const auto copied = folder ? wf::ShareCopier::copyFolder(from, to, verify, hooks) : wf::ShareCopier::copy(from, to, verify, hooks);
        if (!copied)
            std::fprintf(stderr, "ours failed: %s\n", qPrintable(copied.error().description()));
        return copied.has_value() && copied->landedAt == to;
    };
    const auto gioFiles = [&](const QString &fromFolder, const QString &toFolder) {
        if (!gio({QStringLiteral("mkdir"), toFolder}))
            return false;
        QStringList arguments{QStringLiteral("copy")};
        for (const QString &name : smallNames)
            arguments << fromFolder + u'/' + name;
        arguments << toFolder + u'/';
        return gio(arguments);
    };
    // What `gio copy` wrote, flushed as a read-back copy of ours is.
    const auto synced = [](const QStringList &files) {
        QProcess process;
        process.start(QStringLiteral("sync"), files);
        return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    const auto inFolder = [&](const QString &folder) {
        QStringList files;
        for (const QString &name : smallNames)
            files << folder + u'/' + name;
        return files;
    };
    const auto clear = [&] {
        for (const QString &folder : {server.served(), local}) {
            for (const QFileInfo &item : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (item.fileName().startsWith(QLatin1String("out-")))
                    item.isDir() ? (void)QDir(item.filePath()).removeRecursively() : (void)QFile::remove(item.filePath());
            }
        }
    };

    Series largeIn{"500 MiB file into the share", {}, {}, 1.2};
    Series largeOut{"500 MiB file out of the share", {}, {}, 1.2};
    Series smallIn{"2,000 files (36 MB) into the share", {}, {}, 1.5};
    Series smallOut{"2,000 files (36 MB) out of the share", {}, {}, 1.5};
    // The default setting, as the transfer queue applies it to a copy touching the share.
    const bool byDefault = wf::CopyVerification::isExternalOrNetwork(mounted);
    Series largeInDefault{"500 MiB file into the share, default setting, against gio copy + sync", {}, {}, 1.3};
    Series largeOutDefault{"500 MiB file out of the share, default setting, against gio copy + sync", {}, {}, 1.3};
    Series smallInDefault{"2,000 files into the share, default setting, against gio copy + sync", {}, {}, 1.5};
    Series smallOutDefault{"2,000 files out of the share, default setting, against gio copy + sync", {}, {}, 1.5};
    for (int round = 0; round < rounds && status == 0; ++round) {
        const bool oursFirst = round % 2 == 0;
        const QString n = QString::number(round);
        auto pair = [&](Series &series, const std::function<bool()> &mine, const std::function<bool()> &theirs) {
            for (int side = 0; side < 2; ++side) {
                const bool isOurs = (side == 0) == oursFirst;
                const double ms = timed(isOurs ? mine : theirs);
                if (ms < 0) {
                    fail(isOurs ? "a copy of ours failed" : "gio copy failed");
                    return;
                }
                (isOurs ? series.ours : series.peer).push_back(ms);
            }
        };
        pair(largeIn, [&] { return ours(local + QStringLiteral("/large.bin"), mounted + QStringLiteral("/out-ours-") + n, false, false); },
             [&] { return gio({QStringLiteral("copy"), local + QStringLiteral("/large.bin"), uri + QStringLiteral("/out-gio-") + n}); });
        pair(largeOut, [&] { return ours(mounted + QStringLiteral("/large.bin"), local + QStringLiteral("/out-ours-") + n, false, false); },
             [&] { return gio({QStringLiteral("copy"), uri + QStringLiteral("/large.bin"), local + QStringLiteral("/out-gio-") + n}); });
        pair(smallIn, [&] { return ours(local + QStringLiteral("/small"), mounted + QStringLiteral("/out-ours-small-") + n, true, false); },
             [&] { return gioFiles(local + QStringLiteral("/small"), uri + QStringLiteral("/out-gio-small-") + n); });
        pair(smallOut, [&] { return ours(mounted + QStringLiteral("/small"), local + QStringLiteral("/out-ours-small-") + n, true, false); },
             [&] { return gioFiles(uri + QStringLiteral("/small"), local + QStringLiteral("/out-gio-small-") + n); });
        if (status != 0)
            break;
        if (QFileInfo(server.served() + QStringLiteral("/out-ours-") + n).size() != kLargeSize
            || QFileInfo(local + QStringLiteral("/out-ours-") + n).size() != kLargeSize
            || QDir(server.served() + QStringLiteral("/out-ours-small-") + n).count() != uint(kSmallFiles + 2)
            || QDir(local + QStringLiteral("/out-ours-small-") + n).count() != uint(kSmallFiles + 2)) {
            fail("a copy of ours is incomplete");
            break;
        }
        clear();
        const QString d = QStringLiteral("-default-") + n;
        pair(largeInDefault, [&] { return ours(local + QStringLiteral("/large.bin"), mounted + QStringLiteral("/out-ours") + d, false, byDefault); },
             [&] {
                 return gio({QStringLiteral("copy"), local + QStringLiteral("/large.bin"), uri + QStringLiteral("/out-gio") + d})
                     && synced({server.served() + QStringLiteral("/out-gio") + d});
             });
        pair(largeOutDefault, [&] { return ours(mounted + QStringLiteral("/large.bin"), local + QStringLiteral("/out-ours") + d, false, byDefault); },
             [&] {
                 return gio({QStringLiteral("copy"), uri + QStringLiteral("/large.bin"), local + QStringLiteral("/out-gio") + d})
                     && synced({local + QStringLiteral("/out-gio") + d});
             });
        pair(smallInDefault, [&] { return ours(local + QStringLiteral("/small"), mounted + QStringLiteral("/out-ours-small") + d, true, byDefault); },
             [&] {
                 return gioFiles(local + QStringLiteral("/small"), uri + QStringLiteral("/out-gio-small") + d)
                     && synced(inFolder(server.served() + QStringLiteral("/out-gio-small") + d));
             });
        pair(smallOutDefault, [&] { return ours(mounted + QStringLiteral("/small"), local + QStringLiteral("/out-ours-small") + d, true, byDefault); },
             [&] {
                 return gioFiles(uri + QStringLiteral("/small"), local + QStringLiteral("/out-gio-small") + d)
                     && synced(inFolder(local + QStringLiteral("/out-gio-small") + d));
             });
        if (status != 0)
            break;
        clear();
    }
    if (status == 0) {
        std::printf("share_copy: %d rounds against gio copy on loopback smbd, through the same gvfsd\n", rounds);
        for (const Series *series : {&largeIn, &largeOut, &smallIn, &smallOut})
            report(*series);
        std::printf("  the default setting %s a share copy back\n", byDefault ? "reads" : "does not read");
        for (const Series *series : {&largeInDefault, &largeOutDefault, &smallInDefault, &smallOutDefault})
            report(*series);
    }
    std::fflush(stdout);
    server.stop();
    return status;
}
