// Times the quick actions against their command-line peers in the same run: resizing a 24 MP
// JPEG to 1280 px beside `convert -resize 1280x1280` (imagemagick, a peer only: the app never
// calls it), and combining 100 PDFs of 10 pages beside `qpdf --empty --pages … --` and
// `pdfunite`.
//
//   bench/bench_quick_actions

#include "window/QuickActionsService.h"

#include "platform/Paths.h"

#include "BenchTiming.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;

double timeJob(const std::function<void()> &job)
{
    QElapsedTimer timer;
    timer.start();
    job();
    return wf::bench::msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir root;
    const QString base = root.path();

    // A 24 MP photo of gradients, so the encoder has work.
    const QString photo = base + QStringLiteral("/photo.jpg");
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
        }
        image.save(photo, "JPEG", 90);
    }
    std::vector<double> ours, convert;
    for (int run = 0; run < kRuns; ++run) {
        const QString out = base + QStringLiteral("/resized-%1.jpg").arg(run);
        ours.push_back(timeJob([&] {
            wf::QuickActionsService::resizeImage(wf::platform::fileUrl(photo), wf::platform::fileUrl(out), 1280);
        }));
        convert.push_back(wf::bench::timeShell(QStringLiteral("convert %1 -resize 1280x1280 %2")
                                                   .arg(wf::bench::shellQuoted(photo), wf::bench::shellQuoted(base + QStringLiteral("/im.jpg")))));
    }
    std::printf("resize 24 MP to 1280: %.0f ms; convert %.0f ms; ratio %.2f\n", wf::bench::median(ours),
                wf::bench::median(convert), wf::bench::median(ours) / wf::bench::median(convert));

    // 100 PDFs of 10 pages.
    QList<QUrl> pdfs;
    QStringList paths;
    for (int i = 0; i < 100; ++i) {
        const QString path = base + QStringLiteral("/doc-%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&writer);
        for (int page = 0; page < 10; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(100, 300), QStringLiteral("document %1 page %2").arg(i).arg(page));
        }
        painter.end();
        pdfs << wf::platform::fileUrl(path);
        paths << wf::bench::shellQuoted(path);
    }
    std::vector<double> combined, qpdf, pdfunite;
    for (int run = 0; run < kRuns; ++run) {
        const QString out = base + QStringLiteral("/Combined-%1.pdf").arg(run);
        combined.push_back(timeJob([&] { wf::QuickActionsService::combinePDFs(pdfs, wf::platform::fileUrl(out)); }));
        qpdf.push_back(wf::bench::timeShell(QStringLiteral("qpdf --empty --pages %1 -- %2").arg(paths.join(u' '), wf::bench::shellQuoted(base + QStringLiteral("/q.pdf")))));
        pdfunite.push_back(wf::bench::timeShell(QStringLiteral("pdfunite %1 %2").arg(paths.join(u' '), wf::bench::shellQuoted(base + QStringLiteral("/u.pdf")))));
    }
    const double fastest = std::min(wf::bench::median(qpdf), wf::bench::median(pdfunite));
    std::printf("combine 100 × 10 pages: %.0f ms; qpdf %.0f ms; pdfunite %.0f ms; ratio to the fastest %.2f\n",
                wf::bench::median(combined), wf::bench::median(qpdf), wf::bench::median(pdfunite), wf::bench::median(combined) / fastest);
    return 0;
}
