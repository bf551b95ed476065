#include "operations/widgets/ThroughputSparkline.h"

#include "ui/ControlColors.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace wf {

namespace {

constexpr double kRadius = 8;
constexpr double kHeadroom = 1.15;

} // namespace

ThroughputSparkline::ThroughputSparkline(const QColor &tint, int height, bool plain, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_height(height)
    , m_plain(plain)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThroughputSparkline::setSamples(const QList<ThroughputSample> &samples)
{
    if (samples == m_samples)
        return;
    m_samples = samples;
    update();
}

QList<QPointF> ThroughputSparkline::linePoints(const QList<ThroughputSample> &samples, double width, double height)
{
    const qsizetype count = samples.size();
    if (count < 2)
        return {};
    qint64 largest = 0;
    for (const ThroughputSample &sample : samples)
        largest = std::max(largest, sample.bytesPerSecond);
    const double peak = std::max(1.0, kHeadroom * double(largest));
    QList<QPointF> points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double rate = double(std::max<qint64>(samples.at(i).bytesPerSecond, 0));
        points.append(QPointF(double(i) * width / double(count - 1), height - rate / peak * height));
    }
    return points;
}

void ThroughputSparkline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath backing;
    backing.addRoundedRect(box, kRadius, kRadius);
    if (!m_plain)
        painter.fillPath(backing, QColor(0, 0, 0, int(std::lround(0.06 * 255))));
    painter.setClipPath(backing);

    const double w = box.width();
    const double h = box.height();
    const QList<QPointF> points = linePoints(m_samples, w, h);
    if (points.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(0, h - 1, w, 1), ControlColors::withOpacity(ControlColors::secondary(), 0.18));
        return;
    }
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points.at(i));
    QPainterPath area = line;
    area.lineTo(w, h);
    area.lineTo(0, h);
    area.closeSubpath();
    QLinearGradient fade(0, 0, 0, h);
    fade.setColorAt(0, ControlColors::withOpacity(m_tint, 0.45));
    fade.setColorAt(1, ControlColors::withOpacity(m_tint, 0.02));
    painter.fillPath(area, fade);
    QPen pen(m_tint, m_plain ? 1.4 : 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(line, pen);
}

} // namespace wf
