// Image and movie facts against the tools that print them, in the same run:
//   read() over 1,000 generated 12 MP JPEGs with Exif, against one `exiv2 -pt` over the same
//   files                                                               (target: no slower)
//   load() over 100 clips, against `ffprobe -show_streams -show_format` once per clip
//                                                                       (target: no slower)
//
//   bench_metadata_readers [folder for the temp files] [jpegs] [clips]   (defaults: ., 1000, 100)

#include "BenchTiming.h"
#include "inspect/ImageMetadata.h"
#include "inspect/VideoMetadata.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

using namespace wf;
using namespace wf::bench;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int jpegs = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int clips = argc > 3 ? std::atoi(argv[3]) : 100;
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-metadata-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    // One 12 MP photo with Exif, copied: the readers never decode pixels, so copies cost the same.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(qRgb(120, 140, 160));
    const QString first = scratch.path() + QStringLiteral("/photo-0.jpg");
    picture.save(first, "JPEG", 85);
    timeShell(QStringLiteral("exiftool -q -overwrite_original -Make=ACME -Model=Z7 -ISO=100 -FNumber=1.8 ") + shellQuoted(first));
    QStringList paths{first};
    for (int i = 1; i < jpegs; ++i) {
        const QString path = scratch.path() + QStringLiteral("/photo-%1.jpg").arg(i);
        QFile::copy(first, path);
        paths.append(path);
    }
    QElapsedTimer timer;
    timer.start();
    int read = 0;
    for (const QString &path : std::as_const(paths))
        read += ImageMetadata::read(platform::fileUrl(path)).has_value();
    const double ours = msSince(timer);
    const double peer = timeShell(QStringLiteral("cd ") + shellQuoted(scratch.path()) + QStringLiteral(" && exiv2 -pt photo-*.jpg"));
    std::printf("%d JPEGs: read() %.1f ms (%d records), exiv2 -pt %.1f ms (%.2fx, target <= 1x)\n", jpegs, ours, read, peer, ours / peer);

    const QString clip = scratch.path() + QStringLiteral("/clip-0.mp4");
    timeShell(QStringLiteral("ffmpeg -y -loglevel error -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -c:v libx264 ") + shellQuoted(clip));
    QList<FileItem> items;
    for (int i = 0; i < clips; ++i) {
        const QString path = scratch.path() + QStringLiteral("/clip-%1.mp4").arg(i);
        if (i)
            QFile::copy(clip, path);
        FileItem item = FileItem::placeholderFor(platform::fileUrl(path));
        item.utType = Boxed<QString>(QStringLiteral("video/mp4"));
        items.append(item);
    }
    timer.start();
    int loaded = 0;
    for (const FileItem &item : std::as_const(items)) {
        auto loading = VideoMetadata::load(item);
        loading.waitForFinished();
        loaded += loading.result().has_value();
    }
    const double ourClips = msSince(timer);
    const double peerClips = timeShell(QStringLiteral("cd ") + shellQuoted(scratch.path())
                                       + QStringLiteral(" && for f in clip-*.mp4; do ffprobe -v error -show_streams -show_format \"$f\"; done"));
    std::printf("%d clips: load() %.1f ms (%d records), ffprobe %.1f ms (%.2fx, target <= 1x)\n", clips, ourClips, loaded, peerClips,
                ourClips / peerClips);
    return 0;
}
