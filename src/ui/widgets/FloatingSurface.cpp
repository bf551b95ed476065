#include "ui/widgets/FloatingSurface.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include <QtCore/QCache>
#include <QtCore/QMutex>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace wf {

namespace {

/// A Gaussian blur of an 8-bit alpha image, in two passes; the blur radius is twice sigma.
QImage blurredAlpha(const QImage &source, double sigma)
{
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += kernel[size_t(i + reach)];
    }
    for (float &weight : kernel)
        weight /= sum;

    const int width = source.width();
    const int height = source.height();
    std::vector<float> across(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar *line = source.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            float value = 0;
            for (int k = std::max(-reach, -x); k <= std::min(reach, width - 1 - x); ++k)
                value += kernel[size_t(k + reach)] * line[x + k];
            across[size_t(y) * size_t(width) + size_t(x)] = value;
        }
    }
    QImage result(width, height, QImage::Format_Alpha8);
    for (int y = 0; y < height; ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            float value = 0;
            for (int k = std::max(-reach, -y); k <= std::min(reach, height - 1 - y); ++k)
                value += kernel[size_t(k + reach)] * across[size_t(y + k) * size_t(width) + size_t(x)];
            line[x] = uchar(std::clamp(std::lround(value), 0L, 255L));
        }
    }
    return result;
}

/// Black at the shadow's opacity wherever `alpha` covers, blurred.
QImage shadowFrom(const QImage &alpha, qreal ratio, const ShadowLook &look = {})
{
    const QImage blurred = blurredAlpha(alpha, look.radius / 2 * ratio);
    QImage shadow(blurred.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < blurred.height(); ++y) {
        const uchar *from = blurred.constScanLine(y);
        auto *to = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < blurred.width(); ++x)
            to[x] = qRgba(0, 0, 0, int(std::lround(from[x] * look.opacity)));
    }
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

/// `image` with its pixels at `cut` along `orientation` repeated so that the image becomes
/// `length` pixels long; what lies on either side is kept as it is.
QImage stretched(const QImage &image, int cut, int length, Qt::Orientation orientation)
{
    const bool across = orientation == Qt::Horizontal;
    const int old = across ? image.width() : image.height();
    if (length == old)
        return image;
    const int tail = old - cut - 1;
    QImage result(across ? QSize(length, image.height()) : QSize(image.width(), length), image.format());
    if (across) {
        for (int y = 0; y < image.height(); ++y) {
            const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            auto *to = reinterpret_cast<QRgb *>(result.scanLine(y));
            std::copy(from, from + cut, to);
            std::fill(to + cut, to + length - tail, from[cut]);
            std::copy(from + cut + 1, from + old, to + length - tail);
        }
    } else {
        const qsizetype row = qsizetype(image.width()) * qsizetype(sizeof(QRgb));
        for (int y = 0; y < length; ++y) {
            const int source = y < cut ? y : y < length - tail ? cut : y - (length - old);
            std::memcpy(result.scanLine(y), image.constScanLine(source), size_t(row));
        }
    }
    return result;
}

QString shadowKey(const AnyInsettableShape &shape, QSize size, qreal ratio, const ShadowLook &look)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(size.width())
        .arg(size.height())
        .arg(shape.isCapsule() ? -1.0 : shape.cornerRadius(QRectF(QPointF(), QSizeF(size))))
        .arg(shape.insetAmount())
        .arg(ratio)
        .arg(look.opacity)
        .arg(look.radius)
        .arg(look.reach);
}

} // namespace

QImage FloatingSurface::blurredShadowImage(const AnyInsettableShape &shape, QSize size, qreal ratio, const ShadowLook &look)
{
    const QRectF rect{QPointF(), QSizeF(size)};
    const int reach = look.reach;
    const QSize full = (size + QSize(2 * reach, 2 * reach)) * ratio;
    QImage alpha(full, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.fillPath(shape.path(rect.translated(reach, reach)), Qt::black);
    }
    return shadowFrom(alpha, ratio, look);
}

QImage FloatingSurface::shadowImage(const AnyInsettableShape &shape, QSize size, qreal ratio, const ShadowLook &look)
{
    // Kept for every thread (a shadow may be made ahead on the pool), and never destroyed:
    // a pool thread may still be making one while the process ends.
    static QBasicMutex mutex;
    static auto *shadows = new QCache<QString, QImage>(24);
    static auto *cores = new QCache<QString, QImage>(24);
    const QString key = shadowKey(shape, size, ratio, look);
    {
        const QMutexLocker locker(&mutex);
        if (const QImage *cached = shadows->object(key))
            return *cached;
    }

    // Away from its corners a rounded shape's shadow is the same along each straight edge:
    // one blur of the shape shortened to its corners and a pixel between them serves every
    // longer one, its middle line stretched. Resizing a surface then blurs nothing new.
    const QRectF rect{QPointF(), QSizeF(size)};
    const int corner = int(std::ceil(shape.cornerRadius(rect) + shape.insetAmount())) + look.reach;
    const int span = 2 * corner + 1;
    const QSize coreSize(std::min(size.width(), span), std::min(size.height(), span));
    const QString coreKey = shadowKey(shape, coreSize, ratio, look);
    QImage core;
    {
        const QMutexLocker locker(&mutex);
        if (const QImage *cached = cores->object(coreKey))
            core = *cached;
    }
    if (core.isNull()) {
        core = blurredShadowImage(shape, coreSize, ratio, look);
        const QMutexLocker locker(&mutex);
        cores->insert(coreKey, new QImage(core));
    }

    core.setDevicePixelRatio(1);
    const int cut = int(std::lround((look.reach + corner) * ratio));
    const QSize full = (size + QSize(2 * look.reach, 2 * look.reach)) * ratio;
    QImage shadow = stretched(core, cut, full.width(), Qt::Horizontal);
    shadow = stretched(shadow, cut, full.height(), Qt::Vertical);
    shadow.setDevicePixelRatio(ratio);
    const QMutexLocker locker(&mutex);
    shadows->insert(key, new QImage(shadow));
    return shadow;
}

