// Extracts the zip and tar.gz that bench_archive_extract made under the build tree (1 GiB of
// mixed files by default; run it first) as whole-archive jobs, through
// ArchiveService::extractArchive() on the event loop and listed in the transfer queue (for the
// zip this includes reading its index first), and in the same run with `bsdtar -xf` into a
// fresh folder on the same disk. Target: at most 1.2x bsdtar -xf.
//
//   bench/bench_archive_extract_job [total MiB]

#include "BenchHome.h"
#include "BenchTiming.h"

#include "archives/ArchiveService.h"
#include "operations/ArchiveJobQueueService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;

QCoro::Task<> extractOnce(QUrl archive, std::shared_ptr<std::optional<std::expected<QUrl, wf::ArchiveError>>> result)
{
    QCoro::Task<std::expected<QUrl, wf::ArchiveError>> extracting = wf::ArchiveService::extractArchive(archive, std::nullopt, nullptr, false);
    *result = co_await std::move(extracting);
}

/// A folder of its own beside a copy of the archive, so that each run lands on a free name.
QString freshBox(const QString &base, const QString &archive)
{
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const QString link = base + u'/' + QFileInfo(archive).fileName();
    QFile::link(archive, link);
    return link;
}

double timeJob(const QString &archive, const QString &box)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        const QString inBox = freshBox(box, archive);
        ::sync();
        auto result = std::make_shared<std::optional<std::expected<QUrl, wf::ArchiveError>>>();
        QElapsedTimer timer;
        timer.start();
        extractOnce(QUrl::fromLocalFile(inBox), result);
        wf::bench::GuiStalls stalls;
        wf::bench::runEventsUntil([&] { return result->has_value(); }, stalls);
        ms.push_back(wf::bench::msSince(timer));
        if (!result->value())
            std::printf("  extract failed: %s\n", qPrintable(result->value().error().localizedDescription()));
    }
    QDir(box).removeRecursively();
    return wf::bench::median(ms);
}

double timeBsdtar(const QString &archive, const QString &into)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QDir(into).removeRecursively();
        QDir().mkpath(into);
        ::sync();
        ms.push_back(wf::bench::timeShell(
            QStringLiteral("bsdtar -xf %1 -C %2").arg(wf::bench::shellQuoted(archive), wf::bench::shellQuoted(into))));
    }
    QDir(into).removeRecursively();
    return wf::bench::median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    const QTemporaryDir home;
    if (!wf::bench::useTemporaryHome(home))
        return 1;
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    wf::ArchiveJobQueueService::install();
    const qint64 totalMiB = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString fixtures = QCoreApplication::applicationDirPath() + QStringLiteral("/archive-extract-fixtures-%1").arg(totalMiB);
    const QString zip = fixtures + QStringLiteral("/big.zip");
    const QString tarGz = fixtures + QStringLiteral("/big.tar.gz");
    if (!QFileInfo::exists(zip) || !QFileInfo::exists(tarGz)) {
        std::printf("no archives in %s: run bench_archive_extract %lld first\n", qPrintable(fixtures), static_cast<long long>(totalMiB));
        return 1;
    }
    std::printf("whole archive as a job (median of %d)   extractArchive()   bsdtar -xf   ratio\n", kRuns);
    for (const QString &archive : {zip, tarGz}) {
        const double mine = timeJob(archive, fixtures + QStringLiteral("/job-box"));
        const double peer = timeBsdtar(archive, fixtures + QStringLiteral("/job-bsdtar"));
        std::printf("  %-34s %9.0f ms %11.0f ms %7.2f\n", qPrintable(QFileInfo(archive).fileName()), mine, peer, mine / peer);
        wf::bench::verdict("at most 1.2x bsdtar -xf", mine <= 1.2 * peer);
    }
    return 0;
}
