#include "window/TabStripGeometry.h"

#include <algorithm>
#include <cmath>

namespace wf {

qreal HuggingWidth::width(qreal ideal, std::optional<qreal> offered) const
{
    qreal w = std::min<qreal>(std::ceil(ideal), max);
    if (offered)
        w = std::min(w, *offered);
    return std::max(w, min);
}

QPainterPath CloseCross::path(const QRectF &rect)
{
    const QPointF c = rect.center();
    const QRectF square(c.x() - kSide / 2, c.y() - kSide / 2, kSide, kSide);
    QPainterPath path;
    path.moveTo(square.topLeft());
    path.lineTo(square.bottomRight());
    path.moveTo(square.topRight());
    path.lineTo(square.bottomLeft());
    return path;
}

qreal TabPillOutline::width(qreal scale)
{
    if (scale <= 0)
        return 1;
    return std::max<qreal>(1, std::ceil(scale)) / scale;
}

namespace {

qreal clamp01(qreal x) { return std::clamp<qreal>(x, 0, 1); }
qreal wrapDegrees(qreal x) { return std::fmod(std::fmod(x, 360) + 360, 360); }

QColor hsv(qreal degrees, qreal saturation, qreal value)
{
    return QColor::fromHsvF(float(wrapDegrees(degrees) / 360), float(clamp01(saturation)),
                            float(clamp01(value)), 1.0f);
}

} // namespace

QList<QColor> TabPillOutline::stops(const QColor &accent, bool dark)
{
    if (!accent.isValid())
        return {accent, accent};
    const QColor rgb = accent.toRgb();
    const QColor hsvAccent = rgb.toHsv();
    // An achromatic colour has no hue of its own (-1); turning it changes nothing.
    const qreal h = std::max<qreal>(0, hsvAccent.hsvHueF()) * 360;
    const qreal s = hsvAccent.hsvSaturationF();
    const qreal b = hsvAccent.valueF();
    if (dark)
        return {rgb, hsv(h - 7, 0.85 * s, b), hsv(h - 14, 0.68 * s, b + 0.03)};
    return {hsv(h + 8, s + 0.03, 0.8 * b), rgb, hsv(h - 15, 0.67 * s, b)};
}

} // namespace wf
