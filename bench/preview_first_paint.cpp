// The first picture of a preview, against the tools a person would reach for, in the same run
// (median of three runs each):
//   a 24-megapixel JPEG fitted into 400 px, against `djpeg -scale 1/8`       (target ≤ 1.5×)
//   page 1 of a 200-page PDF at 400 px, against `pdftoppm -scale-to-x 400`    (target ≤ 1.5×)
// and, while each bad input loads in a real preview, the largest lateness of a 5 ms GUI timer
// (goal: 50 ms at most).
//
//   bench_preview_first_paint [folder for the temp files]   (default: the current folder)

#include "BenchTiming.h"
#include "inspect/PdfDocument.h"
#include "inspect/PreviewReader.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "platform/Paths.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <unistd.h>

using namespace wf;
using namespace wf::bench;

namespace {

QString makeJpeg(const QString &folder)
{
    QImage picture(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb((x * 255) / 6000, (y * 255) / 4000, ((x + y) * 7) & 0xff);
    }
    const QString path = folder + QStringLiteral("/photo.jpg");
    picture.save(path, "JPEG", 90);
    return path;
}

QString makePdf(const QString &folder, int pages)
{
    const QString path = folder + QStringLiteral("/book.pdf");
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page)
            writer.newPage();
        for (int line = 0; line < 40; ++line)
            painter.drawText(200, 300 + line * 220, QStringLiteral("Page %1, line %2 of a long book").arg(page + 1).arg(line));
    }
    return path;
}

template<typename Fn>
double medianOf3(Fn &&fn)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
        times.push_back(fn());
    return median(times);
}

/// The largest lateness of a 5 ms timer while `path` loads in a preview.
double stallWhileLoading(const QString &path)
{
    QuickLookPreview preview;
    preview.resize(400, 400);
    QElapsedTimer clock;
    clock.start();
    double last = 0, worst = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        worst = std::max(worst, now - last - 5);
        last = now;
    });
    ticker.start();
    last = msSince(clock);
    preview.setUrl(platform::fileUrl(path));
    QElapsedTimer limit;
    limit.start();
    while (!preview.isSettled() && limit.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(500);
    }
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-preview-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString jpeg = makeJpeg(scratch.path());
    const QString pdf = makePdf(scratch.path(), 200);

    const double ourJpeg = medianOf3([&] {
        QElapsedTimer timer;
        timer.start();
        const auto decoded = PreviewReader::decodeImage(jpeg, QStringLiteral("image/jpeg"), QSize(400, 400), 1);
        if (!decoded)
            std::fprintf(stderr, "the JPEG did not decode\n");
        return msSince(timer);
    });
    const double peerJpeg = medianOf3([&] { return timeShell(QStringLiteral("djpeg -scale 1/8 ") + shellQuoted(jpeg)); });
    std::printf("24 MP JPEG at 400 px: %.1f ms, djpeg -scale 1/8 %.1f ms (%.2fx, target <= 1.5x)\n", ourJpeg, peerJpeg,
                ourJpeg / peerJpeg);

    const double ourPdf = medianOf3([&] {
        QElapsedTimer timer;
        timer.start();
        PdfDocument document;
        auto opened = document.open(pdf);
        opened.waitForFinished();
        auto page = document.render(0, 400, {});
        page.waitForFinished();
        return msSince(timer);
    });
    const double peerPdf = medianOf3([&] {
        return timeShell(QStringLiteral("pdftoppm -scale-to-x 400 -scale-to-y -1 -png -f 1 -l 1 ") + shellQuoted(pdf) + QLatin1Char(' ')
                         + shellQuoted(scratch.path() + QStringLiteral("/peer")));
    });
    std::printf("PDF page 1 of 200 at 400 px: %.1f ms, pdftoppm %.1f ms (%.2fx, target <= 1.5x)\n", ourPdf, peerPdf, ourPdf / peerPdf);

    // The bad inputs of the preview's tests.
    QFile whole(jpeg);
    whole.open(QIODevice::ReadOnly);
    const QByteArray bytes = whole.read(whole.size() / 2);
    const QString cut = scratch.path() + QStringLiteral("/cut.jpg");
    QFile cutFile(cut);
    cutFile.open(QIODevice::WriteOnly);
    cutFile.write(bytes);
    cutFile.close();
    const QString text = scratch.path() + QStringLiteral("/big.txt");
    {
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; file.size() < 300 * 1024; ++i)
            file.write("line " + QByteArray::number(i) + '\n');
        file.close();
        if (::truncate(QFile::encodeName(text).constData(), 2147483648LL) != 0)
            std::fprintf(stderr, "could not grow the text file\n");
    }
    // The first preview of a run also loads the MIME database and the icon theme: not counted.
    stallWhileLoading(cut);
    for (const auto &[name, path] : std::initializer_list<std::pair<const char *, QString>>{
             {"24 MP JPEG", jpeg}, {"JPEG cut in half", cut}, {"2 GB text file", text}, {"200-page PDF", pdf}}) {
        std::printf("stall while loading %s: %.1f ms (goal <= 50 ms)\n", name, stallWhileLoading(path));
    }
    return 0;
}
