// Making large thumbnails (128 points at scale 2, 256 px) of 4000 × 3000 JPEGs through
// ThumbnailCache, against the desktop's peers on the same files at the same parallelism (the
// gate's slots, through xargs -P), in the same run:
//   gdk-pixbuf-thumbnailer -s 256                                  (cold: at least 1.0× its rate,
//   mogrify -define jpeg:size=512x512 -thumbnail 256x256              memory at most 2× its peak)
// then a second pass with a fresh memory over the kept shared folder (warm: 10× the cold rate).
// Each round starts with an empty $XDG_CACHE_HOME.
//
// Wrenfold's memory is the growth of this process's peak resident size (VmHWM) less the pixels
// the cache holds at the end; a peer's is one process's peak (GNU time -f %M) × slots.
//
//   bench_thumbnails [count] [folder for the JPEGs, kept between runs]   (1000, ./wf-bench-thumbnails)

#include "BenchTiming.h"
#include "platform/ThumbnailGenerator.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailGate.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>

using namespace wf;
using namespace wf::bench;

namespace {

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

/// Makes the JPEGs once: ImageMagick draws one photo-like picture, copied under each name.
QStringList fixture(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/photo-0000.jpg");
    if (!QFile::exists(first))
        QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("4000x3000"), QStringLiteral("plasma:fractal"),
                                                      QStringLiteral("-quality"), QStringLiteral("90"), first});
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path))
            QFile::copy(first, path);
        files.append(path);
    }
    return files;
}

struct Round {
    double seconds = 0;
    qint64 memoryKiB = 0;
    int made = 0;
};

Round wrenfold(const QStringList &files, ThumbnailGate &gate)
{
    ThumbnailCache cache(std::make_shared<platform::ThumbnailGenerator>(), &gate);
    const qint64 before = peakResidentKiB();
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    int made = 0;
    for (const QString &file : files)
        [](ThumbnailCache &cache, QString file, int &done, int &made) -> QCoro::Task<> {
            QCoro::Task<std::optional<QImage>> asking =
                cache.thumbnail(QUrl::fromLocalFile(file), 128, 2.0, ThumbnailPriority::high);
            const std::optional<QImage> image = co_await asking;
            made += image ? 1 : 0;
            ++done;
        }(cache, file, done, made);
    GuiStalls stalls;
    runEventsUntil([&] { return done == files.size(); }, stalls);
    // The peak only grows: a round that stays under an earlier peak shows no growth.
    Round round{msSince(timer) / 1000, std::max<qint64>(0, peakResidentKiB() - before - cache.pixelBytes() / 1024), made};
    return round;
}

Round peer(const QStringList &files, int slots, const QString &command)
{
    QTemporaryDir out;
    QFile list(out.path() + QStringLiteral("/files"));
    list.open(QIODevice::WriteOnly);
    list.write(files.join(u'\n').toUtf8() + '\n');
    list.close();
    const QString memory = out.path() + QStringLiteral("/memory");
    const QString script = QStringLiteral("cd %1 && xargs -P %2 -I{} /usr/bin/time -a -o %3 -f %M %4 < files")
                               .arg(shellQuoted(out.path()))
                               .arg(slots)
                               .arg(shellQuoted(memory), command);
    Round round;
    round.seconds = timeShell(script) / 1000;
    QFile peaks(memory);
    peaks.open(QIODevice::ReadOnly);
    for (const QByteArray &line : peaks.readAll().split('\n'))
        round.memoryKiB = std::max(round.memoryKiB, line.trimmed().toLongLong());
    round.memoryKiB *= slots;
    round.made = int(files.size());
    return round;
}

void report(const char *name, const Round &round, int count)
{
    std::printf("%-28s %8.1f thumbnails/s  %8lld KiB  (%d made)\n", name, count / std::max(round.seconds, 1e-9),
                static_cast<long long>(round.memoryKiB), round.made);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath() + QStringLiteral("/wf-bench-thumbnails");
    const QStringList files = fixture(folder, count);
    const int slots = ThumbnailGate::slotCount(ThumbnailGate::usableCpuCount());
    ThumbnailGate gate(slots);
    std::printf("%d JPEGs of 4000 x 3000, %d slots\n", count, slots);

    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toUtf8());
    const Round cold = wrenfold(files, gate);
    report("Wrenfold, cold", cold, count);
    const Round warm = wrenfold(files, gate);
    report("Wrenfold, warm (stored)", warm, count);

    const Round pixbuf = peer(files, slots, QStringLiteral("gdk-pixbuf-thumbnailer -s 256 {} {}.png"));
    report("gdk-pixbuf-thumbnailer", pixbuf, count);
    const Round magick = peer(files, slots, QStringLiteral("mogrify -path . -define jpeg:size=512x512 -thumbnail 256x256 {}"));
    report("mogrify -thumbnail", magick, count);

    std::printf("cold rate %.2fx gdk-pixbuf (target >= 1.0), memory %.2fx (target <= 2.0); warm %.1fx cold (target >= 10)\n",
                pixbuf.seconds / std::max(cold.seconds, 1e-9), double(cold.memoryKiB) / std::max<qint64>(pixbuf.memoryKiB, 1),
                cold.seconds / std::max(warm.seconds, 1e-9));
    return 0;
}