/// The shadow under a surface, a sibling that follows the surface's place and visibility.
class FloatingSurface::Shadow : public QWidget
{
public:
    explicit Shadow(FloatingSurface *surface)
        : QWidget(surface->parentWidget())
        , m_surface(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        follow();
    }

    void follow()
    {
        const ShadowLook &look = m_surface->shadowLook();
        const int reach = look.reach;
        setGeometry(m_surface->geometry().adjusted(-reach, -reach + look.offset, reach, reach + look.offset));
        setVisible(m_surface->isVisibleTo(parentWidget()));
        stackUnder(m_surface);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A surface fading in or out through an opacity effect takes its shadow along (the
        // fading surface repaints the shadow's area of its parent at each step).
        if (const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_surface->graphicsEffect()))
            painter.setOpacity(fade->opacity());
        painter.drawImage(QPointF(), shadowImage(m_surface->shape(), m_surface->size(), devicePixelRatioF(), m_surface->shadowLook()));
    }

private:
    FloatingSurface *m_surface;
};

FloatingSurface::FloatingSurface(AnyInsettableShape shape, QWidget *parent)
    : QWidget(parent)
    , m_shape(std::move(shape))
{
    placeShadow();
}

FloatingSurface::~FloatingSurface()
{
    delete m_shadow.data();
}

void FloatingSurface::setCastsShadow(bool casts)
{
    if (casts == m_castsShadow)
        return;
    m_castsShadow = casts;
    placeShadow();
}

void FloatingSurface::setShadowLook(const ShadowLook &look)
{
    if (look == m_shadowLook)
        return;
    m_shadowLook = look;
    placeShadow();
    if (m_shadow)
        m_shadow->update();
}

void FloatingSurface::placeShadow()
{
    if (m_shadow && (!m_castsShadow || m_shadow->parentWidget() != parentWidget()))
        delete m_shadow.data();
    if (!m_castsShadow)
        return;
    if (!m_shadow && parentWidget() && !isWindow())
        m_shadow = new Shadow(this);
    if (m_shadow)
        m_shadow->follow();
}

bool FloatingSurface::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // A surface hidden before its window was first shown hears no Hide, only this: its shadow
    // would stay where the surface was made, a dark smudge in its parent's corner.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void FloatingSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(m_shape.path(bounds), fillColor());

    if (shadowsContent()) {
        // Each shape of the content casts its own shadow onto the fill, under itself.
        const qreal ratio = devicePixelRatioF();
        const int reach = kShadowReach;
        QImage content((size() + QSize(2 * reach, 2 * reach)) * ratio, QImage::Format_ARGB32_Premultiplied);
        content.fill(Qt::transparent);
        content.setDevicePixelRatio(ratio);
        for (QObject *object : children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && child->isVisibleTo(this))
                child->render(&content, child->pos() + QPoint(reach, reach), QRegion(), QWidget::DrawChildren);
        }
        const QImage shadow = shadowFrom(content.convertToFormat(QImage::Format_Alpha8), ratio);
        painter.save();
        painter.setClipPath(m_shape.path(bounds));
        painter.drawImage(QPointF(-reach, -reach + ShadowLook{}.offset), shadow);
        painter.restore();
    }

    const qreal width = borderWidth();
    painter.setPen(QPen(borderColor(), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_shape.inset(width / 2).path(bounds));
}

GlassCapsule::GlassCapsule(QWidget *parent)
    : FloatingSurface(AnyInsettableShape::capsule(), parent)
{
}

QColor GlassCapsule::fillColor() const
{
    return ThemeService::floatingStyle();
}

QColor GlassCapsule::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

GlassPanel::GlassPanel(qreal radius, std::optional<QColor> border, QWidget *parent)
    : FloatingSurface(AnyInsettableShape::roundedRectangle(radius), parent)
    , m_border(std::move(border))
{
}

QColor GlassPanel::fillColor() const
{
    return ThemeService::floatingStyle();
}

QColor GlassPanel::borderColor() const
{
    return m_border ? *m_border : ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

qreal GlassPanel::borderWidth() const
{
    return m_border ? 1.5 : 1;
}

SolidSurface::SolidSurface(AnyInsettableShape shape, bool shadowsContent, QWidget *parent)
    : FloatingSurface(std::move(shape), parent)
    , m_shadowsContent(shadowsContent)
{
}

QColor SolidSurface::fillColor() const
{
    QColor fill = ControlColors::solidFill();
    fill.setAlpha(255);
    return fill;
}

QColor SolidSurface::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

} // namespace wf
