// Turning a 24-megapixel JPEG a quarter turn in place through ImageRotation (read, decode,
// turn, encode at quality 92, the hidden file flushed and renamed over the original) against
// `convert -rotate 90` of ImageMagick on a copy of the same file, in the same run (median of
// three runs each):
//   6000 × 4000 JPEG   (target ≤ 1.5×)
//
//   bench_image_rotation [folder for the temp files]   (default: the current folder)

#include "BenchTiming.h"
#include "CopyTrees.h"
#include "operations/ImageRotation.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdio>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

QCoro::Task<> turn(QString path, bool *done)
{
    QCoro::Task<> turning = ImageRotation::rotate(platform::fileUrl(path), true, nullptr);
    co_await std::move(turning);
    *done = true;
}

double timeRotation(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    GuiStalls stalls;
    QCoro::Task<> running = turn(path, &done);
    runEventsUntil([&done] { return done; }, stalls);
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-rotate-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    // A photo-like picture: gradients, so that the encoder has real work.
    QImage picture(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    const QString original = scratch.path() + QStringLiteral("/original.jpg");
    if (!picture.save(original, "JPEG", 92))
        return 1;
    std::vector<double> ours, peer;
    for (int run = 0; run < 3; ++run) {
        const QString mine = scratch.path() + QStringLiteral("/ours%1.jpg").arg(run);
        const QString theirs = scratch.path() + QStringLiteral("/peer%1.jpg").arg(run);
        QFile::copy(original, mine);
        QFile::copy(original, theirs);
        ours.push_back(timeRotation(mine));
        peer.push_back(timeShell(QStringLiteral("convert %1 -rotate 90 -quality 92 %1").arg(shellQuoted(theirs))));
    }
    reportRatio("24 MP JPEG turned", median(ours), median(peer), 1.5);
    return 0;
}
