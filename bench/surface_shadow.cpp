// Repaints a prompt-sized floating panel (360 × 260, a dozen labels) 200 times, and in the same
// run the same content under Qt's QGraphicsDropShadowEffect with the same blur and offset, the
// peer that draws the whole subtree again into an offscreen image for every repaint. Then
// resizes each through 100 widths, one repaint per width, as a window resize does, and
// makes the shadow alone for 100 new sizes. Prints the median time per repaint of both and
// the ratio.
//
//   Target: a repaint at most half the peer's, and a resize step under 8 ms.
//
//   bench/bench_surface_shadow      (QT_QPA_PLATFORM=offscreen)

#include "BenchTiming.h"

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;

constexpr int kRepaints = 200;
constexpr int kWidths = 100;

void fill(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    for (int i = 0; i < 12; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Item %1 of the question, with a size beside it").arg(i), panel));
}

/// The median ms of `step` over `count` runs, each followed by a synchronous repaint of `host`.
double timed(QWidget *host, int count, const std::function<void(int)> &step)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        host->repaint();
        times.push_back(msSince(timer));
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    QWidget ourHost;
    ourHost.resize(520, 360);
    auto *ours = new wf::GlassPanel(26, std::nullopt, &ourHost);
    fill(ours);
    ours->setGeometry(40, 30, 360, 260);
    ourHost.show();

    QWidget peerHost;
    peerHost.resize(520, 360);
    auto *peer = new QWidget(&peerHost);
    peer->setAutoFillBackground(true);
    fill(peer);
    auto *effect = new QGraphicsDropShadowEffect(peer);
    effect->setBlurRadius(24);
    effect->setOffset(0, 4);
    effect->setColor(QColor(0, 0, 0, 56));
    peer->setGraphicsEffect(effect);
    peer->setGeometry(40, 30, 360, 260);
    peerHost.show();
    QCoreApplication::processEvents();

    const double ourRepaint = timed(&ourHost, kRepaints, [](int) { });
    const double peerRepaint = timed(&peerHost, kRepaints, [](int) { });
    const double ourResize = timed(&ourHost, kWidths, [&](int i) { ours->resize(260 + i, 260); });
    const double peerResize = timed(&peerHost, kWidths, [&](int i) { peer->resize(260 + i, 260); });

    std::vector<double> shadowOnly;
    for (int i = 0; i < kWidths; ++i) {
        QElapsedTimer timer;
        timer.start();
        wf::FloatingSurface::shadowImage(wf::AnyInsettableShape::roundedRectangle(26), QSize(600 + i, 260), 1);
        shadowOnly.push_back(msSince(timer));
    }

    std::printf("floating panel 360 x 260 with 12 labels (median per repaint):\n");
    std::printf("  repaint   GlassPanel %7.3f ms   QGraphicsDropShadowEffect %7.3f ms   ratio %.2f\n", ourRepaint,
                peerRepaint, ourRepaint / peerRepaint);
    std::printf("  resize    GlassPanel %7.3f ms   QGraphicsDropShadowEffect %7.3f ms   ratio %.2f\n", ourResize,
                peerResize, ourResize / peerResize);
    std::printf("  a shadow for a new size alone: %.3f ms\n", median(shadowOnly));
    return 0;
}
